/*
 * Drives one recorder's setup dialog. The constructor subscribes to the setup client's size, image
 * and disconnection notifications, which resize the window, paint the view and show the
 * end-of-connection text. showWindow resets the view and overlays, then connects; Qt's key,
 * input-method and mouse handlers convert events through the remotesetup functions and send each
 * record on the client. Closing runs windowWillCloseSteps before emitting windowWillClose, and the
 * connecting indicator is hidden by an image, a non-local disconnection or the close.
 */
#include "ViewControllers/RemoteSetup/RemoteSetupWindowController.h"

#include <QAction>
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QProgressBar>

#include "Foundation/Log.h"
#include "Network/NetworkClient.h"
#include "Network/Setup/SetupClient.h"
#include "ViewControllers/RemoteSetup/RemoteSetupInput.h"
#include "ViewControllers/RemoteSetup/RemoteSetupView.h"
#include "ViewControllers/Store/SiteInfo.h"
#include "ui_RemoteSetupWindowController.h"

namespace zelvo {

RemoteSetupWindowController::RemoteSetupWindowController(QWidget* parent, std::shared_ptr<SetupClient> client)
    : QWidget(parent, Qt::Window),
      ui_(std::make_unique<Ui::RemoteSetupWindowController>()),
      client_(client ? std::move(client) : std::shared_ptr<SetupClient>(SetupClient::sharedClient())) {
  ui_->setupUi(this);
  // The window takes the recorder's dialog size, however small: the overlays do not
  // hold it open.
  layout()->setSizeConstraint(QLayout::SetNoConstraint);
  // Both overlays pass clicks through to the window and never take focus, so mouse and key events
  // still reach the window's own handlers while the overlays are shown.
  for (QWidget* over : std::initializer_list<QWidget*>{ui_->connectingIndicator, ui_->disconnectLabel}) {
    over->setAttribute(Qt::WA_TransparentForMouseEvents);
    over->setFocusPolicy(Qt::NoFocus);
  }
  ui_->disconnectLabel->setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::StrongFocus);
  // Input-method support is what lets composed text arrive in inputMethodEvent.
  setAttribute(Qt::WA_InputMethodEnabled);
  connect(ui_->actionDelete, &QAction::triggered, this, &RemoteSetupWindowController::performDelete);

  // Each lambda captures this; the Observation objects are kept in observations_ for the window's
  // lifetime.
  observations_.push_back(
      client_->addObserver(SetupOSDSizeNotification, [this](const Notification& n) { updateScreenSize(n); }));
  observations_.push_back(
      client_->addObserver(SetupOSDImageNotification, [this](const Notification& n) { updateOSDImage(n); }));
  observations_.push_back(
      client_->addObserver(NetworkDisconnectedNotification, [this](const Notification& n) { disconnected(n); }));
  hide();
}

// Drops the observations in the destructor body, before ui_ and client_ are destroyed.
RemoteSetupWindowController::~RemoteSetupWindowController() { observations_.clear(); }

RemoteSetupView* RemoteSetupWindowController::remoteSetupView() const { return ui_->remoteSetupView; }
QProgressBar* RemoteSetupWindowController::connectingIndicator() const { return ui_->connectingIndicator; }
QLabel* RemoteSetupWindowController::disconnectLabel() const { return ui_->disconnectLabel; }
QAction* RemoteSetupWindowController::deleteAction() const { return ui_->actionDelete; }

void RemoteSetupWindowController::showWindow(QObject* sender, const std::shared_ptr<SiteInfo>& site) {
  Q_UNUSED(sender);
  ui_->disconnectLabel->hide();
  // The previous session's dialog and disconnection text are cleared before the window appears.
  ui_->remoteSetupView->clearView();
  // The site's name is the operator's text: "[*]" in it is no modified-mark placeholder.
  QString title = site ? site->name().value_or(QString()) : QStringLiteral("Setup");
  setWindowTitle(title.replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
  show();
  raise();
  activateWindow();
  setFocus(Qt::ActiveWindowFocusReason);
  showConnectingIndicator();
  // Without a site, the connecting indicator stays shown and nothing connects.
  if (!site) return;
  // A missing address, user or password becomes an empty string. The port goes through setupPort,
  // so a missing or unusable site port connects to port 0.
  client_->connectToHost(site->address().value_or(QString()).toStdString(), remotesetup::setupPort(site->port()),
                         site->user().value_or(QString()).toStdString(),
                         site->password().value_or(QString()).toStdString());
}

void RemoteSetupWindowController::showConnectingIndicator() { ui_->connectingIndicator->show(); }

void RemoteSetupWindowController::hideConnectingIndicator() { ui_->connectingIndicator->hide(); }

void RemoteSetupWindowController::showDisconnectLabelWithReason(int reason, const StreamError* error) {
  // A local disconnection, which is the window's own close, leaves the indicator, view and label
  // untouched.
  if (reason == NetworkDisconnectionReasonLocal) return;
  hideConnectingIndicator();
  ui_->remoteSetupView->clearView();
  ui_->disconnectLabel->setText(QString::fromStdString(NetworkDisconnectionDescription(reason, error)));
  ui_->disconnectLabel->show();
}

void RemoteSetupWindowController::updateScreenSize(const Notification& notification) {
  const QRectF* rect = notification.get<QRectF>(SetupOSDDialogRectKey);
  if (!rect) return;
  const std::optional<QSize> size = remotesetup::clientSizeForDialogRect(*rect);
  if (!size) {
    // If a side is out of range or not finite, the size is logged with the bounds and the window
    // keeps its current size.
    zelvoLog("Remote setup: dialog size %g x %g ignored (sides must be %d to %d)", rect->width(), rect->height(),
             remotesetup::MinDialogSide, remotesetup::MaxDialogSide);
    return;
  }
  // The client area is the dialog; the window keeps its top-left corner.
  resize(*size);
}

void RemoteSetupWindowController::updateOSDImage(const Notification& notification) {
  // Any image notification ends the connecting state, even one whose image is missing or empty and
  // is not drawn.
  hideConnectingIndicator();
  const auto* image = notification.get<std::shared_ptr<const OSDImage>>(SetupOSDImageKey);
  if (!image || !*image || (*image)->image().isNull()) return;
  ui_->remoteSetupView->drawImage((*image)->image(), (*image)->offset().toPoint());
}

void RemoteSetupWindowController::disconnected(const Notification& notification) {
  const int* reason = notification.get<int>(NetworkDisconnectionReasonKey);
  // A disconnection without a reason is shown as a stream error; the error passed on may be null.
  showDisconnectLabelWithReason(reason ? *reason : NetworkDisconnectionReasonStreamError,
                                notification.get<StreamError>(NetworkDisconnectionErrorKey));
}

void RemoteSetupWindowController::windowWillCloseSteps() {
  client_->disconnect();
  ui_->remoteSetupView->clearView();
  hideConnectingIndicator();
}

void RemoteSetupWindowController::closeEvent(QCloseEvent* event) {
  // The client is disconnected before the signal, so receivers of windowWillClose never see a live
  // connection.
  windowWillCloseSteps();
  event->accept();
  emit windowWillClose();
}

void RemoteSetupWindowController::sendKeyInputs(const std::vector<KeyInput>& inputs) {
  for (const KeyInput& input : inputs) client_->sendKeyInput(input);
}

void RemoteSetupWindowController::keyPressEvent(QKeyEvent* event) {
  sendKeyInputs(
      remotesetup::keyInputs({event->key(), event->modifiers(), event->text(), /*press=*/true, event->isAutoRepeat()}));
  // The event is accepted even when no record was sent, so keys never propagate to the parent.
  event->accept();
}

void RemoteSetupWindowController::keyReleaseEvent(QKeyEvent* event) {
  sendKeyInputs(remotesetup::keyInputs(
      {event->key(), event->modifiers(), event->text(), /*press=*/false, event->isAutoRepeat()}));
  event->accept();
}

void RemoteSetupWindowController::inputMethodEvent(QInputMethodEvent* event) {
  // Only the committed text is sent; preedit text still being composed sends nothing.
  sendKeyInputs(remotesetup::textInputs(event->commitString()));
  event->accept();
}

void RemoteSetupWindowController::performDelete() { client_->sendKeyInput(remotesetup::deleteInput()); }

void RemoteSetupWindowController::sendMouse(QMouseEvent* event, int state) {
  // Other buttons are ignored so that the event propagates to the parent widget.
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // The view fills the client area from its top-left corner, so the window's point is
  // the dialog's.
  const QPointF point = ui_->remoteSetupView->mapFrom(this, event->position());
  client_->sendMouseInput(remotesetup::mouseInputAtPoint(point, state));
  event->accept();
}

void RemoteSetupWindowController::mousePressEvent(QMouseEvent* event) { sendMouse(event, MouseInputStateDown); }

// The second press of a double click arrives as its own event: to the recorder it is a press.
void RemoteSetupWindowController::mouseDoubleClickEvent(QMouseEvent* event) { sendMouse(event, MouseInputStateDown); }

// The release after a double click also arrives here, pairing with the press sent by
// mouseDoubleClickEvent.
void RemoteSetupWindowController::mouseReleaseEvent(QMouseEvent* event) { sendMouse(event, MouseInputStateUp); }

bool RemoteSetupWindowController::focusNextPrevChild(bool) { return false; }

}  // namespace zelvo
