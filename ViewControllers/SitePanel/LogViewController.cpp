/*
 * Feeds the event log: it observes the default notification center for disconnections, live events
 * and live system events. It turns each one into rows through the logview functions, one set for
 * each site the posting client serves, and hands them to LogModel. It also sizes each table row to
 * its wrapped text at the stretched column's width, refitting after header or viewport resizes,
 * and keeps the clear button enabled while rows exist. Notifications only produce rows after
 * loadView, which registers the observers and empties the model.
 */
#include "ViewControllers/SitePanel/LogViewController.h"

#include <QEvent>
#include <QPointer>

#include <QAbstractButton>
#include <QDateTime>
#include <QHeaderView>
#include <QTableView>
#include <memory>

#include "Foundation/Log.h"
#include "Network/DateTimeUtility.h"
#include "Network/Live/EventInfo.h"
#include "Network/Live/LiveClient.h"
#include "Network/Live/SystemEventInfo.h"
#include "Network/NetworkClient.h"
#include "Network/Setup/SetupClient.h"
#include "Resources/Resources.h"
#include "ViewControllers/SitePanel/ImageAndSubTitleCell.h"
#include "ViewControllers/SitePanel/LogModel.h"
#include "ViewControllers/SitePanel/LogView.h"
#include "ViewControllers/SitePanel/LogViewCore.h"
#include "ViewControllers/Store/SiteInfo.h"

namespace zelvo {

namespace {

// The client that posted: every client posts with itself as the object, and it
// lives at least until its observers have returned.
const NetworkClient* postingClient(const Notification& notification) {
  return static_cast<const NetworkClient*>(notification.object);
}

}  // namespace

// The names of the sites the client serves, in attachment order.
std::vector<QString> LogViewController::siteNames(const NetworkClient* client) const {
  std::vector<QString> names;
  // No client means no names, so the notification writes no row.
  if (!client) return names;
  // Each site the client serves gets its own row for each notification.
  for (const std::shared_ptr<SiteInfo>& site : attachedSites(client->attachments())) {
    std::optional<QString> stored;
    // The resolver's current name wins for a stored site; otherwise the site's own name is used,
    // or an empty one when it has none.
    if (siteNameResolver_ && site->siteID()) stored = siteNameResolver_(*site->siteID());
    names.push_back(stored ? *stored : site->name().value_or(QString()));
  }
  return names;
}

// The model is a child of the controller and is deleted with it.
LogViewController::LogViewController(QObject* parent) : QObject(parent), model_(new LogModel(this)) {}

LogViewController::~LogViewController() = default;

void LogViewController::loadView(LogView* view) {
  if (!view) {
    // A null page still starts the log, with no table or button to drive.
    loadView(nullptr, nullptr);
    return;
  }
  loadView(view->findChild<QTableView*>(QStringLiteral("logTableView")),
           view->findChild<QAbstractButton*>(QStringLiteral("clearButton")));
}

void LogViewController::loadView(QTableView* table, QAbstractButton* clearButton) {
  registerResources();
  table_ = table;
  clearButton_ = clearButton;
  // The background goes through the image cache, so repeated loads reuse it.
  model_->setBackgroundImage(image(QString::fromLatin1(logview::BackgroundImage)));

  if (table_) {
    table_->setModel(model_);
    // The delegate is parented to the table and deleted with it.
    table_->setItemDelegate(new ImageAndSubTitleCell(table_));
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->setShowGrid(false);
    table_->horizontalHeader()->hide();
    // The column is the page's width; the rows grow instead (see fitRowHeights).
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(RowHeight);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setWordWrap(true);
    // A narrower column (the vertical scroll bar came) only makes rows higher, so this
    // settles at once.
    table_->horizontalHeader()->disconnect(this);  // a second loadView connects once
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { fitRowHeights(); });
    // A stretched section does not always announce its new width: the viewport's
    // resize does, and the rows follow once the header has laid itself out.
    table_->viewport()->installEventFilter(this);
  }
  if (clearButton_) {
    // The button is disabled here because the model is emptied below; validateClearButton enables
    // it with the first row.
    clearButton_->setEnabled(false);
    connect(clearButton_, &QAbstractButton::clicked, this, &LogViewController::clearAllItem, Qt::UniqueConnection);
  }

  NotificationCenter& center = NotificationCenter::defaultCenter();
  // Old observations are discarded before the three new ones are made, so a repeated loadView
  // keeps one set.
  observations_.clear();
  observations_.emplace_back(center, NetworkDisconnectedNotification, nullptr,
                             [this](const Notification& n) { networkClientDisconnected(n); });
  observations_.emplace_back(center, LiveEventReceivedNotification, nullptr,
                             [this](const Notification& n) { liveClientEventReceived(n); });
  observations_.emplace_back(center, LiveSystemEventReceivedNotification, nullptr,
                             [this](const Notification& n) { liveClientSystemEventReceived(n); });
  model_->clear();
}

const std::deque<LogCellInfo>& LogViewController::logItemArray() const { return model_->items(); }

void LogViewController::networkClientDisconnected(const Notification& notification) {
  const int* reason = notification.get<int>(NetworkDisconnectionReasonKey);
  // A disconnection posted without a reason writes nothing.
  if (!reason) return;
  const NetworkClient* client = postingClient(notification);
  const bool isSetupClient = dynamic_cast<const SetupClient*>(client) != nullptr;
  const StreamError* error = notification.get<StreamError>(NetworkDisconnectionErrorKey);
  for (const QString& name : siteNames(client)) {
    // disconnectionRow gives none for the user's own disconnect and for setup clients, so those
    // leave the log untouched.
    if (auto row = logview::disconnectionRow(*reason, isSetupClient, name, error)) addRow(*row);
  }
}

void LogViewController::liveClientEventReceived(const Notification& notification) {
  const auto* info = notification.get<std::shared_ptr<const EventInfo>>(LiveEventInfoKey);
  // A missing key and an empty pointer are both ignored.
  if (!info || !*info) return;
  for (const QString& name : siteNames(postingClient(notification))) addEventInfo(**info, name);
}

void LogViewController::liveClientSystemEventReceived(const Notification& notification) {
  const auto* info = notification.get<std::shared_ptr<const SystemEventInfo>>(LiveSystemEventInfoKey);
  if (!info || !*info) return;
  for (const QString& name : siteNames(postingClient(notification))) addSystemInfo(**info, name);
}

void LogViewController::addEventInfo(const EventInfo& info, const QString& siteName) {
  for (const logview::LogRow& row : logview::eventRows(info, siteName)) {
    addRow(row);
  }
}

void LogViewController::addSystemInfo(const SystemEventInfo& info, const QString& siteName) {
  for (const logview::LogRow& row : logview::systemRows(info, siteName)) addRow(row);
}

void LogViewController::addRow(const logview::LogRow& row) {
  // Each row is stamped with the moment it is added here.
  addLogItem(row.title, currentTime(), image(row.imageName), row.repeat);
}

QString LogViewController::currentTime() {
  const auto utility = DateTimeUtility::sharedDateTimeUtility();
  return QString::fromStdString(utility->dateTimeFromNSDate(QDateTime::currentDateTime()).description());
}

void LogViewController::addLogItem(const QString& title, const QString& subtitle, const QImage& image,
                                   std::optional<LogRepeat> repeat) {
  LogCellInfo item(title, subtitle, image);
  item.setRepeat(std::move(repeat));
  // add returns the row now holding the item: 0 for a new row, or the index of a folded one. Only
  // that row is fitted.
  fitRowHeight(model_->add(std::move(item)));
  validateClearButton();
  // logUpdated fires for folded repeats as well as for new rows.
  emit logUpdated();
}

bool LogViewController::eventFilter(QObject* watched, QEvent* event) {
  if (table_ && watched == table_->viewport() && event->type() == QEvent::Resize) {
    QPointer<QTableView> table = table_;
    // The refit is queued so it runs after the header has applied the new width; the QPointer and
    // the comparison skip it if the table was destroyed or replaced by a later loadView.
    QMetaObject::invokeMethod(
        this,
        [this, table] {
          if (table && table == table_) fitRowHeights();
        },
        Qt::QueuedConnection);
  }
  // The resize is not consumed; the viewport still handles it.
  return QObject::eventFilter(watched, event);
}

int LogViewController::columnWidth() const { return table_ ? table_->columnWidth(0) : 0; }

void LogViewController::fitRowHeight(int row) {
  if (!table_ || row < 0 || row >= model_->rowCount()) return;  // a log without its page has no rows to size
  const int width = table_->columnWidth(0);
  if (width <= 0) return;  // not laid out yet: the first resize sizes every row
  ImageAndSubTitleCell::Contents contents = ImageAndSubTitleCell::contentsOf(model_->index(row, 0));
  // The delegate measures the row's contents at the column width; the height is set only when it
  // differs.
  const int height = ImageAndSubTitleCell::rowHeight(contents, width);
  if (table_->rowHeight(row) != height) table_->setRowHeight(row, height);
}

void LogViewController::fitRowHeights() {
  if (!table_) return;
  for (int row = 0; row < model_->rowCount(); ++row) fitRowHeight(row);
}

void LogViewController::validateClearButton() {
  // This only enables the button; clearAllItem is what disables it.
  if (clearButton_ && !model_->items().empty() && !clearButton_->isEnabled()) clearButton_->setEnabled(true);
}

void LogViewController::clearAllItem() {
  model_->clear();
  if (clearButton_) clearButton_->setEnabled(false);
  emit logCleared();
}

QImage LogViewController::image(const QString& name) {
  // Each name is loaded once; a missing image is logged and cached as a null QImage, so later rows
  // get no icon without logging again.
  auto it = images_.find(name);
  if (it != images_.end()) return it->second;
  // imageResource takes the base name and the extension separately, so "log_motion.png" is looked
  // up as "log_motion" with "png".
  const QString base = name.endsWith(QLatin1String(".png")) ? name.chopped(4) : name;
  QImage loaded = imageResource(base, QStringLiteral("png"));
  if (loaded.isNull()) zelvoLog("Log image %s is missing", name.toUtf8().constData());
  images_.emplace(name, loaded);
  return loaded;
}

}  // namespace zelvo
