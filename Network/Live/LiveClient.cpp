/*
 * Handles the live-view side of a recorder connection: analyzePacket bounds each received packet
 * to its payload, feeds the silence watch and dispatches by message type to handlers for media,
 * camera, event, alarm-output, PTZ-label and HTTP-streaming messages. Parsed state lives in
 * immutable tables behind shared pointers; a handler copies the current table, changes the copy
 * and swaps it in under tablesMutex_, so a getter returns a snapshot that later updates never
 * alter. Each change goes to the delegate when there is one and is posted as a notification whose
 * options tell the queue how to merge it and how many bytes it holds. loginSucceed resets the
 * per-login tables and starts the silence checks, which cleanup stops by bumping the connection
 * counter. The send methods build fixed-layout requests and drop them when no packet could be
 * made.
 */
#include "Network/Live/LiveClient.h"

#include <QTimer>
#include <cinttypes>

#include "Foundation/Assert.h"
#include "Foundation/Log.h"
#include "Foundation/Utf8.h"
#include "Network/HTTPStreamingSyncOption.h"
#include "Network/Live/CameraInfoList.h"
#include "Network/Live/LiveEnumerations.h"
#include "Network/MediaFrame.h"
#include "Network/MessageType.h"
#include "Network/MobileStreamingSyncOption.h"
#include "Network/SyncOptionType.h"
#include "Network/SystemInfoSyncOption.h"

namespace zelvo {

namespace {

// The keys of the tables' notifications in the client's queue: a newer one takes the
// place of one still queued.
const std::string WholeCameraTableKey = "whole camera table";
const std::string WholeAlarmListKey = "whole alarm list";
// The slots in which the queue keeps the newest table for every notification that
// carries it.
const std::string CameraTableSlot = "camera table";
const std::string AlarmListSlot = "alarm list";

// What a queued notification holds, for the queue's byte bound: the rows and the text
// they own.
size_t heldBytes(const std::string& text) { return text.capacity(); }

// Capacity, not size, is counted, because reserved slots are held too: a vector of capacity 4 with
// two cameras whose titles have capacity 15 counts 4 * sizeof(CameraInfo) + 30 bytes.
size_t heldBytes(const std::vector<CameraInfo>& cameras) {
  size_t bytes = cameras.capacity() * sizeof(CameraInfo);
  for (const CameraInfo& camera : cameras) bytes += heldBytes(camera.title());
  return bytes;
}

size_t heldBytes(const std::vector<AlarmCommand>& alarms) {
  size_t bytes = alarms.capacity() * sizeof(AlarmCommand);
  for (const AlarmCommand& alarm : alarms) bytes += heldBytes(alarm.title());
  return bytes;
}

size_t heldBytes(const std::vector<std::string>& labels) {
  size_t bytes = labels.capacity() * sizeof(std::string);
  for (const std::string& label : labels) bytes += heldBytes(label);
  return bytes;
}

// Pairs a camera table with its queue slot and notification key, and counts its bytes once, for
// the slot rather than for each notification that refers to it.
NotificationQueue::Options::Shared sharedTable(const CameraInfoArray& table) {
  return {CameraTableSlot, LiveCameraInfoArrayKey, table, heldBytes(*table)};
}

NotificationQueue::Options::Shared sharedTable(const AlarmCommandArray& table) {
  return {AlarmListSlot, LiveAlarmCommandArrayKey, table, heldBytes(*table)};
}

// PTZ messages by their first byte.
constexpr uint8_t PTZFormCommand = 1;
constexpr uint8_t PTZFormPreset = 3;
constexpr uint8_t PTZFormLabels = 4;
// Third byte of a PTZFormPreset request, after the form and the camera.
constexpr uint8_t PresetActionSave = 1;
constexpr uint8_t PresetActionGoTo = 2;

// Alarm messages by their first byte.
constexpr int AlarmFormOne = 1;
constexpr int AlarmFormList = 2;
// Width of the zero-filled title field that ends an alarm-output request.
constexpr int64_t AlarmCommandTitleBytes = 32;

// Gives the property name used with valueForKey and setValueForKey; nullptr for CameraInfoTypeAll
// and any other type, which handleCameraInfoUpdate logs and drops before reading a value.
const char* propertyByCameraInfoType(int type) {
  switch (type) {
    case CameraInfoTypeTitle:
      return "title";
    case CameraInfoTypeStatus:
      return "status";
    case CameraInfoTypeCovertLevel:
      return "covertLevel";
    case CameraInfoTypePtzAvailability:
      return "ptzAvailability";
    case CameraInfoTypeAudioAvailability:
      return "audioAvailability";
    case CameraInfoTypeColor:
      return "color";
    default:
      return nullptr;
  }
}

// Reads the value in the wire form of its type; callers pass only the types
// propertyByCameraInfoType names, and the assertion guards the default branch. The colour's length
// is checked first, so a short packet throws before any of its four signed bytes are popped.
CameraInfoValue valueFromPacket(Packet& packet, int type) {
  switch (type) {
    case CameraInfoTypeTitle:
      return packet.popStringFixedSize(CameraInfo::TitleFieldSize);
    case CameraInfoTypeStatus:
      return enumeratedByte(packet.popUint8(), CameraStatusVideoLoss);
    case CameraInfoTypeCovertLevel:
      return enumeratedByte(packet.popUint8(), CameraCovertLevelHidden);
    case CameraInfoTypePtzAvailability:
    case CameraInfoTypeAudioAvailability:
      return packet.popBool();
    default: {
      ZELVO_ASSERT(type == CameraInfoTypeColor);
      if (packet.remaining() < 4) throw ReadError("camera colour shorter than 4 bytes");
      CameraColor color;
      color.brightness = packet.popInt8();
      color.contrast = packet.popInt8();
      color.hue = packet.popInt8();
      color.saturation = packet.popInt8();
      return color;
    }
  }
}

}  // namespace

// The client must be owned by a shared_ptr because scheduleSilenceCheck takes weak_from_this.
std::shared_ptr<LiveClient> LiveClient::create(std::shared_ptr<NetworkThread> thread) {
  return std::make_shared<LiveClient>(std::move(thread));
}

// Every table starts as an empty, non-null table, so getters and handlers dereference them without
// null checks; systemEventInfo_ stays null until the first system event.
LiveClient::LiveClient(std::shared_ptr<NetworkThread> thread)
    : NetworkClient(std::move(thread)),
      cameraInfoArray_(std::make_shared<const std::vector<CameraInfo>>()),
      alarmCommandArray_(std::make_shared<const std::vector<AlarmCommand>>()),
      PTZPresetLabels_(std::make_shared<const std::vector<std::vector<std::string>>>()),
      eventMasks_(std::make_shared<const std::map<int, BitMask32>>()) {}

// Tables

CameraInfoArray LiveClient::cameraInfoArray() const {
  // The lock guards only the copy of the pointer; the table behind it is const and may be read
  // without it.
  std::lock_guard lock(tablesMutex_);
  return cameraInfoArray_;
}

AlarmCommandArray LiveClient::alarmCommandArray() const {
  std::lock_guard lock(tablesMutex_);
  return alarmCommandArray_;
}

PresetLabelTable LiveClient::PTZPresetLabels() const {
  std::lock_guard lock(tablesMutex_);
  return PTZPresetLabels_;
}

EventMaskMap LiveClient::eventMasks() const {
  std::lock_guard lock(tablesMutex_);
  return eventMasks_;
}

std::shared_ptr<const SystemEventInfo> LiveClient::systemEventInfo() const {
  std::lock_guard lock(tablesMutex_);
  return systemEventInfo_;
}

// Both negative and too-large indexes give an empty list, as does every camera before a login
// fills the table.
std::vector<std::string> LiveClient::PTZPresetLabelsForCamera(int64_t camera) const {
  PresetLabelTable table = PTZPresetLabels();
  if (camera < 0 || camera >= static_cast<int64_t>(table->size())) return {};
  return (*table)[static_cast<size_t>(camera)];
}

// Empty until an event of this type arrives, and again after each login, which clears the map.
std::optional<BitMask32> LiveClient::eventMaskForEventInfoType(int type) const {
  EventMaskMap masks = eventMasks();
  auto it = masks->find(type);
  if (it == masks->end()) return std::nullopt;
  return it->second;
}

// Capabilities

bool LiveClient::isSupportingHTTPStreaming() const {
  auto info = peerInfo();
  return info && info->syncOptionByType(SyncOptionTypeHTTPStreaming);
}

bool LiveClient::isSupporting3GHTTPStreaming() const {
  auto info = peerInfo();
  if (!info) return false;
  // The 3G form needs an HTTP-streaming option of version 2 or more.
  auto option = info->syncOption<HTTPStreamingSyncOption>(SyncOptionTypeHTTPStreaming);
  return option && option->version() > 1;
}

bool LiveClient::isSupportingMobileStreaming() const {
  auto info = peerInfo();
  return info && info->syncOptionByType(SyncOptionTypeMobileStreaming);
}

bool LiveClient::hasPTZPermission() const {
  auto response = loginResponse();
  return response && response->hasPermission(PermissionPTZControl);
}

// Null when no delegate is set or it is not a LiveClientDelegate; every caller then skips the
// delegate.
LiveClientDelegate* LiveClient::liveDelegate() const { return dynamic_cast<LiveClientDelegate*>(delegate()); }

// Hooks

void LiveClient::setSilenceClock(SilenceClock clock) { silenceClock_ = std::move(clock); }

void LiveClient::setSilenceCheckInterval(std::chrono::milliseconds interval) {
  // The interval is a timer delay repeated after each check, so zero or less would spin.
  ZELVO_PRECONDITION(interval.count() > 0);
  silenceCheckInterval_ = interval;
}

SilenceWatch::TimePoint LiveClient::silenceNow() const {
  // A clock set through setSilenceClock takes the place of the steady clock.
  return silenceClock_ ? silenceClock_() : SilenceWatch::Clock::now();
}

// The check captures the connection number and a weak pointer: a client destroyed meanwhile is
// skipped, and a stale number makes checkSilence return. The static cast holds because the weak
// pointer came from this LiveClient.
void LiveClient::scheduleSilenceCheck() {
  const uint64_t connection = silenceConnection_;
  std::weak_ptr<NetworkClient> weak = weak_from_this();
  QTimer::singleShot(silenceCheckInterval_, thread()->context(), [weak, connection] {
    if (auto self = std::static_pointer_cast<LiveClient>(weak.lock())) self->checkSilence(connection);
  });
}

// A stale or disconnected check returns without rescheduling, which ends the chain; otherwise the
// check reschedules itself until the watch expires, then logs the silence and the allowed limit in
// whole seconds and disconnects with a receive timeout.
void LiveClient::checkSilence(uint64_t connection) {
  if (connection != silenceConnection_ || !isConnected()) return;
  const SilenceWatch::TimePoint now = silenceNow();
  if (!silenceWatch_.hasExpired(now)) {
    scheduleSilenceCheck();
    return;
  }
  // A recorder that hangs with its connection up would leave the wall frozen on
  // its last pictures, looking live.
  const auto silent = std::chrono::duration_cast<std::chrono::seconds>(silenceWatch_.silence(now)).count();
  const auto allowed = std::chrono::duration_cast<std::chrono::seconds>(*silenceWatch_.limit()).count();
  zelvoLog("Nothing from the recorder for %lld s (its keep-alives allow %lld s): disconnecting",
           static_cast<long long>(silent), static_cast<long long>(allowed));
  disconnectedByError({NetworkClientErrorReceiveTimedOut,
                       "Timed out: nothing received from the recorder for " + std::to_string(silent) + " s"});
}

// Checks already scheduled carry the old number and find nothing to do.
bool LiveClient::cleanup() {
  ++silenceConnection_;  // a check still scheduled finds nothing to do
  return NetworkClient::cleanup();
}

// The watch is reset and the number bumped before the first check is scheduled, so that check
// carries the new number and measures from now.
void LiveClient::loginSucceed() {
  silenceWatch_.reset(silenceNow());
  ++silenceConnection_;
  scheduleSilenceCheck();
  int videoInCount = 0;
  if (auto info = peerInfo())
    if (auto system = info->syncOption<SystemInfoSyncOption>(SyncOptionTypeSystemInfo))
      videoInCount = system->videoInCount();
  // One row of PresetsPerCamera blank labels per video input; with no system-info option the table
  // has no rows and every label message is dropped.
  auto labels = std::make_shared<const std::vector<std::vector<std::string>>>(
      static_cast<size_t>(videoInCount), std::vector<std::string>(PresetsPerCamera));
  auto masks = std::make_shared<const std::map<int, BitMask32>>();
  // Both tables are built outside the lock, which is held only for the swap.
  std::lock_guard lock(tablesMutex_);
  PTZPresetLabels_ = std::move(labels);
  eventMasks_ = std::move(masks);
}

void LiveClient::analyzePacket(const std::shared_ptr<Packet>& packet) {
  // Every packet counts as a sign of life; the flag marks keep-alive messages.
  silenceWatch_.packetReceived(silenceNow(), packet->messageType() == MessageTypeAlive);
  // Reads end where the payload ends, whatever capacity the receive packet has.
  int64_t end = Packet::HeaderSize + packet->payloadSize();
  // The limit is only ever lowered, never raised past the buffer's own.
  if (end < packet->limit()) packet->resetWithLimit(end);
  packet->seekToPayload();
  switch (packet->messageType()) {
    case MessageTypeLiveMediaFrame:
      handleMediaFrameMessage(packet);
      break;
    case MessageTypeCameraInfo:
      handleCameraInfoMessage(*packet);
      break;
    case MessageTypePTZ:
      handlePTZCommandMessage(*packet);
      break;
    case MessageTypeEventInfo:
      handleEventInfoMessage(*packet);
      break;
    case MessageTypeAlarmCommand:
      handleAlarmCommandMessage(*packet);
      break;
    case MessageTypeHTTPStreamingReady:
      handleHTTPStreamingReadyMessage(*packet);
      break;
    case MessageTypeHTTPStreamingFailed:
      handleHTTPStreamingFailMessage(*packet);
      break;
    case MessageTypeLiveError:
      handleLiveErrorMessage(*packet);
      break;
    default:
      NetworkClient::analyzePacket(packet);
      break;
  }
}

// Media

void LiveClient::handleMediaFrameMessage(const std::shared_ptr<Packet>& packet) {
  // Cleared by sending an empty video mask, so frames arriving afterwards are dropped without
  // being parsed.
  if (!receiveMedia_.load()) return;
  auto frame = std::make_shared<MediaFrame>();
  packet->popObject(*frame);
  if (frame->type() == MediaFrameTypeVideo)
    handleVideoFrameMessage(frame);
  else if (frame->type() == MediaFrameTypeAudio)
    handleAudioFrameMessage(frame);
}

void LiveClient::handleVideoFrameMessage(const std::shared_ptr<const MediaFrame>& frame) { deliverMediaFrame(frame); }

void LiveClient::handleAudioFrameMessage(const std::shared_ptr<const MediaFrame>& frame) { deliverMediaFrame(frame); }

// The precondition compares against the thread that deliverMediaFrame records during a call.
void LiveClient::setMediaFrameHandler(MediaFrameHandler handler) {
  // From inside the handler this would wait for itself.
  ZELVO_PRECONDITION(mediaFrameHandlerThread_.load() != std::this_thread::get_id());
  {
    std::lock_guard lock(mediaFrameHandlerMutex_);
    // Swap leaves the old handler in the parameter, which is destroyed on return, after the lock
    // is released.
    mediaFrameHandler_.swap(handler);
  }
  // The earlier handler (and whatever it holds) goes after the lock.
}

// The handler runs under the lock, so setMediaFrameHandler from another thread waits until the
// current call returns; the recorded thread id lets it catch a call from inside.
void LiveClient::deliverMediaFrame(const std::shared_ptr<const MediaFrame>& frame) {
  {
    std::lock_guard lock(mediaFrameHandlerMutex_);
    if (mediaFrameHandler_) {
      mediaFrameHandlerThread_.store(std::this_thread::get_id());
      mediaFrameHandler_(frame);
      mediaFrameHandlerThread_.store(std::thread::id());
      return;
    }
  }
  // The frame holds its block (its packet, or a copy of its own bytes) while it waits.
  NotificationQueue::Options options;
  // With no handler, the frame is queued as a notification, counted by its buffer's capacity.
  if (frame->buffer()) options.bytes = static_cast<size_t>(frame->buffer()->capacity());
  postNotificationName(LiveMediaFrameReceivedNotification, {{LiveMediaFrameKey, frame}}, std::move(options));
}

// Camera information

void LiveClient::handleCameraInfoMessage(Packet& packet) {
  // Any type other than CameraInfoTypeAll is a single change; the whole-table form replaces the
  // table outright.
  int type = enumeratedByte(packet.popUint8(), CameraInfoTypeColor);
  if (type != CameraInfoTypeAll) {
    handleCameraInfoUpdate(packet, type);
    return;
  }
  std::vector<CameraInfo> cameras = CameraInfoList(packet).convertAsMutableArray();
  bool granted = hasPTZPermission();
  // A camera shows PTZ only when the recorder offers it and the user has the PTZ permission.
  for (CameraInfo& camera : cameras) camera.setPtzAvailability(camera.ptzAvailability() && granted);
  auto table = std::make_shared<const std::vector<CameraInfo>>(std::move(cameras));
  {
    std::lock_guard lock(tablesMutex_);
    // Stored before the delegate is told, so a getter called from the delegate already returns
    // this table.
    cameraInfoArray_ = table;
  }
  if (auto* d = liveDelegate()) d->receivedCameraInfoArray(*table);
  NotificationQueue::Options options;
  // Only the newest whole table waits in the queue.
  options.replacesQueued = WholeCameraTableKey;
  options.shared = sharedTable(table);
  postNotificationName(LiveCameraInfoUpdatedNotification, {}, std::move(options));
}

void LiveClient::handleCameraInfoUpdate(Packet& packet, int type) {
  const char* property = propertyByCameraInfoType(type);
  if (!property) {
    zelvoLog("Unknown camera info type: %d", type);
    return;
  }
  // The camera number is one byte, so it ranges over 0 to 255; the value is read before the range
  // check so the packet is consumed either way.
  int64_t number = packet.popUint8();
  CameraInfoValue value = valueFromPacket(packet, type);
  // cameraInfoValueByPermission: PTZ only for a user allowed to drive it.
  if (type == CameraInfoTypePtzAvailability) value = std::get<bool>(value) && hasPTZPermission();

  CameraInfoArray current = cameraInfoArray();
  // Drops the change when the table is shorter, for example before the first whole table arrives.
  if (number >= static_cast<int64_t>(current->size())) {
    zelvoLog("Camera info update of type %d for camera %" PRId64 " outside the table of %zu cameras dropped", type,
             number, current->size());
    return;
  }
  const CameraInfo& camera = (*current)[static_cast<size_t>(number)];
  // An unchanged value posts nothing.
  if (camera.valueForKey(property) == value) return;

  auto updated = std::make_shared<std::vector<CameraInfo>>(*current);
  (*updated)[static_cast<size_t>(number)].setValueForKey(property, value);
  CameraInfoArray table = std::move(updated);
  {
    std::lock_guard lock(tablesMutex_);
    cameraInfoArray_ = table;
  }
  // The change's own values travel in order; the table it carries is the newest one,
  // queued once however many changes wait for the main thread.
  NotificationQueue::Options options;
  options.wholeAtBound = Notification{};
  options.wholeKey = WholeCameraTableKey;
  options.shared = sharedTable(table);
  // Only a title owns extra bytes beyond those the shared table already counts.
  if (const auto* title = std::get_if<std::string>(&value)) options.bytes = heldBytes(*title);
  postNotificationName(
      LiveCameraInfoUpdatedNotification,
      {{LiveDeviceIDKey, number}, {LiveCameraInfoUpdatedTypeKey, type}, {LiveCameraInfoUpdatedValueKey, value}},
      std::move(options));
}

// Events

void LiveClient::handleEventInfoMessage(Packet& packet) {
  // Motion, sensor and text-in share the EventInfo layout; system events have their own.
  int type = enumeratedByte(packet.popUint8(), EventInfoTypeSystem);
  switch (type) {
    case EventInfoTypeMotion:
    case EventInfoTypeSensor:
    case EventInfoTypeTextIn:
      handleEventInfo(EventInfo(packet, type));
      break;
    case EventInfoTypeSystem:
      handleSystemEventInfo(SystemEventInfo(packet));
      break;
    case EventInfoTypeAll: {
      // Four sections, each behind its type byte. The whole message is checked
      // before any of it is used: a broken one yields no notification at all.
      constexpr int64_t sectionBytes = 1 + EventInfo::Size;
      // Each of the first three sections is one type byte plus EventInfo::Size, that is 9 bytes,
      // so the message needs 27 + 1 + SystemEventInfo::Size bytes.
      if (packet.remaining() < 3 * sectionBytes + 1 + SystemEventInfo::Size)
        throw ReadError("all-events message shorter than its four sections");
      struct Section {
        int type;
        const char* expectation;
      };
      static constexpr Section sections[4] = {{EventInfoTypeMotion, "subType == EventInfoTypeMotion"},
                                              {EventInfoTypeSensor, "subType == EventInfoTypeSensor"},
                                              {EventInfoTypeTextIn, "subType == EventInfoTypeTextIn"},
                                              {EventInfoTypeSystem, "subType == EventInfoTypeSystem"}};
      for (int i = 0; i < 4; ++i) {
        // Type bytes are read at fixed offsets from the cursor, 0, 9, 18 and 27, and the cursor
        // stays at the first one for the parse below.
        int subType = packet.popUint8At(packet.position() + i * sectionBytes);
        if (subType != sections[i].type) {
          zelvoLog("Broken all-events message dropped: expected %s, found %d", sections[i].expectation, subType);
          return;
        }
      }
      // All four sections are parsed before any is handled, so a ReadError leaves the masks and
      // system info untouched.
      std::vector<EventInfo> infos;
      for (int i = 0; i < 3; ++i) {
        packet.skip(1);
        infos.emplace_back(packet, sections[i].type);
      }
      packet.skip(1);
      SystemEventInfo system(packet);
      for (const EventInfo& info : infos) handleEventInfo(info);
      handleSystemEventInfo(system);
      break;
    }
    default:
      zelvoLog("Unknown event info type: %d", type);
      break;
  }
}

// Copy-on-write of the mask map, keyed by event type; the newest mask of a type replaces the older
// one.
void LiveClient::handleEventInfo(const EventInfo& info) {
  {
    std::lock_guard lock(tablesMutex_);
    auto masks = std::make_shared<std::map<int, BitMask32>>(*eventMasks_);
    (*masks)[info.type()] = BitMask32(info.mask());
    eventMasks_ = std::move(masks);
  }
  if (auto* d = liveDelegate()) d->eventReceived(info, info.type());
  NotificationQueue::Options options;
  // Each event is queued on its own with a copy of the info, so none is merged away.
  options.bytes = sizeof(EventInfo);
  postNotificationName(LiveEventReceivedNotification, {{LiveEventInfoKey, std::make_shared<const EventInfo>(info)}},
                       std::move(options));
}

void LiveClient::handleSystemEventInfo(const SystemEventInfo& info) {
  auto shared = std::make_shared<const SystemEventInfo>(info);
  {
    std::lock_guard lock(tablesMutex_);
    // Readers of systemEventInfo() keep the earlier info alive while they hold it.
    systemEventInfo_ = shared;
  }
  if (auto* d = liveDelegate()) d->systemEventReceived(info);
  NotificationQueue::Options options;
  options.bytes = sizeof(SystemEventInfo);
  postNotificationName(LiveSystemEventReceivedNotification, {{LiveSystemEventInfoKey, shared}}, std::move(options));
}

// Alarm outputs

void LiveClient::handleAlarmCommandMessage(Packet& packet) {
  // Form 2 is a whole list; form 1 a single output; other forms are ignored.
  int form = enumeratedByte(packet.popUint8(), AlarmFormList);
  if (form == AlarmFormList) {
    int64_t count = packet.popUint8();
    // Each entry is one skipped byte plus AlarmCommand::Size bytes: three entries need 3 * (1 +
    // Size) bytes, checked before any entry is read.
    if (packet.remaining() < count * (1 + AlarmCommand::Size))
      throw ReadError("alarm output list shorter than its count");
    std::vector<AlarmCommand> alarms;
    alarms.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
      packet.skip(1);
      alarms.emplace_back(packet);
    }
    // The delegate is told before the table is swapped in, so alarmCommandArray() there still
    // returns the previous list.
    if (auto* d = liveDelegate()) d->receivedAlarmCommandArray(alarms);
    auto table = std::make_shared<const std::vector<AlarmCommand>>(std::move(alarms));
    {
      std::lock_guard lock(tablesMutex_);
      alarmCommandArray_ = table;
    }
    NotificationQueue::Options options;
    options.replacesQueued = WholeAlarmListKey;
    options.shared = sharedTable(table);
    postNotificationName(LiveAlarmStatusUpdatedNotification, {}, std::move(options));
  } else if (form == AlarmFormOne) {
    AlarmCommand command(packet);
    int64_t channel = command.channel();
    AlarmCommandArray current = alarmCommandArray();
    // The list is indexed by channel; an output past its end is dropped.
    if (channel >= static_cast<int64_t>(current->size())) {
      zelvoLog("Alarm output %" PRId64 " outside the list of %zu outputs dropped", channel, current->size());
      return;
    }
    // A mismatching entry is logged but replaced anyway.
    if ((*current)[static_cast<size_t>(channel)].channel() != channel)
      zelvoLog("Alarm output %" PRId64 " replaces the list entry of output %" PRId64, channel,
               (*current)[static_cast<size_t>(channel)].channel());
    if (auto* d = liveDelegate()) d->channel(channel, command);
    auto updated = std::make_shared<std::vector<AlarmCommand>>(*current);
    (*updated)[static_cast<size_t>(channel)] = command;
    AlarmCommandArray table = std::move(updated);
    {
      std::lock_guard lock(tablesMutex_);
      alarmCommandArray_ = table;
    }
    NotificationQueue::Options options;
    options.wholeAtBound = Notification{};
    options.wholeKey = WholeAlarmListKey;
    options.shared = sharedTable(table);
    postNotificationName(LiveAlarmStatusUpdatedNotification, {{LiveDeviceIDKey, channel}}, std::move(options));
  }
}

// PTZ preset labels

void LiveClient::handlePTZCommandMessage(Packet& packet) {
  // Only the labels form is handled; command and preset forms from the recorder are ignored.
  if (packet.popUint8() != PTZFormLabels) return;
  int64_t camera = packet.popUint8();
  int64_t count = packet.popUint8();
  // Every label has PresetLabelSize bytes on the wire.
  if (packet.remaining() < count * PresetLabelSize) throw ReadError("preset labels shorter than their count");
  std::vector<std::string> labels;
  labels.reserve(static_cast<size_t>(count));
  for (int64_t i = 0; i < count; ++i) labels.push_back(packet.popStringFixedSize(PresetLabelSize));
  {
    std::lock_guard lock(tablesMutex_);
    // Checked under the lock because the table may be swapped by a new login.
    if (camera >= static_cast<int64_t>(PTZPresetLabels_->size())) {
      zelvoLog("Preset labels for camera %" PRId64 " outside the table of %zu cameras dropped", camera,
               PTZPresetLabels_->size());
      return;
    }
    auto table = std::make_shared<std::vector<std::vector<std::string>>>(*PTZPresetLabels_);
    (*table)[static_cast<size_t>(camera)] = labels;
    PTZPresetLabels_ = std::move(table);
  }
  // Newer labels of a camera take the place of its older ones still queued.
  NotificationQueue::Options options;
  options.replacesQueued = "preset labels " + std::to_string(camera);
  // Counted before the labels are moved into the notification.
  options.bytes = heldBytes(labels);
  postNotificationName(LivePTZPresetLabelsReceivedNotification,
                       {{LiveDeviceIDKey, camera}, {LivePTZPresetLabelsKey, std::move(labels)}}, std::move(options));
}

// HTTP streaming

void LiveClient::handleHTTPStreamingReadyMessage(Packet& packet) {
  // Camera and port arrive as 32-bit integers; a missing playlist string becomes empty.
  int64_t camera = packet.popInt32();
  int64_t port = packet.popInt32();
  std::string playlist = packet.popString().value_or(std::string());
  if (auto* d = liveDelegate()) d->camera(camera, port, playlist);
}

void LiveClient::handleHTTPStreamingFailMessage(Packet&) {
  if (auto* d = liveDelegate()) d->streamingFailed();
}

// Senders

void LiveClient::send(std::shared_ptr<Packet> packet) {
  // Packet creation may fail; the senders skip their pushes then and the request is dropped here.
  if (!packet) {
    zelvoLog("No memory for a live request; not sent");
    return;
  }
  // Packed before sending, after the payload is complete.
  packet->pack();
  sendPacket(std::move(packet));
}

void LiveClient::sendVideoChannelMask(BitMask32 mask) { sendVideoChannelMask(mask, false, false); }

void LiveClient::sendVideoChannelMask(BitMask32 mask, bool mobile, bool keyOnly) {
  // Set before sending, so an empty mask stops media parsing at once rather than when the recorder
  // answers.
  receiveMedia_.store(!mask.isEmpty());
  auto packet = Packet::createWithMessageType(MessageTypeVideoChannelMask);
  if (packet) {
    // Eight bytes: the 32-bit mask, the mobile and key-only flags, two zero bytes.
    packet->pushInt32(static_cast<int32_t>(mask.asUint32()));
    packet->pushBool(mobile);
    packet->pushBool(keyOnly);
    packet->pushInt16(0);
  }
  send(std::move(packet));
}

void LiveClient::clearVideoChannelMask() { sendVideoChannelMask(BitMask32(), false, false); }

void LiveClient::sendAudioChannelMask(BitMask32 mask) { sendAudioChannelMask(mask, false); }

void LiveClient::sendAudioChannelMask(BitMask32 mask, bool mobile) {
  auto packet = Packet::createWithMessageType(MessageTypeAudioChannelMask);
  if (packet) {
    // Eight bytes: the 32-bit mask, the mobile flag, three zero bytes.
    packet->pushInt32(static_cast<int32_t>(mask.asUint32()));
    packet->pushBool(mobile);
    packet->pushInt8(0);
    packet->pushInt16(0);
  }
  send(std::move(packet));
}

void LiveClient::clearAudioChannelMask() { sendAudioChannelMask(BitMask32(), false); }

void LiveClient::sendPTZCommand(int command, int64_t channel, int argument) {
  sendPTZCommand(command, channel, argument, 0);
}

// Five bytes; each value keeps only its low 8 bits, so channel 257 is sent as 1.
void LiveClient::sendPTZCommand(int command, int64_t channel, int64_t argument1, int64_t argument2) {
  auto packet = Packet::createWithMessageType(MessageTypePTZ);
  if (packet) {
    packet->pushUint8(PTZFormCommand);
    packet->pushUint8(static_cast<uint8_t>(channel));
    packet->pushUint8(static_cast<uint8_t>(command));
    packet->pushUint8(static_cast<uint8_t>(argument1));
    packet->pushUint8(static_cast<uint8_t>(argument2));
  }
  send(std::move(packet));
}

void LiveClient::sendPTZMovePresetCommandWithCamera(int64_t camera, int64_t presetID) {
  auto packet = Packet::createWithMessageType(MessageTypePTZ);
  if (packet) {
    packet->pushUint8(PTZFormPreset);
    packet->pushUint8(static_cast<uint8_t>(camera));
    packet->pushUint8(PresetActionGoTo);
    packet->pushUint8(static_cast<uint8_t>(presetID));
  }
  send(std::move(packet));
}

void LiveClient::sendPTZSavePresetCommandWithCamera(int64_t camera, int64_t presetID, const std::string& label) {
  auto packet = Packet::createWithMessageType(MessageTypePTZ);
  if (packet) {
    packet->pushUint8(PTZFormPreset);
    packet->pushUint8(static_cast<uint8_t>(camera));
    packet->pushUint8(PresetActionSave);
    packet->pushUint8(static_cast<uint8_t>(presetID));
    // The label is cut to the length utf8PrefixLength gives within PresetLabelSize bytes, then
    // zero-padded, so the field always has exactly PresetLabelSize bytes.
    size_t length = utf8PrefixLength(label, PresetLabelSize);
    packet->pushBytes(label.data(), static_cast<int64_t>(length));
    packet->fillByte(0, PresetLabelSize - static_cast<int64_t>(length));
  }
  send(std::move(packet));
}

void LiveClient::sendAlarmOutChannel(int64_t channel, bool on) {
  auto packet = Packet::createWithMessageType(MessageTypeAlarmCommand);
  if (packet) {
    // Form, channel, enable flag, state, a zero byte, then a blank title.
    packet->pushUint8(AlarmFormOne);
    packet->pushUint8(static_cast<uint8_t>(channel));
    packet->pushUint8(1);  // enable
    packet->pushBool(on);
    packet->pushUint8(0);
    packet->fillByte(0, AlarmCommandTitleBytes);
  }
  send(std::move(packet));
}

void LiveClient::sendAlarmOutAll(int64_t count, bool on) {
  // One request per channel from 0 to count - 1; a count of zero or less sends nothing.
  for (int64_t channel = 0; channel < count; ++channel) sendAlarmOutChannel(channel, on);
}

}  // namespace zelvo
