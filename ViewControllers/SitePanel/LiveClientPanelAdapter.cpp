/*
 * Adapts one LiveClient to the site panel's port, holding it only weakly so the panel never
 * prolongs its life. Each method locks client_ for the length of the call: reads fall back to not
 * connected, no counts or empty tables once the client is released, and commands are dropped.
 * identity_ is taken once, so notifications can still be matched after the client has gone.
 */
#include "ViewControllers/SitePanel/LiveClientPanelAdapter.h"

#include "Network/SyncOptionType.h"
#include "Network/SystemInfoSyncOption.h"

namespace zelvo {

namespace {}

// identity_ stores the address as a NetworkClient, the type a notification's object is read as;
// the upcast can shift the pointer when that base is not the first one.
LiveClientPanelAdapter::LiveClientPanelAdapter(const std::shared_ptr<LiveClient>& client)
    : client_(client), identity_(static_cast<const NetworkClient*>(client.get())) {}

bool LiveClientPanelAdapter::isConnected() const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  return client && client->isConnected();
}

bool LiveClientPanelAdapter::isDisconnected() const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  // A released client reads as disconnected, the counterpart of isConnected's false.
  return !client || client->isDisconnected();
}

std::optional<PanelClientPort::ChannelCounts> LiveClientPanelAdapter::channelCounts() const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  // There are no counts when the client has gone, has no peer info yet, or its peer info lacks the
  // system-info option.
  if (!client) return std::nullopt;
  const std::shared_ptr<const SyncInfo> info = client->peerInfo();
  if (!info) return std::nullopt;
  const auto option = info->syncOption<SystemInfoSyncOption>(SyncOptionTypeSystemInfo);
  if (!option) return std::nullopt;
  return ChannelCounts{option->videoInCount(), option->alarmCount(), option->sensorCount()};
}

std::vector<CameraInfo> LiveClientPanelAdapter::cameraInfoArray() const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  // The table is copied out while the lock holds the client; a released client reads as an empty
  // table.
  return client ? *client->cameraInfoArray() : std::vector<CameraInfo>();
}

std::vector<AlarmCommand> LiveClientPanelAdapter::alarmCommandArray() const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  return client ? *client->alarmCommandArray() : std::vector<AlarmCommand>();
}

std::optional<BitMask32> LiveClientPanelAdapter::eventMaskForEventInfoType(int type) const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  return client ? client->eventMaskForEventInfoType(type) : std::nullopt;
}

std::vector<std::string> LiveClientPanelAdapter::PTZPresetLabelsForCamera(int64_t camera) const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  return client ? client->PTZPresetLabelsForCamera(camera) : std::vector<std::string>();
}

void LiveClientPanelAdapter::sendPTZCommand(int command, int64_t channel, int argument) {
  // Without a live client the command is dropped without notice.
  if (const std::shared_ptr<LiveClient> client = client_.lock()) client->sendPTZCommand(command, channel, argument);
}

void LiveClientPanelAdapter::sendPTZMovePresetCommandWithCamera(int64_t camera, int64_t presetID) {
  if (const std::shared_ptr<LiveClient> client = client_.lock())
    client->sendPTZMovePresetCommandWithCamera(camera, presetID);
}

void LiveClientPanelAdapter::sendPTZSavePresetCommandWithCamera(int64_t camera, int64_t presetID,
                                                                const std::string& label) {
  if (const std::shared_ptr<LiveClient> client = client_.lock())
    client->sendPTZSavePresetCommandWithCamera(camera, presetID, label);
}

void LiveClientPanelAdapter::sendAlarmOutChannel(int64_t channel, bool on) {
  if (const std::shared_ptr<LiveClient> client = client_.lock()) client->sendAlarmOutChannel(channel, on);
}

}  // namespace zelvo
