/*
 * Drives the toolbar's status strip from the video wall's selected plane. awake() connects the
 * wall's plane-change and client-state signals, and both paths end in update(). update() hides the
 * strip when the plane names no site; otherwise it picks a status line from the client's
 * connecting, disconnected or camera state and redraws the two-colour site line only when its text
 * changed. The controller owns the strip through ownedView_ until an event filter sees it gain a
 * parent; after that, view_ guards every widget access and the destroyed handler cuts the wall
 * connections. Resizes of the site label re-elide the line so that one middle ellipsis fits the
 * label's width.
 */
#include "ViewControllers/MainWindow/ToolbarInfoViewController.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QWidget>

#include "Foundation/Assert.h"
#include "Resources/Resources.h"
#include "ViewControllers/Wall/VideoViewPort.h"
#include "ui_ToolbarInfoViewController.h"

namespace zelvo {

namespace {

// The status line when nothing better is known: no client camera info, an unlisted status, or a
// normal camera before any frame time arrives.
const QString NoStatus = QStringLiteral("--");
const QChar Ellipsis(0x2026);

// Site names in a dark grey, the user name lighter.
const QColor SiteColor = QColor::fromRgbF(0.1f, 0.1f, 0.1f);
const QColor UserColor = QColor::fromRgbF(0.47f, 0.47f, 0.47f);

// Escaping comes before the space replacement, so the inserted "&nbsp;" is not escaped itself.
// Spaces become non-breaking so that rich text keeps them, including the single trailing space
// that separates the sites run from the user run, e.g. "Site A " becomes "Site&nbsp;A&nbsp;".
QString span(const QString& text, const QColor& color) {
  // Recorder and operator text is shown as written: escaped, never read as markup.
  QString escaped = text.toHtmlEscaped();
  escaped.replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
  return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(color.name(), escaped);
}

// The "alternateImage" property with its last extension dropped: "x_down.png" gives "x_down". With
// no dot, lastIndexOf gives -1, and left(-1) returns the whole name.
QString buttonPicture(const QToolButton* button) {
  QString name = button->property("alternateImage").toString();
  return name.left(name.lastIndexOf(QLatin1Char('.')));
}

}  // namespace

// view_ is initialised from ownedView_, which works because ownedView_ is declared before view_ in
// the class.
ToolbarInfoViewController::ToolbarInfoViewController(QObject* parent)
    : QObject(parent),
      ownedView_(std::make_unique<QWidget>()),
      view_(ownedView_.get()),
      ui_(std::make_unique<Ui::ToolbarInfoViewController>()) {
  // Registered before setupUi builds the form and before imageResource reads the pressed pictures
  // below.
  registerResources();
  ui_->setupUi(view_);
  // Nothing may reach the strip's widgets once they are gone.
  connect(view_, &QObject::destroyed, this, [this] {
    disconnect(planeConnection_);
    disconnect(stateConnection_);
  });
  // The filter on the strip watches for its ParentChange, which hands ownership to the new parent.
  view_->installEventFilter(this);
  // The three buttons show their other picture while pressed.
  for (QToolButton* button : {ui_->btnReconnect, ui_->btnClose, ui_->btnWarning}) {
    // The normal icon is captured by value before any press can swap it.
    const QIcon normal = button->icon();
    const QImage pressed = imageResource(buttonPicture(button), QStringLiteral("png"));
    // A button without a readable pressed picture keeps its single icon and gets no press
    // handlers.
    if (pressed.isNull()) continue;
    const QIcon down(QPixmap::fromImage(pressed));
    // The button is the context of both connections, so they end when the button is destroyed.
    connect(button, &QToolButton::pressed, button, [button, down] { button->setIcon(down); });
    connect(button, &QToolButton::released, button, [button, normal] { button->setIcon(normal); });
  }
  // showSiteText measures with textSite's own font, so elision must see the font set here.
  for (QLabel* label : {ui_->textSite, ui_->textContent}) {
    QFont font(QStringLiteral("Helvetica Neue"));
    font.setPointSize(11);
    label->setFont(font);
  }
  // Site and user in two colours: rich text, every run of it escaped.
  ui_->textSite->setTextFormat(Qt::RichText);
  // Each resize of the site label re-elides the line to its new width.
  ui_->textSite->installEventFilter(this);
  // Formats the frame times that stringByCameraInfo shows for a normal camera.
  dateFormatter_ = std::make_unique<FrameTimeFormatter>();
  connect(ui_->btnClose, &QToolButton::clicked, this, &ToolbarInfoViewController::close);
  connect(ui_->btnReconnect, &QToolButton::clicked, this, &ToolbarInfoViewController::reconnect);
  connect(ui_->btnWarning, &QToolButton::clicked, this, &ToolbarInfoViewController::warningClicked);
}

// The wall connections are cut first, so no selection or state signal reaches a controller being
// torn down.
ToolbarInfoViewController::~ToolbarInfoViewController() {
  disconnect(planeConnection_);
  disconnect(stateConnection_);
  // A view still owned goes now, while this controller is whole, and without telling it.
  if (view_) {
    view_->removeEventFilter(this);
    ui_->textSite->removeEventFilter(this);
    QObject::disconnect(view_, nullptr, this, nullptr);
  }
  // This deletes the strip only if it was never released; a released strip stays with the parent
  // that took it.
  ownedView_.reset();
}

void ToolbarInfoViewController::awake(PanelWallPort& wall) {
  // awake may run only once: a second call would add a second pair of connections.
  ZELVO_PRECONDITION(!wall_);
  wall_ = &wall;
  planeConnection_ = connect(&wall.viewSignals(), &VideoViewSignals::selectedPlaneChanged, this,
                             &ToolbarInfoViewController::selectedCameraChanged);
  stateConnection_ = connect(&wall, &PanelWallPort::selectedNetworkClientStateChanged, this,
                             &ToolbarInfoViewController::selectedCameraInfoUpdated);
}

void ToolbarInfoViewController::logRowAdded() {
  // The guard keeps a destroyed strip's buttons untouched.
  if (view_) ui_->btnWarning->show();
}

void ToolbarInfoViewController::sitePanelSelected(int panel) {
  // Only the event log page clears the warning; other pages leave it as it is.
  if (view_ && panel == SitePanelEventLogPage) ui_->btnWarning->hide();
}

// ownedView_ is released once the strip has a non-null parent, and the returned pointer is dropped
// because that parent now deletes it. view_ still tracks it. Later ParentChange events release an
// already-empty pointer, which does nothing.
bool ToolbarInfoViewController::eventFilter(QObject* watched, QEvent* event) {
  // Placed in the toolbar, the strip belongs to it.
  if (watched == view_ && event->type() == QEvent::ParentChange && view_->parent()) (void)ownedView_.release();
  if (watched == ui_->textSite && event->type() == QEvent::Resize) showSiteText();
  // The event is never swallowed: the base filter lets it reach the widget.
  return QObject::eventFilter(watched, event);
}

void ToolbarInfoViewController::setHidden(bool hidden) {
  if (!view_) return;
  ui_->textSite->setHidden(hidden);
  ui_->textContent->setHidden(hidden);
  ui_->btnClose->setHidden(hidden);
  // Showing again does not restore the reconnect button or the indicator; update() sets those from
  // the client's state.
  if (hidden) {
    ui_->btnReconnect->hide();
    ui_->connectingIndicator->hide();
  }
}

void ToolbarInfoViewController::reset() {
  if (view_) ui_->btnWarning->hide();
}

void ToolbarInfoViewController::close() {
  // Before awake, wall_ is null and the button does nothing.
  if (wall_) wall_->closeSelectedPlane();
}

void ToolbarInfoViewController::reconnect() {
  if (wall_) wall_->reconnectSelectedPlane();
}

void ToolbarInfoViewController::warningClicked() {
  // The button hides before the delegate hears; the delegate may be unset.
  ui_->btnWarning->hide();
  if (delegate_) delegate_->toolbarInfoViewWarningClicked();
}

// An enumerator outside the listed cases reaches the trailing return and refreshes nothing.
bool ToolbarInfoViewController::refreshesOnState(VideoViewControllerNetworkClientState state) {
  // Alarms, events and preset labels change nothing the strip shows.
  using enum VideoViewControllerNetworkClientState;
  switch (state) {
    case Bound:
    case Unbound:
    case WillConnect:
    case LoginSucceed:
    case Disconnected:
    case CameraInfoUpdated:
    case VideoFrameShown:
      return true;
    case AlarmStatusUpdated:
    case EventReceived:
    case SystemEventReceived:
    case PTZPresetLabelsReceived:
      return false;
  }
  return false;
}

// The tests run in order, so an earlier one wins: status 2 gives "Inactive" whatever the covert
// level, and a covertLevel other than 1 gives "Covert" even with status 3. Only status 1 with a
// frame time shows a time.
QString ToolbarInfoViewController::stringByCameraInfo(const std::optional<CameraInfo>& info,
                                                      const std::optional<DateTime>& frameTime,
                                                      const FrameTimeFormatter& formatter) {
  if (!info) return NoStatus;
  if (info->status() == 2) return QStringLiteral("Inactive");
  if (info->covertLevel() != 1) return QStringLiteral("Covert");
  if (info->status() == 3) return QStringLiteral("Video Loss");
  // A normal camera shows the time of the frame just shown; a camera of an unknown status
  // has no text of its own.
  if (info->status() == 1 && frameTime) return formatter.dateTimeString(*frameTime);
  return NoStatus;
}

// Each name is followed by "," except the last, which takes a space. For "North" and "South" the
// sites run is "North,South ". A null site still adds its separator, so [null, "South"] gives
// ",South ".
ToolbarInfoViewController::SiteText ToolbarInfoViewController::siteText(
    const std::vector<std::shared_ptr<SiteInfo>>& sites) {
  SiteText text;
  for (size_t i = 0; i < sites.size(); ++i) {
    const QString name = sites[i] ? sites[i]->name().value_or(QString()) : QString();
    text.sites += name + (i + 1 < sites.size() ? QStringLiteral(",") : QStringLiteral(" "));
  }
  // The user comes from the last site only; a null last site leaves it empty.
  if (!sites.empty() && sites.back()) text.user = sites.back()->user().value_or(QString());
  return text;
}

// Elides the joined line once, then splits the result back at the old sites length so each run
// keeps its colour. An elided line without an ellipsis is split by position alone.
ToolbarInfoViewController::SiteText ToolbarInfoViewController::elided(const SiteText& text, const QFontMetrics& metrics,
                                                                      int width) {
  const QString whole = text.sites + text.user;
  const QString shown = metrics.elidedText(whole, Qt::ElideMiddle, width);
  if (shown == whole) return text;
  const qsizetype cut = shown.indexOf(Ellipsis);
  if (cut < 0) return SiteText{shown.left(text.sites.size()), shown.mid(text.sites.size())};
  // What is kept: whole[0, cut) and whole[resume, end); the ellipsis joins the run it
  // stands in.
  const qsizetype split = text.sites.size();
  // The characters after the ellipsis are the tail of whole. Example: sites "Alpha,Beta " (11) and
  // user "admin" (5) make whole 16; a shown "Alp…min" has cut 3, so resume = 16 - (7 - 3 - 1) =
  // 13. That gives sites "Alp…" and user whole.mid(13), "min".
  const qsizetype resume = whole.size() - (shown.size() - cut - 1);
  SiteText runs;
  runs.sites = whole.left(std::min(cut, split));
  if (cut < split) runs.sites += Ellipsis;
  if (resume < split) runs.sites += whole.mid(resume, split - resume);
  if (cut > split) runs.user = whole.mid(split, cut - split);
  // When the cut starts inside the user run, the ellipsis goes there instead, and the sites run
  // stays whole up to split.
  if (cut >= split) runs.user += Ellipsis;
  runs.user += whole.mid(std::max(resume, split));
  return runs;
}

// This is only connected after awake, so wall_ is set. Passing no frame time makes a normal camera
// show NoStatus until its next frame.
void ToolbarInfoViewController::selectedCameraChanged() {
  if (!wall_->siteInfoForSelectedPlane()) {
    setHidden(true);
    return;
  }
  update(wall_->networkClientForSelectedPlane(), std::nullopt);
}

void ToolbarInfoViewController::siteChanged(const QUrl& siteID) {
  // Address book observers can call this before awake; it is ignored until then.
  if (!wall_) return;
  for (const std::shared_ptr<SiteInfo>& site : wall_->allSiteInfosForSelectedPlane())
    if (site && objcEqual(site->siteID(), std::optional<QUrl>(siteID))) {
      selectedCameraChanged();
      return;
    }
}

void ToolbarInfoViewController::selectedCameraInfoUpdated(VideoViewControllerNetworkClientState state,
                                                          const std::optional<DateTime>& frameTime) {
  // The site check runs before the state filter, so even an ignored state hides the strip once the
  // plane has no site.
  if (!wall_->siteInfoForSelectedPlane()) {
    setHidden(true);
    return;
  }
  if (!refreshesOnState(state)) return;
  update(wall_->networkClientForSelectedPlane(), frameTime);
}

void ToolbarInfoViewController::update(const std::shared_ptr<PanelClientPort>& client,
                                       const std::optional<DateTime>& frameTime) {
  // The site line comes from every site of the plane, while the status comes from the single
  // selected client.
  const std::vector<std::shared_ptr<SiteInfo>> sites = wall_->allSiteInfosForSelectedPlane();
  if (sites.empty()) {
    // A plane whose client serves no site has nothing to name.
    setHidden(true);
    return;
  }
  // With no client, the status stays empty and the reconnect button and indicator keep their last
  // state.
  QString status;
  if (client && client->isConnecting()) {
    ui_->btnReconnect->hide();
    ui_->connectingIndicator->show();
    status = QStringLiteral("Connecting...");
  } else if (client && client->isDisconnected()) {
    ui_->btnReconnect->show();
    ui_->connectingIndicator->hide();
    // The end says why, in the event log's words: a refused login is the operator's to
    // mend, a hung recorder is not a lost network, and a refused connection is neither.
    const std::optional<std::string> refusal = wall_->loginRefusalForSelectedPlane();
    // A login refusal is preferred over a disconnection reason; with neither, the plain
    // "Disconnected" is shown.
    const std::optional<std::string> end = refusal ? refusal : wall_->disconnectionForSelectedPlane();
    status = end ? QString::fromStdString(*end) : QStringLiteral("Disconnected");
  } else if (client) {
    const int64_t camera = wall_->cameraForSelectedPlane();
    const std::vector<CameraInfo> cameras = client->cameraInfoArray();
    std::optional<CameraInfo> info;
    // The camera index is range-checked: a negative or too-large index leaves info empty, which
    // shows NoStatus.
    if (camera >= 0 && camera < static_cast<int64_t>(cameras.size())) info = cameras[static_cast<size_t>(camera)];
    status = stringByCameraInfo(info, frameTime, *dateFormatter_);
    ui_->btnReconnect->hide();
    ui_->connectingIndicator->hide();
  }
  const SiteText text = siteText(sites);
  // Rich text is set again only when the site line changed, since frame updates arrive far more
  // often than site changes.
  if (!(text == siteText_)) {
    siteText_ = text;
    showSiteText();
  }
  setStatus(status);
  // The strip shows only after both lines hold their new text.
  setHidden(false);
}

void ToolbarInfoViewController::showSiteText() {
  const QFontMetrics metrics(ui_->textSite->font());
  const int width = ui_->textSite->contentsRect().width();
  // Before layout, the label has no width; the line is shown whole, and the first resize elides
  // it.
  const SiteText shown = width > 0 ? elided(siteText_, metrics, width) : siteText_;
  ui_->textSite->setText(span(shown.sites, SiteColor) + span(shown.user, UserColor));
}

void ToolbarInfoViewController::setStatus(const QString& text) {
  // Frames come at the camera's rate: leave an unchanged line alone.
  if (ui_->textContent->text() != text) ui_->textContent->setText(text);
}

// The form's widgets, exposed as outlets; they die with the strip.
QLabel* ToolbarInfoViewController::textSite() const { return ui_->textSite; }
QLabel* ToolbarInfoViewController::textContent() const { return ui_->textContent; }
QToolButton* ToolbarInfoViewController::btnReconnect() const { return ui_->btnReconnect; }
QToolButton* ToolbarInfoViewController::btnClose() const { return ui_->btnClose; }
QToolButton* ToolbarInfoViewController::btnWarning() const { return ui_->btnWarning; }
QProgressBar* ToolbarInfoViewController::connectingIndicator() const { return ui_->connectingIndicator; }

}  // namespace zelvo
