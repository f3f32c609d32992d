/*
 * Turns the wall's notifications and the panel's PTZ, preset and alarm actions into calls on the
 * status page, the control page and the selected plane's client. Each notification picks which
 * update and clear steps run. The updates read the client's tables and the wall's answers at call
 * time and push them into both pages. A PTZ hold is tracked by heldTag_, the repeat timer,
 * continued_ and target_, and stopContinuedPTZ is the one place that ends it. Preset saves go
 * through the asynchronous sheet, whose callback re-checks the selection, and the core's life
 * through alive_.
 */
#include "ViewControllers/SitePanel/SitePanelCore.h"

#include <array>

#include "Foundation/Log.h"
#include "Network/Live/LiveEnumerations.h"

namespace zelvo {

namespace {

// An absent count reads as 0; a present one is narrowed to the status page's int32 fields.
int32_t count32(const std::optional<qint64>& count) { return count ? static_cast<int32_t>(*count) : 0; }

}  // namespace

SitePanelCore::SitePanelCore(PanelWallPort& wall, DVRInfoViewPort& dvrView, ControlViewPort& controlView,
                             PresetLabelSheetPort& presetLabelWindow, TimerFactory& timers)
    : wall_(wall),
      dvrView_(dvrView),
      controlView_(controlView),
      presetLabelWindow_(presetLabelWindow),
      timers_(timers) {}

SitePanelCore::~SitePanelCore() { *alive_ = false; }

std::optional<int> SitePanelCore::PTZCommandForTag(int64_t tag) {
  // The recorder's motion for each command number is not documented to us; this is the
  // one place to change if a recorder turns out to move otherwise.
  static constexpr std::array<int, PTZButtonCount> commands = {3, 4, 1, 6, 0, 5, 2, 7, 8, 9, 10, 11};
  // Tags outside 0..11 give none; by the table, tag 0 gives 3 and tag 4 gives 0.
  if (tag < 0 || tag >= PTZButtonCount) return std::nullopt;
  return commands[static_cast<size_t>(tag)];
}

QString SitePanelCore::stringByCameraInfo(const std::optional<CameraInfo>& info) {
  if (!info || info->status() < CameraStatusNormal || info->status() > CameraStatusVideoLoss) return QString();
  return QString::fromStdString(info->titleWithDefaultValue());
}

bool SitePanelCore::isPTZCamera(const std::optional<CameraInfo>& info) { return info && info->isPtzAvaliable(); }

std::optional<CameraInfo> SitePanelCore::cameraInfo(const PanelClientPort& client, int64_t camera) const {
  // Takes a copy of the client's table and indexes it by camera; -1 from an unbound plane, or any
  // index past the end, gives none.
  const std::vector<CameraInfo> cameras = client.cameraInfoArray();
  if (camera < 0 || camera >= static_cast<int64_t>(cameras.size())) return std::nullopt;
  return cameras[static_cast<size_t>(camera)];
}

void SitePanelCore::videoViewSelectedNetworkClientStateChanged(VideoViewControllerNetworkClientState state) {
  const std::shared_ptr<PanelClientPort> client = wall_.networkClientForSelectedPlane();
  // With no client for the selected plane, both pages are cleared whatever the state.
  if (!client) {
    clearSiteStatus();
    clearPanelViews();
    return;
  }
  using enum VideoViewControllerNetworkClientState;
  switch (state) {
    case Bound:
      dvrView_.updateCameraInfoArray(client->cameraInfoArray());
      updatePanelViews(*client);
      updateCameraInfo(*client);
      updateAlarmInfo(*client);
      break;
    case Unbound:
      clearSiteStatus();
      clearPanelViews();
      break;
    case WillConnect:
      updatePanelViews(*client);
      break;
    case LoginSucceed:
      updatePanelViews(*client);
      updateAlarmInfo(*client);
      break;
    case Disconnected:
      // Update first, so the site's counts and the control page's title are current. Then clear,
      // so the status page's zeros and the disabled PTZ and alarm buttons win.
      updatePanelViews(*client);
      clearPanelViews();
      break;
    case CameraInfoUpdated:
      dvrView_.updateCameraInfoArray(client->cameraInfoArray());
      updatePanelViews(*client);
      break;
    case AlarmStatusUpdated:
      updateAlarmInfo(*client);
      break;
    case EventReceived:
      updateEventInfo(*client);
      break;
    case PTZPresetLabelsReceived:
      updatePresetLabels(*client);
      break;
    case SystemEventReceived:
    case VideoFrameShown:
    default:  // and codes the wall does not post
      break;
  }
}

void SitePanelCore::videoViewSelectedPlaneChanged() {
  // Whatever was moving belongs to the plane that was selected.
  stopContinuedPTZ();
  const std::shared_ptr<PanelClientPort> client = wall_.networkClientForSelectedPlane();
  if (!client) {
    clearSiteStatus();
    clearPanelViews();
  } else if (client->isDisconnected()) {
    updatePanelViews(*client);
    clearPanelViews();
  } else {
    updatePanelViews(*client);
    updatePresetLabels(*client);
    updateCameraInfo(*client);
    updateEventInfo(*client);
    updateAlarmInfo(*client);
  }
}

void SitePanelCore::windowDidResignActive() { stopContinuedPTZ(); }

void SitePanelCore::updatePanelViews(PanelClientPort& client) {
  const std::optional<PanelClientPort::ChannelCounts> counts = client.channelCounts();
  const std::shared_ptr<SiteInfo> site = wall_.siteInfoForSelectedPlane();
  const int64_t camera = wall_.cameraForSelectedPlane();
  const std::optional<CameraInfo> info = cameraInfo(client, camera);
  // A camera with no record shows its 1-based number, so camera 3 gives "4"; a record whose status
  // is out of range gives an empty title.
  const QString title = info ? stringByCameraInfo(info) : QString::number(camera + 1);
  // The client's counts are written into the shared SiteInfo before the pages read it back; with
  // no counts yet, they become 0.
  if (site) {
    site->setCameraCount(counts ? counts->cameras : 0);
    site->setAlarmCount(counts ? counts->alarms : 0);
    site->setSensorCount(counts ? counts->sensors : 0);
  }
  controlView_.setSelectedCamera(camera);
  controlView_.showSiteStatus(site, title);
  dvrView_.showSiteStatus(site);
  if (site)
    dvrView_.updateCameraCount(count32(site->cameraCount()), count32(site->sensorCount()), count32(site->alarmCount()));
  else
    dvrView_.updateCameraCount(0, 0, 0);
  // Disabling goes through disablePTZ, so a hold on the previous camera is stopped first.
  if (isPTZCamera(info))
    controlView_.enablePTZButton(true);
  else
    disablePTZ();
}

void SitePanelCore::updateCameraInfo(PanelClientPort& client) {
  dvrView_.updateCameraInfoArray(client.cameraInfoArray());
}

void SitePanelCore::updateAlarmInfo(PanelClientPort& client) {
  // Any call here re-enables the alarm button that clearPanelViews turned off.
  dvrView_.enableAlarmButton(true);
  dvrView_.updateAlarmInfo(client.alarmCommandArray());
}

void SitePanelCore::updateEventInfo(PanelClientPort& client) {
  // A type the client has no mask for shows as a default-constructed BitMask32.
  dvrView_.updateMotionMask(client.eventMaskForEventInfoType(EventInfoTypeMotion).value_or(BitMask32()));
  dvrView_.updateSensorMask(client.eventMaskForEventInfoType(EventInfoTypeSensor).value_or(BitMask32()));
}

void SitePanelCore::updatePresetLabels(PanelClientPort& client) {
  const int64_t camera = wall_.cameraForSelectedPlane();
  // A camera without PTZ shows no labels, not those of the camera shown before it.
  if (!isPTZCamera(cameraInfo(client, camera))) {
    controlView_.updatePresetLabelArray({});
    return;
  }
  std::vector<QString> labels;
  for (const std::string& label : client.PTZPresetLabelsForCamera(camera))
    labels.push_back(QString::fromStdString(label));
  controlView_.updatePresetLabelArray(labels);
}

void SitePanelCore::clearSiteStatus() {
  dvrView_.showSiteStatus(nullptr);
  controlView_.showSiteStatus(nullptr, std::nullopt);
}

void SitePanelCore::clearPanelViews() {
  dvrView_.updateCameraCount(0, 0, 0);
  dvrView_.updateCameraInfoArray(std::nullopt);
  dvrView_.enableAlarmButton(false);
  disablePTZ();
}

void SitePanelCore::disablePTZ() {
  // A disabled button never sees its release: end the hold first.
  stopContinuedPTZ();
  controlView_.enablePTZButton(false);
}

void SitePanelCore::PTZButtonPressed(int64_t tag) {
  // A press while another button is held first stops that hold, so only one hold runs at a time.
  stopContinuedPTZ();
  heldTag_ = tag;
  // Nothing is sent on press. The first send happens on the first tick, one PTZRepeatInterval (0.2
  // s) later, and later ticks find continued_ set and send nothing.
  repeat_ = timers_.scheduleRepeating(PTZRepeatInterval, [this, tag] { handlePTZCommand(tag, 0); });
}

void SitePanelCore::PTZButtonReleased(int64_t tag) {
  if (!heldTag_ || *heldTag_ != tag) return;  // the hold was cut short: its stop has gone
  repeat_.reset();
  heldTag_.reset();
  // If released before the first tick, continued_ is still false and this sends one Step; after a
  // longer hold it sends the Stop instead.
  handlePTZCommand(tag, 1);
}

void SitePanelCore::handlePTZCommand(int64_t tag, int state) {
  const std::optional<int> command = PTZCommandForTag(tag);
  if (!command) {
    zelvoLog("PTZ button with tag %lld has no command", static_cast<long long>(tag));
    return;
  }
  if (state == 0) {
    if (continued_) return;
    // Set before the client check, so a hold with no client still counts as started: its release
    // sends no step, and the stop finds no target.
    continued_ = true;
    std::shared_ptr<PanelClientPort> client = wall_.networkClientForSelectedPlane();
    if (!client) return;
    const int64_t camera = controlView_.selectedCamera();
    client->sendPTZCommand(*command, camera, PTZArgumentStart);
    // The client, camera and command are kept so that the stop goes where the start went, even if
    // the selection changes meanwhile.
    target_ = PTZTarget{std::move(client), camera, *command};
    return;
  }
  if (continued_) {
    stopContinuedPTZ();
    return;
  }
  // A short press sends a single Step to whatever client and camera are selected now.
  if (std::shared_ptr<PanelClientPort> client = wall_.networkClientForSelectedPlane())
    client->sendPTZCommand(*command, controlView_.selectedCamera(), PTZArgumentStep);
}

void SitePanelCore::stopContinuedPTZ() {
  // The timer and the held tag are cleared even when no start was sent, so a later release of that
  // button is ignored.
  repeat_.reset();
  heldTag_.reset();
  if (!continued_) return;
  continued_ = false;
  std::optional<PTZTarget> target = std::move(target_);
  // A moved-from optional stays engaged with a null client; resetting it keeps a later stop from
  // finding that empty target. A client whose connection is gone gets no stop.
  target_.reset();
  if (target && !target->client->isGone())
    target->client->sendPTZCommand(target->command, target->camera, PTZArgumentStop);
}

void SitePanelCore::handleSetPreset(int64_t tag, const QString& currentLabel) {
  // The sheet runs while the wall goes on: what it saves is for the client and camera
  // shown when it opened, and only while the selected plane still shows them.
  std::shared_ptr<PanelClientPort> client = wall_.networkClientForSelectedPlane();
  const int64_t camera = controlView_.selectedCamera();
  // The callback holds only a weak reference to alive_, which expires when the core is destroyed.
  std::weak_ptr<bool> alive = alive_;
  presetLabelWindow_.openPresetLabelSheet(
      static_cast<int>(tag + 1), currentLabel, [this, alive, client, camera, tag](std::optional<QString> confirmed) {
        if (alive.expired() || !confirmed) return;
        const std::shared_ptr<PanelClientPort> current = wall_.networkClientForSelectedPlane();
        // Still shown means the same connection by identity, not gone, and the same camera in both
        // the wall and the control page.
        const bool stillShown = client && !client->isGone() && current && current->identity() == client->identity() &&
                                wall_.cameraForSelectedPlane() == camera && controlView_.selectedCamera() == camera;
        if (!stillShown) {
          zelvoLog("Preset %lld of camera %lld not saved: the selected plane no longer shows that camera",
                   static_cast<long long>(tag) + 1, static_cast<long long>(camera) + 1);
          return;
        }
        controlView_.updatePresetLabel(*confirmed, tag);
        client->sendPTZSavePresetCommandWithCamera(camera, tag, confirmed->toStdString());
      });
}

void SitePanelCore::handleMoveToPreset(int64_t tag) {
  if (std::shared_ptr<PanelClientPort> client = wall_.networkClientForSelectedPlane())
    client->sendPTZMovePresetCommandWithCamera(controlView_.selectedCamera(), tag);
}

void SitePanelCore::changeAlarmState(int64_t tag, bool on) {
  zelvoLog("Alarm ID %lld, State %s", static_cast<long long>(tag), on ? "YES" : "NO");
  // The toggle is sent to the client selected now; with no client, it is only logged.
  if (std::shared_ptr<PanelClientPort> client = wall_.networkClientForSelectedPlane())
    client->sendAlarmOutChannel(tag, on);
}

}  // namespace zelvo
