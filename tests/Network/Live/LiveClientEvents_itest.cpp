// Events, system events, alarm outputs and preset labels as a live client receives them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/CallRecorder.h"
#include "Foundation/MainThread.h"
#include "Network/Live/LiveLoopback.h"

namespace zelvo::test {
namespace {

using emulator::Bytes;
namespace live = emulator::live;

// Returns null when the notification carries no event info.
std::shared_ptr<const EventInfo> eventOf(const Notification& n) {
  auto* info = n.get<std::shared_ptr<const EventInfo>>(LiveEventInfoKey);
  return info ? *info : nullptr;
}

TEST_F(LiveLoopback, AllEventsPostThreeEventsInOrderThenTheSystemEvent) {
  connect();
  // Before any event has arrived, no motion mask is stored.
  EXPECT_FALSE(client_->eventMaskForEventInfoType(EventInfoTypeMotion));
  send(MessageTypeEventInfo, live::allEvents({4, 0x1}, {8, 0x2}, {16, 0x4}, {true, false, true, false, false, false, false, true}));
  ASSERT_TRUE(log_->waitForCount(LiveSystemEventReceivedNotification, 1));
  std::vector<std::string> order;
  // The login notification is left out, so only the order of the event records is compared.
  for (const auto& name : log_->names())
    if (name != NetworkLoginSucceedNotification) order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{LiveEventReceivedNotification, LiveEventReceivedNotification,
                                             LiveEventReceivedNotification, LiveSystemEventReceivedNotification}));
  std::vector<Notification> events = log_->named(LiveEventReceivedNotification);
  ASSERT_EQ(events.size(), 3u);
  // Each section's type is one above the previous and its camera count doubles: 4, 8 and 16
  // cameras with masks 1, 2 and 4.
  for (int i = 0; i < 3; ++i) {
    auto info = eventOf(events[static_cast<size_t>(i)]);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type(), EventInfoTypeMotion + i);
    EXPECT_EQ(info->mask(), 1u << i);
    EXPECT_EQ(info->cameraCount(), 4 << i);
  }
  EXPECT_EQ(client_->eventMaskForEventInfoType(EventInfoTypeMotion), BitMask32(0x1));
  EXPECT_EQ(client_->eventMaskForEventInfoType(EventInfoTypeSensor), BitMask32(0x2));
  EXPECT_EQ(client_->eventMaskForEventInfoType(EventInfoTypeTextIn), BitMask32(0x4));
  EXPECT_FALSE(client_->eventMaskForEventInfoType(EventInfoTypeSystem)) << "no mask is kept for system events";
  auto system = client_->systemEventInfo();
  ASSERT_TRUE(system);
  EXPECT_TRUE(system->smartBad());
  EXPECT_FALSE(system->smartTemperature());
  EXPECT_TRUE(system->diskBad());
  EXPECT_TRUE(system->fanFailure());
  // The delegate hears the three events as type and mask, 2 1, 3 2 and 4 4, and then the system
  // event.
  EXPECT_EQ(delegate_.calls(), (std::vector<std::string>{"eventReceived 2 1", "eventReceived 3 2", "eventReceived 4 4",
                                                         "systemEventReceived"}));
}

struct SingleEventCase {
  const char* name;
  uint8_t type;
};

// Each case sends one event of a single type, using the numbers 2, 3 and 4 seen in the delegate
// calls above.
class SingleEvent : public LiveLoopback, public testing::WithParamInterface<SingleEventCase> {};

TEST_P(SingleEvent, StoresTheMaskOfItsKind) {
  uint8_t type = GetParam().type;
  connect();
  // Mask 0x8001 sets bits 0 and 15, which is why camera 15 reads as on.
  send(MessageTypeEventInfo, live::event(type, 16, 0x8001));
  ASSERT_TRUE(log_->waitForCount(LiveEventReceivedNotification, 1));
  auto info = eventOf(log_->named(LiveEventReceivedNotification)[0]);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->type(), type);
  EXPECT_TRUE(info->on(15));
  EXPECT_EQ(client_->eventMaskForEventInfoType(type), BitMask32(0x8001));
  // One entry per type, so the second event replaces the mask instead of adding a second entry.
  EXPECT_EQ(client_->eventMasks()->size(), 1u);
  send(MessageTypeEventInfo, live::event(type, 16, 0x2));
  ASSERT_TRUE(log_->waitForCount(LiveEventReceivedNotification, 2));
  EXPECT_EQ(client_->eventMaskForEventInfoType(type), BitMask32(0x2)) << "replaces the previous mask";
}

INSTANTIATE_TEST_SUITE_P(Kinds, SingleEvent,
                         testing::Values(SingleEventCase{"Motion", 2}, SingleEventCase{"Sensor", 3},
                                         SingleEventCase{"TextIn", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveLoopback, SystemEventAlone) {
  connect();
  send(MessageTypeEventInfo, live::systemEvent({false, false, false, false, false, false, true, false}));
  ASSERT_TRUE(log_->waitForCount(LiveSystemEventReceivedNotification, 1));
  Notification n = log_->named(LiveSystemEventReceivedNotification)[0];
  auto* info = n.get<std::shared_ptr<const SystemEventInfo>>(LiveSystemEventInfoKey);
  ASSERT_TRUE(info);
  EXPECT_TRUE((*info)->gravity());
  // The stored system event equals the one that was posted, and no plain event notification is
  // sent for it.
  EXPECT_EQ(*client_->systemEventInfo(), **info);
  EXPECT_EQ(log_->count(LiveEventReceivedNotification), 0u);
}

struct BrokenEventCase {
  const char* name;
  Bytes message;
  const char* logged;
};

// Each case is a malformed event message; nothing from it may be posted or stored.
class BrokenEvents : public LiveLoopback, public testing::WithParamInterface<BrokenEventCase> {};

TEST_P(BrokenEvents, AreDroppedWhole) {
  const BrokenEventCase& c = GetParam();
  connect();
  LogCapture capture;
  send(MessageTypeEventInfo, c.message);
  // fence() posts one system event of its own, which is why exactly one system notification is
  // expected here.
  fence();
  EXPECT_EQ(log_->count(LiveEventReceivedNotification), 0u);
  EXPECT_EQ(log_->count(LiveSystemEventReceivedNotification), 1u) << "only the fence";
  EXPECT_TRUE(client_->eventMasks()->empty());
  // A case with an empty logged text checks only that the message was dropped, not what was
  // logged.
  if (*c.logged) {
    EXPECT_TRUE(capture.contains(c.logged)) << c.logged;
  }
}

// Drops bytes from the end; with allEvents.size() - 1, only the last byte is lost.
Bytes truncated(Bytes bytes, size_t length) {
  bytes.resize(length);
  return bytes;
}

// The well-formed message that AllEventsCutShort shortens by one byte.
const Bytes allEvents = live::allEvents({4, 1}, {4, 2}, {4, 4}, {});

// The first four cases each change one entry of allEvents' section list and expect the check for
// that section's type to be logged.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenEvents,
    testing::Values(
        BrokenEventCase{"WrongMotionSection", live::allEvents({4, 1}, {4, 2}, {4, 4}, {}, {3, 3, 4, 5}),
                        "subType == EventInfoTypeMotion"},
        BrokenEventCase{"WrongSensorSection", live::allEvents({4, 1}, {4, 2}, {4, 4}, {}, {2, 2, 4, 5}),
                        "subType == EventInfoTypeSensor"},
        BrokenEventCase{"WrongTextInSection", live::allEvents({4, 1}, {4, 2}, {4, 4}, {}, {2, 3, 0, 5}),
                        "subType == EventInfoTypeTextIn"},
        BrokenEventCase{"WrongSystemSection", live::allEvents({4, 1}, {4, 2}, {4, 4}, {}, {2, 3, 4, 1}),
                        "subType == EventInfoTypeSystem"},
        BrokenEventCase{"AllEventsCutShort", truncated(allEvents, allEvents.size() - 1), ""},
        BrokenEventCase{"UnknownTypeZero", live::event(0, 4, 1), "Unknown event info type: 0"},
        BrokenEventCase{"UnknownTypeSix", live::event(6, 4, 1), "Unknown event info type: 0"},
        BrokenEventCase{"ShortEvent", Bytes{2, 4, 0, 0}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Alarm outputs

std::vector<emulator::EmulatedAlarm> threeAlarms() {
  // The second output has an empty title, so its default title is built from its position: index 1
  // gives ALARM2.
  return {{0, 1, 0, "Siren"}, {1, 1, 1, ""}, {2, 0, 0, "Light"}};
}

TEST_F(LiveLoopback, AlarmListReplacesTheOutputs) {
  connect();
  send(MessageTypeAlarmCommand, live::alarmList(threeAlarms()));
  ASSERT_TRUE(log_->waitForCount(LiveAlarmStatusUpdatedNotification, 1));
  AlarmCommandArray alarms = client_->alarmCommandArray();
  ASSERT_EQ(alarms->size(), 3u);
  EXPECT_EQ((*alarms)[0].title(), "Siren");
  EXPECT_TRUE((*alarms)[1].on());
  EXPECT_EQ((*alarms)[1].titleWithDefaultValue(), "ALARM2");
  EXPECT_FALSE((*alarms)[2].enable());
  Notification n = log_->named(LiveAlarmStatusUpdatedNotification)[0];
  ASSERT_TRUE(n.get<AlarmCommandArray>(LiveAlarmCommandArrayKey));
  EXPECT_EQ(**n.get<AlarmCommandArray>(LiveAlarmCommandArrayKey), *alarms);
  // A whole list comes without a device ID; only a single output names one.
  EXPECT_FALSE(n.has(LiveDeviceIDKey)) << "a list names no output";
  EXPECT_EQ(delegate_.calls(), (std::vector<std::string>{"receivedAlarmCommandArray 3"}));
}

TEST_F(LiveLoopback, OneAlarmOutputReplacesItsEntry) {
  connect();
  send(MessageTypeAlarmCommand, live::alarmList(threeAlarms()));
  ASSERT_TRUE(log_->waitForCount(LiveAlarmStatusUpdatedNotification, 1));
  // This replaces only entry 2: it turns on and becomes enabled, while entry 0 keeps its title.
  send(MessageTypeAlarmCommand, live::alarm({2, 1, 1, "Light"}));
  ASSERT_TRUE(log_->waitForCount(LiveAlarmStatusUpdatedNotification, 2));
  AlarmCommandArray alarms = client_->alarmCommandArray();
  EXPECT_TRUE((*alarms)[2].on());
  EXPECT_TRUE((*alarms)[2].enable());
  EXPECT_EQ((*alarms)[0].title(), "Siren");
  Notification n = log_->named(LiveAlarmStatusUpdatedNotification)[1];
  ASSERT_TRUE(n.get<int64_t>(LiveDeviceIDKey));
  // A single output's notification carries its channel as the device ID, here 2.
  EXPECT_EQ(*n.get<int64_t>(LiveDeviceIDKey), 2);
  EXPECT_EQ(**n.get<AlarmCommandArray>(LiveAlarmCommandArrayKey), *alarms);
  EXPECT_EQ(delegate_.calls().back(), "channel 2 on");
}

struct IgnoredAlarmCase {
  const char* name;
  // Whether a list is sent first; it sets the expected notification count to 1 or 0.
  bool withList;
  Bytes message;
};

class IgnoredAlarms : public LiveLoopback, public testing::WithParamInterface<IgnoredAlarmCase> {};

TEST_P(IgnoredAlarms, ChangeNothing) {
  const IgnoredAlarmCase& c = GetParam();
  connect();
  if (c.withList) {
    send(MessageTypeAlarmCommand, live::alarmList(threeAlarms()));
    ASSERT_TRUE(log_->waitForCount(LiveAlarmStatusUpdatedNotification, 1));
  }
  AlarmCommandArray before = client_->alarmCommandArray();
  send(MessageTypeAlarmCommand, c.message);
  fence();
  EXPECT_EQ(log_->count(LiveAlarmStatusUpdatedNotification), c.withList ? 1u : 0u);
  // The array must equal the one read before the message, entry for entry.
  EXPECT_EQ(*client_->alarmCommandArray(), *before);
}

Bytes shortList() {
  Bytes list = live::alarmList(threeAlarms());
  // Byte 1 is the count; raising it to 4 leaves the message one entry short.
  list[1] = 4;  // one more output than the message holds
  return list;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoredAlarms,
    testing::Values(IgnoredAlarmCase{"ChannelOutsideTheList", true, live::alarm({3, 1, 1, "X"})},
                    IgnoredAlarmCase{"OutputBeforeAnyList", false, live::alarm({0, 1, 1, "X"})},
                    IgnoredAlarmCase{"FirstByteZero", true, Bytes{0, 1, 1, 1}},
                    IgnoredAlarmCase{"FirstByteThree", true, Bytes{3, 0}},
                    IgnoredAlarmCase{"ListShorterThanItsCount", true, shortList()},
                    IgnoredAlarmCase{"ShortOutput", true, Bytes{1, 0, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Preset labels

TEST_F(LiveLoopback, LoginMakesSixteenEmptyLabelsPerVideoInputBeforeItsNotification) {
  // Builds its own emulator with three video inputs, so the label table is built with three rows.
  std::vector<size_t> seenSizes;
  auto config = recorderConfig();
  config.videoInCount = 3;
  emulator_ = std::make_unique<emulator::RecorderEmulator>(config);
  ASSERT_TRUE(emulator_->start());
  client_ = LiveClient::create(thread_);
  log_ = std::make_unique<NotificationLog>(client_.get(), liveNotificationNames());
  // Runs at login and records each row's size, so the table must be filled before the login
  // notification is delivered; the event masks must still be empty at that point.
  Observation atLogin(NotificationCenter::defaultCenter(), NetworkLoginSucceedNotification, client_.get(),
                      [&](const Notification&) {
                        for (const auto& labels : *client_->PTZPresetLabels()) seenSizes.push_back(labels.size());
                        EXPECT_TRUE(client_->eventMasks()->empty());
                      });
  client_->connectToHost("127.0.0.1", emulator_->port(), "admin", "admin");
  ASSERT_TRUE(log_->waitForCount(NetworkLoginSucceedNotification, 1));
  EXPECT_EQ(seenSizes, (std::vector<size_t>{16, 16, 16}));
  for (const std::string& label : client_->PTZPresetLabelsForCamera(2)) EXPECT_EQ(label, "");
}

TEST_F(LiveLoopback, PresetLabelsReplaceTheCamerasEntry) {
  connect();
  std::vector<std::string> labels;
  for (int i = 0; i < 16; ++i) labels.push_back("P" + std::to_string(i));
  // Sixteen characters fill the field with no terminator, and the label must still read back
  // whole.
  labels[15] = "ABCDEFGHIJKLMNOP";  // a whole field without a terminator
  send(MessageTypePTZ, live::presetLabels(2, labels));
  ASSERT_TRUE(log_->waitForCount(LivePTZPresetLabelsReceivedNotification, 1));
  EXPECT_EQ(client_->PTZPresetLabelsForCamera(2), labels);
  // Camera 1 keeps its sixteen empty labels; only camera 2's row is replaced.
  EXPECT_EQ(client_->PTZPresetLabelsForCamera(1), std::vector<std::string>(16));
  Notification n = log_->named(LivePTZPresetLabelsReceivedNotification)[0];
  ASSERT_TRUE(n.get<int64_t>(LiveDeviceIDKey));
  EXPECT_EQ(*n.get<int64_t>(LiveDeviceIDKey), 2);
  ASSERT_TRUE(n.get<std::vector<std::string>>(LivePTZPresetLabelsKey));
  EXPECT_EQ(*n.get<std::vector<std::string>>(LivePTZPresetLabelsKey), labels);
}

TEST_F(LiveLoopback, FewerThanSixteenLabelsAreStoredAsReceived) {
  connect();
  send(MessageTypePTZ, live::presetLabels(0, {"Door", "Yard", "Gate"}));
  ASSERT_TRUE(log_->waitForCount(LivePTZPresetLabelsReceivedNotification, 1));
  // Three labels stay three; the row is not padded out to sixteen.
  EXPECT_EQ(client_->PTZPresetLabelsForCamera(0), (std::vector<std::string>{"Door", "Yard", "Gate"}));
}

struct IgnoredPTZCase {
  const char* name;
  Bytes message;
};

class IgnoredPTZMessages : public LiveLoopback, public testing::WithParamInterface<IgnoredPTZCase> {};

TEST_P(IgnoredPTZMessages, ChangeNoLabels) {
  connect();
  PresetLabelTable before = client_->PTZPresetLabels();
  send(MessageTypePTZ, GetParam().message);
  fence();
  EXPECT_EQ(log_->count(LivePTZPresetLabelsReceivedNotification), 0u);
  EXPECT_EQ(*client_->PTZPresetLabels(), *before);
}

// Overwrites the message's first byte.
Bytes relabelled(Bytes message, uint8_t first) {
  message[0] = first;
  return message;
}

Bytes labelsShorterThanTheirCount() {
  Bytes message = live::presetLabels(0, {"A", "B"});
  // Byte 2 is the label count: it claims 3 while only 2 labels follow.
  message[2] = 3;
  return message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IgnoredPTZMessages,
    testing::Values(IgnoredPTZCase{"FirstByteOne", relabelled(live::presetLabels(0, {"A"}), 1)},
                    IgnoredPTZCase{"FirstByteThree", relabelled(live::presetLabels(0, {"A"}), 3)},
                    IgnoredPTZCase{"CameraOutsideTheTable", live::presetLabels(4, {"A"})},
                    IgnoredPTZCase{"LabelsShorterThanTheirCount", labelsShorterThanTheirCount()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LiveLoopback, WithoutSystemInformationThereAreNoLabels) {
  auto config = recorderConfig();
  config.sendSystemInfo = false;
  // Without system information the login builds no table, so labels for any camera are dropped and
  // no notification is posted.
  connect(config);
  EXPECT_TRUE(client_->PTZPresetLabels()->empty());
  EXPECT_TRUE(client_->PTZPresetLabelsForCamera(0).empty());
  send(MessageTypePTZ, live::presetLabels(0, {"A"}));
  fence();
  EXPECT_EQ(log_->count(LivePTZPresetLabelsReceivedNotification), 0u);
  EXPECT_TRUE(client_->PTZPresetLabelsForCamera(0).empty());
}

// Streaming answers reach only the delegate.

TEST_F(LiveLoopback, StreamingAnswersReachTheDelegate) {
  connect();
  send(MessageTypeHTTPStreamingReady, live::streamingReady(3, 8080, "/live/3.m3u8"));
  send(MessageTypeHTTPStreamingFailed, {});
  send(MessageTypeLiveError, {1, 2, 3});
  fence();
  // The third delegate call is the fence's system event; the live error produces no call and no
  // notification.
  EXPECT_EQ(delegate_.calls(), (std::vector<std::string>{"camera 3 8080 /live/3.m3u8", "streamingFailed",
                                                         "systemEventReceived"}));
  EXPECT_EQ(log_->all().size(), 2u) << "the login and the fence";
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

// What the client's state and its observers had seen when each delegate call came.
class OrderDelegate : public LiveClientDelegate, public test::CallRecorder {
 public:
  // For each delegate call, records whether the client had already stored the record and how many
  // matching notifications the log had received.
  OrderDelegate(LiveClient& client, NotificationLog& log) : client_(client), log_(log) {}
  void receivedCameraInfoArray(const std::vector<CameraInfo>& array) override {
    add("cameras stored " + std::to_string(client_.cameraInfoArray()->size() == array.size()) + " posted " +
        std::to_string(log_.count(LiveCameraInfoUpdatedNotification)));
  }
  void receivedAlarmCommandArray(const std::vector<AlarmCommand>& array) override {
    add("alarms stored " + std::to_string(client_.alarmCommandArray()->size() == array.size()) + " posted " +
        std::to_string(log_.count(LiveAlarmStatusUpdatedNotification)));
  }
  void channel(int64_t channel, const AlarmCommand&) override {
    // The list's notification may or may not have been delivered by now (the network
    // thread does not wait for the main thread); this output's own is not.
    add("alarm " + std::to_string(channel) + " was " +
        std::to_string((*client_.alarmCommandArray())[static_cast<size_t>(channel)].on()) + " own posted " +
        std::to_string(log_.count(LiveAlarmStatusUpdatedNotification) > 1));
  }
  void eventReceived(const EventInfo& info, int type) override {
    add("event stored " + std::to_string(client_.eventMaskForEventInfoType(type) == BitMask32(info.mask())) +
        " posted " + std::to_string(log_.count(LiveEventReceivedNotification)));
  }
  void systemEventReceived(const SystemEventInfo&) override {
    add("system stored " + std::to_string(client_.systemEventInfo() != nullptr) + " posted " +
        std::to_string(log_.count(LiveSystemEventReceivedNotification)));
  }
 private:
  LiveClient& client_;
  NotificationLog& log_;
};

TEST_F(LiveLoopback, DelegateHearsEachRecordBeforeTheObservers) {
  connect();
  OrderDelegate order(*client_, *log_);
  // The recording delegate is put in place only after login; the fixture's delegate is restored
  // before the checks.
  client_->setDelegate(&order);
  send(MessageTypeCameraInfo, emulator::live::cameraTable({{"A", 1, 1, 1, 0, {}}}));
  send(MessageTypeAlarmCommand, emulator::live::alarmList({{0, 1, 0, "Siren"}, {1, 1, 0, ""}}));
  send(MessageTypeAlarmCommand, emulator::live::alarm({1, 1, 1, ""}));
  send(MessageTypeEventInfo, emulator::live::event(2, 4, 1));
  fence();
  client_->setDelegate(&delegate_);
  // The table is stored before its delegate call, the alarm list after it; a
  // single output is replaced after its delegate call.
  EXPECT_EQ(order.calls(), (std::vector<std::string>{"cameras stored 1 posted 0", "alarms stored 0 posted 0",
                                                     "alarm 1 was 0 own posted 0", "event stored 1 posted 0",
                                                     "system stored 1 posted 0"}));
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

// Notifications of a client that is freed before the main thread gets to them reach
// nobody, and one freed inside an observer of its own notification stays whole until
// that observer returns. The observer reads the client through the notification's
// object, as the event log does: a freed one would be read after it went.
class FreedClient : public LiveLoopback {
 protected:
  // The number of events each test queues before freeing the client.
  static constexpr int Events = 50;

  int heardByDelegate() const {
    int n = 0;
    // rfind with a start of 0 matches only at the beginning, so this counts the calls that begin
    // with eventReceived.
    for (const std::string& call : delegate_.calls()) n += call.rfind("eventReceived", 0) == 0;
    return n;
  }

  // The events are sent and parsed, and all their notifications are queued: the main
  // thread is not let to deliver any meanwhile.
  void queueEvents() {
    // The masks cycle through 1, 2, 4 and 8.
    for (int i = 0; i < Events; ++i) send(MessageTypeEventInfo, emulator::live::event(2, 4, 1u << (i % 4)));
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (heardByDelegate() < Events && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    ASSERT_EQ(heardByDelegate(), Events) << "the network thread waited for the main thread";
  }

  // Whatever was queued for the main thread before this has been handled: the queue
  // hands its notifications over a few at a time, each turn behind what came before.
  static void drainMainLoop() {
    // Four rounds, because one handoff may not reach everything queued. Each round's task runs
    // behind what came before it, and waitUntil has to serve the main loop, since only that task
    // sets ran.
    for (int round = 0; round < 4; ++round) {
      bool ran = false;
      runOnMain([&] { ran = true; });
      ASSERT_TRUE(waitUntil([&] { return ran; }));
    }
  }

  // Lets go of the client and waits until it is gone, without serving the main loop.
  void freeClient() {
    std::weak_ptr<LiveClient> weak = client_;
    // The delegate and the log are dropped first, so the fixture holds nothing that refers to the
    // client once its last shared pointer is released.
    client_->setDelegate(nullptr);
    log_.reset();
    client_.reset();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!weak.expired() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    ASSERT_TRUE(weak.expired());
  }
};

TEST_F(FreedClient, QueuedNotificationsOfAFreedClientReachNobody) {
  connect();
  const void* object = client_.get();
  int delivered = 0;
  // A null object subscribes to this notification from any client; the test expects it to be heard
  // zero times.
  Observation anyClient(NotificationCenter::defaultCenter(), LiveEventReceivedNotification, nullptr,
                        [&](const Notification& n) {
                          EXPECT_TRUE(static_cast<const NetworkClient*>(n.object)->attachments().empty());
                          ++delivered;
                        });
  queueEvents();
  freeClient();
  drainMainLoop();
  EXPECT_EQ(delivered, 0) << "of a client at " << object;
}

TEST_F(FreedClient, AClientFreedInsideAnObserverIsWholeUntilItReturns) {
  connect();
  int delivered = 0;
  std::weak_ptr<LiveClient> weak = client_;
  Observation anyClient(NotificationCenter::defaultCenter(), LiveEventReceivedNotification, nullptr,
                        [&](const Notification& n) {
                          ++delivered;
                          // Only the first delivery frees the client; every later one finds
                          // client_ already null and returns.
                          if (!client_) return;
                          client_->setDelegate(nullptr);
                          log_.reset();
                          client_.reset();  // the last hold but the delivery's own
                          // The delivery in progress still holds the client, so the weak pointer
                          // has not expired yet and the object can still be read through n.object.
                          EXPECT_FALSE(weak.expired());
                          EXPECT_TRUE(static_cast<const NetworkClient*>(n.object)->attachments().empty());
                        });
  queueEvents();
  ASSERT_TRUE(waitUntil([&] { return weak.expired(); }));
  drainMainLoop();
  // Only the first event reached an observer; the other 49 belonged to the client that had been
  // freed.
  EXPECT_EQ(delivered, 1) << "the rest were the freed client's";
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

// A main thread that has fallen far behind (the client's queue full of events) still
// learns every change of a camera: past the bound a change of one camera comes as the
// whole table, which a later one replaces, and the wall reads the newest table.
TEST_F(LiveLoopback, PastTheQueuesBoundACamerasChangeComesAsTheWholeTable) {
  connect();
  sendTwoCameras();
  // The table count after the two cameras arrive; the two title changes below must add exactly one
  // to it.
  const size_t tables = log_->count(LiveCameraInfoUpdatedNotification);
  // Not served meanwhile: every event waits in the client's queue, up to its bound.
  const int events = static_cast<int>(NotificationQueue::DefaultBound);
  // Exactly as many events as the queue's bound, sent while the main thread is not served, so the
  // queue is full when the camera changes arrive.
  for (int i = 0; i < events; ++i) send(MessageTypeEventInfo, emulator::live::event(2, 4, 1u << (i % 4)));
  send(MessageTypeCameraInfo, emulator::live::cameraTitle(0, "Door"));
  send(MessageTypeCameraInfo, emulator::live::cameraTitle(1, "Shed"));
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  auto titles = [&] {
    const CameraInfoArray table = client_->cameraInfoArray();
    return (*table)[0].title() + " " + (*table)[1].title();
  };
  while (titles() != "Door Shed" && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  ASSERT_EQ(titles(), "Door Shed") << "the network thread waited for the main thread";

  ASSERT_TRUE(log_->waitForCount(LiveEventReceivedNotification, static_cast<size_t>(events)));
  ASSERT_TRUE(log_->waitForCount(LiveCameraInfoUpdatedNotification, tables + 1));
  fence();
  const std::vector<Notification> updates = log_->named(LiveCameraInfoUpdatedNotification);
  // The two per-camera changes, arriving past the bound, are merged into one whole-table
  // notification.
  ASSERT_EQ(updates.size(), tables + 1) << "the two changes, past the bound, are one whole table";
  const Notification& last = updates.back();
  EXPECT_FALSE(last.has(LiveDeviceIDKey)) << "a whole table names no camera";
  const CameraInfoArray* table = last.get<CameraInfoArray>(LiveCameraInfoArrayKey);
  ASSERT_TRUE(table && *table);
  EXPECT_EQ((**table)[0].title(), "Door");
  EXPECT_EQ((**table)[1].title(), "Shed");
  // No event was lost to the merge: every one of them is delivered.
  EXPECT_EQ(log_->count(LiveEventReceivedNotification), static_cast<size_t>(events));
}

}  // namespace
}  // namespace zelvo::test
