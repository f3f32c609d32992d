#include "ViewControllers/SitePanel/SitePanelController.h"

#include <QButtonGroup>
#include <QEvent>
#include <QStackedWidget>

#include "Foundation/Assert.h"
#include "ViewControllers/SitePanel/ColorControls.h"
#include "ViewControllers/SitePanel/ControlView.h"
#include "ViewControllers/SitePanel/LogView.h"
#include "ViewControllers/SitePanel/PTZPresetLabelWindow.h"
#include "ui_SitePanelController.h"

namespace zelvo {

// The preset label window run as a sheet over the panel's window, without blocking.
class SitePanelController::PresetSheet : public PresetLabelSheetPort {
 public:
  PresetSheet(SitePanelController& panel, PTZPresetLabelWindow& window) : panel_(panel), window_(window) {}
  // Each call adds a connection to the window's finished signal that Qt drops after its first
  // firing, so done runs once per opening; with the panel as the context object, the connection is
  // also dropped when the panel is destroyed.
  void openPresetLabelSheet(int number, const QString& label,
                            std::function<void(std::optional<QString>)> done) override {
    QObject::connect(
        &window_, &QDialog::finished, &panel_,
        [this, done = std::move(done)] {
          // A cancelled or closed window gives none; otherwise done gets the label the window
          // holds when it finishes.
          done(window_.wasCancelled() ? std::nullopt : std::optional<QString>(window_.presetLabel()));
        },
        Qt::SingleShotConnection);
    // The window opens only after the connection exists, so its finish cannot slip past done.
    window_.openPresetLabelWindow(&panel_, number, label);
  }

 private:
  SitePanelController& panel_;
  PTZPresetLabelWindow& window_;
};

// Stands in for the status page until one is given.
class SitePanelController::NoStatusView : public DVRInfoViewPort {
 public:
  void showSiteStatus(const std::shared_ptr<SiteInfo>&) override {}
  void updateCameraCount(int32_t, int32_t, int32_t) override {}
  void updateCameraInfoArray(const std::optional<std::vector<CameraInfo>>&) override {}
  void updateMotionMask(BitMask32) override {}
  void updateSensorMask(BitMask32) override {}
  void updateAlarmInfo(const std::optional<std::vector<AlarmCommand>>&) override {}
  void enableAlarmButton(bool) override {}
};

SitePanelController::SitePanelController(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::SitePanelController>()) {
  ui_->setupUi(this);
  // Runs after setupUi, once the control view's child widgets exist.
  ui_->controlView->awakeFromNib();
  presetLabelWindow_ = new PTZPresetLabelWindow(this);
  // The window is parented to the panel, so Qt deletes it; the sheet only refers to it.
  presetSheet_ = std::make_unique<PresetSheet>(*this, *presetLabelWindow_);
  noStatusView_ = std::make_unique<NoStatusView>();
  colorControls_ = new ColorControls(
      {{ui_->hueControlSlider, ui_->saturationControlSlider, ui_->brightnessControlSlider, ui_->contrastControlSlider},
       ui_->resetColorControlsButton},
      this);
  // A tab's id is the page it shows.
  ui_->panelMatrix->setId(ui_->statusTabButton, SitePanelStatusPage);
  ui_->panelMatrix->setId(ui_->controlTabButton, SitePanelControlPage);
  ui_->panelMatrix->setId(ui_->logTabButton, SitePanelEventLogPage);
  // Only the user's click: selectPanel() checks a tab too, and must not post.
  connect(ui_->panelMatrix, &QButtonGroup::idClicked, this, &SitePanelController::selectPanelView);
}

SitePanelController::~SitePanelController() {
  // A sheet still open when the panel goes ends with nobody to tell.
  QObject::disconnect(presetLabelWindow_, nullptr, this, nullptr);
  // The plane connection runs to the wall's view-signals object, so it is cut through its stored
  // handle.
  disconnect(planeConnection_);
  core_.reset();
}

void SitePanelController::awake(PanelWallPort& wall, DVRInfoViewPort* dvrView, TimerFactory& timers) {
  // Called once: a second call would connect every signal again.
  ZELVO_PRECONDITION(!core_);
  wall_ = &wall;
  // With no status view given, the core drives NoStatusView, whose calls do nothing.
  core_ = std::make_unique<SitePanelCore>(wall, dvrView ? *dvrView : *noStatusView_, *ui_->controlView, *presetSheet_,
                                          timers);
  ControlView* control = ui_->controlView;
  // The lambdas read core_ at each signal; it is set just above and lives until the destructor.
  connect(control, &ControlView::PTZButtonPressed, this, [this](int tag) { core_->PTZButtonPressed(tag); });
  connect(control, &ControlView::PTZButtonReleased, this, [this](int tag) { core_->PTZButtonReleased(tag); });
  connect(control, &ControlView::setPresetChosen, this,
          [this](int tag, const QString& label) { core_->handleSetPreset(tag, label); });
  connect(control, &ControlView::moveToPresetChosen, this, [this](int tag) { core_->handleMoveToPreset(tag); });
  // Connected only after core_ exists, since these handlers call the core without checking it.
  registerObserver(wall);
}

void SitePanelController::registerObserver(PanelWallPort& wall) {
  // The signal's frame time is dropped: the lambda takes only the state, which Qt allows.
  connect(&wall, &PanelWallPort::selectedNetworkClientStateChanged, this,
          [this](VideoViewControllerNetworkClientState state) {
            core_->videoViewSelectedNetworkClientStateChanged(state);
          });
  planeConnection_ = connect(&wall.viewSignals(), &VideoViewSignals::selectedPlaneChanged, this,
                             [this] { core_->videoViewSelectedPlaneChanged(); });
}

// Every event still goes on to QWidget; deactivation only adds the core's stop, and only once the
// core exists.
bool SitePanelController::event(QEvent* event) {
  // A button held while the window loses the pointer and the keyboard never sees its
  // release; its camera must not go on moving.
  if (event->type() == QEvent::WindowDeactivate && core_) core_->windowDidResignActive();
  return QWidget::event(event);
}

void SitePanelController::selectPanelView(int tag) {
  // The tag is the button's id, which is the page index; anything outside 0 to the event log page
  // is ignored.
  if (tag < 0 || tag > EventLogPanel) return;
  ui_->tabView->setCurrentIndex(tag);
  emit panelSelected(tag);
}

void SitePanelController::selectPanel(int panel) {
  if (panel < 0 || panel > EventLogPanel) return;
  // The page stack is shown if it was hidden, so the chosen page is visible.
  if (ui_->tabView->isHidden()) ui_->tabView->show();
  ui_->tabView->setCurrentIndex(panel);
  // setChecked does not emit idClicked, so no panelSelected follows; an id with no button is
  // skipped.
  if (QAbstractButton* tab = ui_->panelMatrix->button(panel)) tab->setChecked(true);
}

void SitePanelController::changeAlarmState(int tag, bool on) {
  if (core_) core_->changeAlarmState(tag, on);
}

void SitePanelController::siteChanged(const QUrl& siteID) {
  if (!core_ || !wall_) return;
  for (const std::shared_ptr<SiteInfo>& site : wall_->allSiteInfosForSelectedPlane())
    if (site && objcEqual(site->siteID(), std::optional<QUrl>(siteID))) {
      core_->videoViewSelectedPlaneChanged();
      return;
    }
}

QStackedWidget* SitePanelController::tabView() const { return ui_->tabView; }
QButtonGroup* SitePanelController::panelMatrix() const { return ui_->panelMatrix; }
ControlView* SitePanelController::controlView() const { return ui_->controlView; }
QWidget* SitePanelController::panelSelector() const { return ui_->rightPanelSelector; }
QWidget* SitePanelController::ptzPad() const { return ui_->ptzCustomView; }
QWidget* SitePanelController::dvrView() const { return ui_->dvrView; }
LogView* SitePanelController::logView() const { return ui_->logView; }

}  // namespace zelvo
