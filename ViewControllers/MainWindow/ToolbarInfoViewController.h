#pragma once
// The status strip in the main window's toolbar: the sites and user of the plane selected
// on the video wall and one status line (connecting, disconnected, or the camera's state
// or the time of the frame just shown), with close and reconnect buttons for that plane
// and a warning button shown while the event log has rows the user has not looked at.
// It follows the wall; the main window tells it of the site panel's page and the event
// log's rows. Main thread only.
//
// The main window makes it, puts view() in its toolbar and calls awake() once the wall
// exists.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "Network/DateTime.h"
#include "Network/Live/CameraInfo.h"
#include "ViewControllers/MainWindow/FrameTimeFormatter.h"
#include "ViewControllers/SitePanel/SitePanelPorts.h"

class QFontMetrics;
class QLabel;
class QProgressBar;
class QToolButton;

namespace Ui {
class ToolbarInfoViewController;
}

namespace zelvo {

class ToolbarInfoViewDelegate {
 public:
  virtual ~ToolbarInfoViewDelegate() = default;
  // The user clicked the warning button (the main window then shows the event log).
  virtual void toolbarInfoViewWarningClicked() = 0;
};

class ToolbarInfoViewController : public QObject {
  Q_OBJECT
 public:
  // The two runs of the site line: the site names (each but the last followed by ",",
  // the last by one space) and the last site's user name.
  struct SiteText {
    QString sites;
    QString user;
    friend bool operator==(const SiteText&, const SiteText&) = default;
  };

  explicit ToolbarInfoViewController(QObject* parent = nullptr);
  ~ToolbarInfoViewController() override;

  // The strip; it has no parent until the main window places it, and then goes with its
  // new parent (the controller stops following the wall when it does).
  QWidget* view() const { return view_; }

  // Starts following the wall, which must outlive the controller.
  void awake(PanelWallPort& wall);
  void setDelegate(ToolbarInfoViewDelegate* delegate) { delegate_ = delegate; }

  // Hides or shows the site and status lines and the close button; hiding also hides the
  // reconnect button and the connecting indicator. The warning button stays as it is.
  void setHidden(bool hidden);
  // Hides the warning button (the log was cleared).
  void reset();
  // The event log has a new row: the warning shows.
  void logRowAdded();
  // The user picked a page of the site panel: the event log's hides the warning.
  void sitePanelSelected(int panel);

  // A site of the address book changed: the strip names the selected plane's sites again
  // when that one is among them.
  void siteChanged(const QUrl& siteID);

  // The buttons' actions.
  void close();
  void reconnect();
  void warningClicked();

  // Whether a state change of the selected client refreshes the strip (0 to 5 and 9).
  static bool refreshesOnState(VideoViewControllerNetworkClientState state);
  // The status line of a connected camera.
  static QString stringByCameraInfo(const std::optional<CameraInfo>& info, const std::optional<DateTime>& frameTime,
                                    const FrameTimeFormatter& formatter);
  static SiteText siteText(const std::vector<std::shared_ptr<SiteInfo>>& sites);
  // Both runs cut in the middle of the whole line (one ellipsis) to fit width.
  static SiteText elided(const SiteText& text, const QFontMetrics& metrics, int width);

  // The site line as it was last set, before eliding.
  const SiteText& shownSiteText() const { return siteText_; }

  // Outlets.
  QLabel* textSite() const;
  QLabel* textContent() const;
  QToolButton* btnReconnect() const;
  QToolButton* btnClose() const;
  QToolButton* btnWarning() const;
  QProgressBar* connectingIndicator() const;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void selectedCameraChanged();
  void selectedCameraInfoUpdated(VideoViewControllerNetworkClientState state, const std::optional<DateTime>& frameTime);
  void update(const std::shared_ptr<PanelClientPort>& client, const std::optional<DateTime>& frameTime);
  void showSiteText();
  void setStatus(const QString& text);

  // Owned until the main window gives the strip a parent.
  std::unique_ptr<QWidget> ownedView_;
  QPointer<QWidget> view_;
  std::unique_ptr<Ui::ToolbarInfoViewController> ui_;
  std::unique_ptr<FrameTimeFormatter> dateFormatter_;
  PanelWallPort* wall_ = nullptr;
  ToolbarInfoViewDelegate* delegate_ = nullptr;
  SiteText siteText_;
  QMetaObject::Connection planeConnection_;
  QMetaObject::Connection stateConnection_;
};

}  // namespace zelvo
