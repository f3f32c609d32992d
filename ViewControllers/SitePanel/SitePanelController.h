#pragma once
// The site panel at the side of the main window: three pages chosen by a row of tab
// buttons (0 the site status view, 1 the PTZ and colour control view, 2 the event log),
// all describing the plane selected on the video wall, and the PTZ, preset and
// alarm-output commands the user gives for it. The decisions are SitePanelCore's; this
// class wires the form, the wall's notifications and the preset sheet to it. The colour
// section of the control page is ColorControls, which says its changes itself.
// Main thread only.
//
// The main window makes it, puts it on its sitePanel placeholder and calls awake() once
// the wall exists. Only a click on a tab button posts the panel-selected notification;
// selectPanel() (the toolbar's warning button) posts none.

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "ViewControllers/SitePanel/SitePanelCore.h"
#include "ViewControllers/SitePanel/SitePanelPorts.h"

class QButtonGroup;
class QStackedWidget;

namespace Ui {
class SitePanelController;
}

namespace zelvo {

class ColorControls;
class ControlView;
class LogView;
class PTZPresetLabelWindow;

class SitePanelController : public QWidget {
  Q_OBJECT
 public:
  static constexpr int EventLogPanel = SitePanelEventLogPage;

  explicit SitePanelController(QWidget* parent = nullptr);
  ~SitePanelController() override;

  // Starts following the wall. dvrView is the status page's view (the panel's page 0);
  // without one the status page shows nothing. Both must outlive the controller, and so
  // must timers (the PTZ buttons' repeat).
  void awake(PanelWallPort& wall, DVRInfoViewPort* dvrView = nullptr, TimerFactory& timers = mainThreadTimerFactory());

  // Shows page 0..2 and marks its tab, without telling anyone.
  void selectPanel(int panel);
  // The tab buttons' action: shows the page and says so (panelSelected).
  void selectPanelView(int tag);
  // The status page's alarm-output toggles (tag = output channel).
  void changeAlarmState(int tag, bool on);
  // A site of the address book changed: the pages read the selected plane's site again
  // when it is that one.
  void siteChanged(const QUrl& siteID);

  // Outlets.
  QStackedWidget* tabView() const;
  QButtonGroup* panelMatrix() const;
  ControlView* controlView() const;
  // The row of tab buttons and the control page's PTZ pad, which the main window's panes
  // move when the panel is narrow.
  QWidget* panelSelector() const;
  QWidget* ptzPad() const;
  // The control page's colour section.
  ColorControls& colorControls() const { return *colorControls_; }
  QWidget* dvrView() const;
  // The event log's page, for the log's controller (loadView).
  LogView* logView() const;
  PTZPresetLabelWindow* presetLabelWindow() const { return presetLabelWindow_; }
  // Null before awake().
  SitePanelCore* core() const { return core_.get(); }

 signals:
  // The user picked page 0..2 with the tab buttons.
  void panelSelected(int panel);

 protected:
  bool event(QEvent* event) override;

 private:
  class PresetSheet;
  class NoStatusView;

  void registerObserver(PanelWallPort& wall);

  std::unique_ptr<Ui::SitePanelController> ui_;
  PTZPresetLabelWindow* presetLabelWindow_ = nullptr;
  std::unique_ptr<PresetSheet> presetSheet_;
  std::unique_ptr<NoStatusView> noStatusView_;
  ColorControls* colorControls_ = nullptr;
  std::unique_ptr<SitePanelCore> core_;
  PanelWallPort* wall_ = nullptr;
  QMetaObject::Connection planeConnection_;
};

}  // namespace zelvo
