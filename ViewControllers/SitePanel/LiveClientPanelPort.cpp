/*
 * Gives the site panel a view of one LiveClient without keeping it alive: client_ is a weak
 * reference, locked afresh in every method. Once the client is released, reads answer as for a
 * lost client (not connected, disconnected, no counts, empty tables), and sends are dropped.
 * identity_ is fixed at construction and stays usable for comparison after expiry.
 */
#include "ViewControllers/SitePanel/LiveClientPanelPort.h"

#include "Network/SyncOptionType.h"
#include "Network/SystemInfoSyncOption.h"

namespace zelvo {

namespace {}

LiveClientPanelPort::LiveClientPanelPort(const std::shared_ptr<LiveClient>& client)
    : client_(client), identity_(static_cast<const NetworkClient*>(client.get())) {}

bool LiveClientPanelPort::isConnected() const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  return client && client->isConnected();
}

bool LiveClientPanelPort::isDisconnected() const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  // A gone client is reported disconnected but not connected, so callers testing either one see it
  // as lost.
  return !client || client->isDisconnected();
}

std::optional<PanelClientPort::ChannelCounts> LiveClientPanelPort::channelCounts() const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  // Each step can come back empty: the client is gone, no peer info has been received, or it has
  // no system-info option; any of these gives no counts.
  if (!client) return std::nullopt;
  const std::shared_ptr<const SyncInfo> info = client->peerInfo();
  if (!info) return std::nullopt;
  const auto option = info->syncOption<SystemInfoSyncOption>(SyncOptionTypeSystemInfo);
  if (!option) return std::nullopt;
  return ChannelCounts{option->videoInCount(), option->alarmCount(), option->sensorCount()};
}

std::vector<CameraInfo> LiveClientPanelPort::cameraInfoArray() const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  // The dereferenced table is copied into the result while the lock keeps the client alive.
  return client ? *client->cameraInfoArray() : std::vector<CameraInfo>();
}

std::vector<AlarmCommand> LiveClientPanelPort::alarmCommandArray() const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  return client ? *client->alarmCommandArray() : std::vector<AlarmCommand>();
}

std::optional<BitMask32> LiveClientPanelPort::eventMaskForEventInfoType(int type) const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  // The client's own optional passes through unchanged; a gone client gives none.
  return client ? client->eventMaskForEventInfoType(type) : std::nullopt;
}

std::vector<std::string> LiveClientPanelPort::PTZPresetLabelsForCamera(int64_t camera) const {
  const std::shared_ptr<LiveClient> client = client_.lock();
  return client ? client->PTZPresetLabelsForCamera(camera) : std::vector<std::string>();
}

void LiveClientPanelPort::sendPTZCommand(int command, int64_t channel, int argument) {
  if (const std::shared_ptr<LiveClient> client = client_.lock()) client->sendPTZCommand(command, channel, argument);
}

void LiveClientPanelPort::sendPTZMovePresetCommandWithCamera(int64_t camera, int64_t presetID) {
  if (const std::shared_ptr<LiveClient> client = client_.lock())
    client->sendPTZMovePresetCommandWithCamera(camera, presetID);
}

void LiveClientPanelPort::sendPTZSavePresetCommandWithCamera(int64_t camera, int64_t presetID,
                                                             const std::string& label) {
  if (const std::shared_ptr<LiveClient> client = client_.lock())
    client->sendPTZSavePresetCommandWithCamera(camera, presetID, label);
}

void LiveClientPanelPort::sendAlarmOutChannel(int64_t channel, bool on) {
  if (const std::shared_ptr<LiveClient> client = client_.lock()) client->sendAlarmOutChannel(channel, on);
}

}  // namespace zelvo
