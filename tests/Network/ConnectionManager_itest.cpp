// ConnectionManager over loopback against the recorder emulator: the mode in its
// notifications, superseded requests, late reports, and an observer that calls
// straight back into the manager.

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "Network/ConnectionManager.h"
#include "Network/Playback/PlaybackClient.h"
#include "Network/Setup/SetupClient.h"
#include "Network/Playback/PlaybackClient_Fixture.h"
#include "emulator/PlaybackRecorder.h"
#include "emulator/RecorderEmulator.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

// One manager notification as the fixture saw it; mode and reason stay -1 when their keys are
// absent.
struct Report {
  std::string name;
  int mode = -1;
  int reason = -1;
  bool hasError = false;
};

class ConnectionManagerTest : public ::testing::Test {
 protected:
  // The emulator is started before anything else, so every test can connect to its port. Both
  // observers append to reports on the main thread in delivery order.
  void SetUp() override {
    ASSERT_TRUE(emulator.start());
    for (const char* name : {ConnectionManagerLoginSucceedNotification, ConnectionManagerDisconnectedNotification})
      observations.push_back(manager->addObserver(name, [this](const Notification& n) {
        Report r{n.name};
        if (auto* mode = n.get<int>(ConnectionManagerConnectionModeKey)) r.mode = *mode;
        if (auto* reason = n.get<int>(ConnectionManagerDisconnectionReasonKey)) r.reason = *reason;
        r.hasError = n.has(ConnectionManagerDisconnectionErrorKey);
        reports.push_back(r);
      }));
  }
  void TearDown() override {
    // The observations are dropped first, so notifications produced by the disconnects below no
    // longer reach reports while the fixture is being torn down.
    observations.clear();
    // Both clients are disconnected and waited on before the recorder and the manager are freed,
    // so no connection outlives the objects it reports to.
    for (auto& client : {playback, stand_in_setup}) {
      client->disconnect();
      test::waitUntil([&] { return client->isDisconnected(); });
    }
    recorder.reset();
    manager.reset();
  }
  // Every test logs in to the loopback emulator with the same credentials; the key defaults to an
  // empty std::any.
  void connect(int mode, std::any key = {}) {
    manager->connect(mode, "127.0.0.1", emulator.port(), "admin", "admin", std::move(key));
  }
  bool waitForReports(size_t count) {
    // Waits for at least count reports, so an extra report does not fail the wait; the tests check
    // exact counts separately.
    return test::waitUntil([&] { return reports.size() >= count; });
  }
  size_t count(const std::string& name) const {
    size_t n = 0;
    for (auto& r : reports) n += r.name == name;
    return n;
  }

  emulator::RecorderEmulator emulator;
  std::shared_ptr<PlaybackClient> playback = PlaybackClient::create();
  // Stands in for the remote-setup client: it speaks a profile the emulator lists.
  std::shared_ptr<PlaybackClient> stand_in_setup = PlaybackClient::create();
  std::unique_ptr<ConnectionManager> manager = std::make_unique<ConnectionManager>(playback, stand_in_setup);
  // Created only by the end-to-end test, and reset before the manager in TearDown.
  std::unique_ptr<emulator::PlaybackRecorder> recorder;
  std::vector<Observation> observations;
  std::vector<Report> reports;  // main thread only
};

// The key is held while the connection is in progress and cleared at login. A local disconnect
// reports mode 2 with reason 0 and no error, and leaves the manager with no client.
TEST_F(ConnectionManagerTest, PlaybackLoginAndLocalDisconnectCarryModeTwo) {
  connect(ConnectionManager::ConnectionModePlayback, std::string("caller"));
  EXPECT_EQ(std::any_cast<std::string>(manager->keyOnConnecting()), "caller");
  ASSERT_TRUE(waitForReports(1));
  EXPECT_EQ(reports[0].name, ConnectionManagerLoginSucceedNotification);
  EXPECT_EQ(reports[0].mode, 2);
  EXPECT_FALSE(manager->keyOnConnecting().has_value());
  manager->disconnect();
  ASSERT_TRUE(waitForReports(2));
  EXPECT_EQ(reports[1].name, ConnectionManagerDisconnectedNotification);
  EXPECT_EQ(reports[1].mode, 2);
  EXPECT_EQ(reports[1].reason, 0);
  EXPECT_FALSE(reports[1].hasError);
  EXPECT_EQ(manager->clientOnConnection(), nullptr);
}

// When the emulator side closes the session, the disconnect report keeps the setup mode 3 and
// carries reason 7.
TEST_F(ConnectionManagerTest, TheRecorderClosingIsReportedWithReasonSeven) {
  connect(ConnectionManager::ConnectionModeSetup);
  ASSERT_TRUE(waitForReports(1));
  EXPECT_EQ(reports[0].mode, 3);
  emulator.lastSession()->close();
  ASSERT_TRUE(waitForReports(2));
  EXPECT_EQ(reports[1].mode, 3);
  EXPECT_EQ(reports[1].reason, 7);
}

// The emulator's profile list is cut to the entries starting with 1 and 3, so the playback login
// fails and the first report is a disconnect with reason 2.
TEST_F(ConnectionManagerTest, ARecorderWithoutThePlaybackProfileIsReportedWithReasonTwo) {
  auto config = emulator.config();
  config.profiles = {{1, 1, 0}, {3, 1, 0}};
  emulator.setConfig(config);
  connect(ConnectionManager::ConnectionModePlayback);
  ASSERT_TRUE(waitForReports(1));
  EXPECT_EQ(reports[0].name, ConnectionManagerDisconnectedNotification);
  EXPECT_EQ(reports[0].reason, 2);
}

// The live mode opens no connection: the emulator counts none and the playback client stays
// disconnected, yet the login flag is set and the key of 5 is kept.
TEST_F(ConnectionManagerTest, ModeOneConnectsNothingButRecordsTheRequestAndSetsTheFlag) {
  manager->disconnect();
  EXPECT_FALSE(manager->notifiesOnLogin());
  connect(ConnectionManager::ConnectionModeLive, 5);
  EXPECT_TRUE(manager->notifiesOnLogin());
  EXPECT_EQ(std::any_cast<int>(manager->keyOnConnecting()), 5);
  EXPECT_EQ(manager->clientOnConnection(), nullptr);
  EXPECT_TRUE(playback->isDisconnected());
  EXPECT_EQ(emulator.connectionCount(), 0);
}

// With no client connecting, disconnect only clears the key and the login flag; no notification is
// posted.
TEST_F(ConnectionManagerTest, DisconnectWithNoClientOnlyClears) {
  manager->setKeyOnConnecting(1);
  manager->disconnect();
  EXPECT_FALSE(manager->keyOnConnecting().has_value());
  EXPECT_FALSE(manager->notifiesOnLogin());
  EXPECT_TRUE(reports.empty());
}

// The Silent fault lets the emulator accept the socket without finishing the handshake. disconnect
// must still close that socket, and the test waits until session 0 is closed.
TEST_F(ConnectionManagerTest, DisconnectEndsAHandshakeInProgress) {
  auto config = emulator.config();
  config.fault = emulator::Fault::Silent;
  emulator.setConfig(config);
  connect(ConnectionManager::ConnectionModePlayback);
  ASSERT_TRUE(emulator.waitForConnections(1));
  manager->disconnect();
  ASSERT_TRUE(emulator.waitForClosed(0));
  ASSERT_TRUE(test::waitUntil([&] { return playback->isDisconnected(); }));
}

TEST_F(ConnectionManagerTest, ALateLoginAfterDisconnectPostsNothing) {
  connect(ConnectionManager::ConnectionModePlayback);
  ASSERT_TRUE(waitForReports(1));
  manager->disconnect();
  ASSERT_TRUE(waitForReports(2));
  // The login of the request that was cancelled, arriving late.
  std::thread([&] { manager->networkClientLoginSucceed(*playback); }).join();
  EXPECT_EQ(reports.size(), 2u);
}

TEST_F(ConnectionManagerTest, AReportFromAnotherClientPostsNothingButIsCounted) {
  connect(ConnectionManager::ConnectionModeSetup);
  ASSERT_TRUE(waitForReports(1));
  // The request now goes to the playback client: the stand-in is disconnected
  // first, and its report is not passed on.
  connect(ConnectionManager::ConnectionModePlayback);
  // Two logins: the setup one and the playback one that replaced it.
  ASSERT_TRUE(test::waitUntil([&] { return count(ConnectionManagerLoginSucceedNotification) == 2; }));
  // The stand-in's own end is told on the network thread, apart from the login's post.
  ASSERT_TRUE(test::waitUntil([&] { return stand_in_setup->isDisconnected(); }));
  EXPECT_EQ(count(ConnectionManagerDisconnectedNotification), 0u);
  EXPECT_EQ(reports.back().mode, 2);
  // Counted: the setup queue holds nothing, so a new setup request is judged alone.
  connect(ConnectionManager::ConnectionModeSetup);
  ASSERT_TRUE(test::waitUntil([&] { return count(ConnectionManagerLoginSucceedNotification) == 3; }));
  EXPECT_EQ(reports.back().mode, 3);
}

TEST_F(ConnectionManagerTest, ReconnectingTheSameClientReportsOnlyTheNewLogin) {
  connect(ConnectionManager::ConnectionModePlayback);
  ASSERT_TRUE(waitForReports(1));
  // The client drops its connection first (reason 0): a superseded request's
  // outcome, not reported.
  connect(ConnectionManager::ConnectionModePlayback);
  ASSERT_TRUE(test::waitUntil([&] { return count(ConnectionManagerLoginSucceedNotification) == 2; }));
  // The dropped first connection of the same client produces no disconnect report.
  EXPECT_EQ(count(ConnectionManagerDisconnectedNotification), 0u);
  manager->disconnect();
  // Three reports in all: two logins, then the disconnect from the explicit call.
  ASSERT_TRUE(waitForReports(3));
  EXPECT_EQ(reports.back().name, ConnectionManagerDisconnectedNotification);
}

TEST_F(ConnectionManagerTest, AnObserverMayReconnectFromTheDisconnectReport) {
  bool reconnected = false;
  // The flag makes the observer reconnect only once; without it, every later disconnect would
  // trigger another connect.
  observations.push_back(manager->addObserver(ConnectionManagerDisconnectedNotification, [&](const Notification&) {
    if (reconnected) return;
    reconnected = true;
    connect(ConnectionManager::ConnectionModePlayback);
  }));
  connect(ConnectionManager::ConnectionModePlayback);
  ASSERT_TRUE(waitForReports(1));
  emulator.lastSession()->close();
  // The second login can only come from the connect made inside the observer, which shows the
  // manager accepts a call made while it is still posting its own notification.
  ASSERT_TRUE(test::waitUntil([&] { return count(ConnectionManagerLoginSucceedNotification) == 2; }));
  EXPECT_TRUE(reconnected);
}

TEST_F(ConnectionManagerTest, ModesAndKeysPerClient) {
  auto other = NetworkClient::create();
  EXPECT_EQ(manager->parseConnectionMode(*playback), 2);
  EXPECT_EQ(manager->parseConnectionMode(*stand_in_setup), 3);
  // A client the manager was not given maps to mode 0 and to no queue key, and a report from it
  // posts nothing.
  EXPECT_EQ(manager->parseConnectionMode(*other), 0);
  EXPECT_EQ(manager->parseRequestQueueKey(*playback), std::optional<std::string>(ConnectPlaybackRequestQueueKey));
  EXPECT_EQ(manager->parseRequestQueueKey(*stand_in_setup), std::optional<std::string>(ConnectSetupRequestQueueKey));
  EXPECT_EQ(manager->parseRequestQueueKey(*other), std::nullopt);
  std::thread([&] { manager->networkClient(*other, 7, std::nullopt); }).join();
  EXPECT_TRUE(reports.empty());
}

// The whole road through the manager: log in, list, play at two speeds, pause
// and jump.
TEST_F(ConnectionManagerTest, PlaybackEndToEnd) {
  using emulator::When;
  // The script gives the recorder one day of data: one time slice from 10:00:00 to 10:00:09, one
  // section and one event, along with a recording built by makeRecording.
  emulator::PlaybackScript script;
  script.recordingCalendar = {When{2026, 3, 4}};
  script.eventCalendar = {When{2026, 3, 4}};
  script.slices = {{1, When{2026, 3, 4, 10, 0, 0}, When{2026, 3, 4, 10, 0, 9}, 1}};
  script.sections = {1};
  script.events = {{1, 0, 1, When{2026, 3, 4, 10, 0, 0}, 11, {1, 1, 0}}};
  script.recording = emulator::makeRecording(20, 1, true);
  recorder = std::make_unique<emulator::PlaybackRecorder>(emulator, script);
  test::playback::NotificationLog log(static_cast<const NetworkClient*>(playback.get()));

  connect(ConnectionManager::ConnectionModePlayback);
  ASSERT_TRUE(waitForReports(1));
  ASSERT_EQ(reports[0].mode, 2);

  playback->requestRecordingCalendar();
  playback->requestEventCalendar();
  playback->requestRecordingTimeSliceList(Date(2026, 3, 4), BitMask32(1));
  playback->requestRecordingSectionList(Interval::intervalOfDate(Date(2026, 3, 4)), BitMask32(1));
  playback->requestEventList(EventListRequest::eventListRequestOfDate(Date(2026, 3, 4), 10));
  // All five lists must arrive before playback starts; the name is streamed so a failure shows
  // which one is missing.
  for (const char* name : {PlaybackRecordingCalendarReceivedNotification, PlaybackEventCalendarReceivedNotification,
                           PlaybackRecordingTimeSliceListReceivedNotification,
                           PlaybackRecordingSectionListReceivedNotification, PlaybackEventListReceivedNotification})
    ASSERT_TRUE(log.waitFor(name)) << name;
  const auto events =
      log.value<std::shared_ptr<const EventList>>(PlaybackEventListReceivedNotification, 0, PlaybackEventListKey);
  ASSERT_TRUE(events && (*events)->events().size() == 1);

  const Interval whole(DateTime(2026, 3, 4, 10, 0, 0), DateTime(2026, 3, 4, 10, 59, 59));
  size_t pauses = 0;
  // The same range is played at speed 1 and then at speed 4, and each run must end with the same
  // frames.
  for (uint32_t speed : {1u, 4u}) {
    log.clear();
    playback->play(PlayRequest::playRequestPlay(BitMask32(1), whole, 1, speed, false));
    ASSERT_TRUE(log.waitFor(PlaybackPausedWithReasonNotification));
    std::vector<uint64_t> expected;
    // Ids 2, 8, 14 and 20 are skipped, so 20 of the 24 ids are expected at each speed.
    for (uint64_t id = 1; id <= 24; ++id)
      if (id % 6 != 2) expected.push_back(id);  // the audio frames (not asked for) are not sent
    EXPECT_EQ(log.frameIDs(), expected) << "speed " << speed;
    ASSERT_TRUE(test::waitUntil([&] { return playback->stateKey() == "PlaybackStateStoppedByUserKey"; }));
    // The machine settled the recorder with a pause: its confirmation must be in
    // before the next play, which it would otherwise end (a calendar answered
    // after it shows it was read).
    ASSERT_TRUE(test::waitUntil([&] { return size_t(recorder->pausesConfirmed()) == pauses + 1; }));
    // Keeps the running total, so the next round waits for exactly one more confirmed pause.
    pauses = size_t(recorder->pausesConfirmed());
    // A calendar answered after the pause shows the recorder has read everything sent before it.
    const size_t calendars = log.count(PlaybackRecordingCalendarReceivedNotification);
    playback->requestRecordingCalendar();
    ASSERT_TRUE(log.waitFor(PlaybackRecordingCalendarReceivedNotification, calendars + 1));
  }

  // Pause in the middle, then jump to the listed event.
  log.clear();
  // The recorder stops streaming after 5 frames, so the pause below is sure to land in the middle
  // of playback.
  recorder->holdStreamAfter(5);
  playback->play(PlayRequest::playRequestPlay(BitMask32(1), whole, 1, 4, false));
  ASSERT_TRUE(test::waitUntil([&] { return log.frameIDs().size() == 5; }));
  playback->pause();
  ASSERT_TRUE(log.waitFor(PlaybackPausedWithReasonNotification));
  // A pause made by the caller is reported with reason 1.
  EXPECT_EQ(*log.value<int>(PlaybackPausedWithReasonNotification, 0, PlaybackPauseReasonKey), 1);
  EXPECT_GT(size_t(recorder->pausesConfirmed()), pauses);
  // The hold is lifted before the jump; otherwise the jump's frames would be held back too.
  recorder->holdStreamAfter(std::nullopt);
  log.clear();
  playback->play(PlayRequest::playRequestJumpToEvent((*events)->events()[0]));
  ASSERT_TRUE(log.waitFor(PlaybackStartedNotification));
  // Jumping to the listed event starts at media position (1, 1, 0).
  EXPECT_EQ(log.value<MediaPosition>(PlaybackStartedNotification, 0, PlaybackMediaPositionKey),
            std::optional<MediaPosition>(MediaPosition(1, 1, 0)));
  ASSERT_TRUE(log.waitFor(PlaybackPausedWithReasonNotification));

  manager->disconnect();
  ASSERT_TRUE(test::waitUntil([&] { return count(ConnectionManagerDisconnectedNotification) == 1; }));
}

// Uses a real SetupClient, with no fixture: mode 3 is reported only once and the manager's client
// on connection is the setup client.
TEST(ConnectionManagerSetup, ARemoteSetupClientLogsInWithModeThree) {
  emulator::RecorderEmulator emulator;
  ASSERT_TRUE(emulator.start());
  auto setup = SetupClient::create();
  auto playback = PlaybackClient::create();
  auto manager = std::make_unique<ConnectionManager>(playback, setup);
  std::vector<int> modes;
  Observation login = manager->addObserver(ConnectionManagerLoginSucceedNotification, [&](const Notification& n) {
    modes.push_back(*n.get<int>(ConnectionManagerConnectionModeKey));
  });
  manager->connect(ConnectionManager::ConnectionModeSetup, "127.0.0.1", emulator.port(), "admin", "admin");
  ASSERT_TRUE(test::waitUntil([&] { return !modes.empty(); }));
  EXPECT_EQ(modes, std::vector<int>{3});
  EXPECT_EQ(manager->clientOnConnection(), setup);
  manager->disconnect();
  ASSERT_TRUE(test::waitUntil([&] { return setup->isDisconnected(); }));
}

TEST(ConnectionManagerDeathTest, AnUnknownModeIsAProgrammingError) {
  // The threadsafe style re-runs the test binary for the death check, which gtest requires once
  // threads exist; the manager is given no host, and mode 4 is none of the known modes.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto manager = std::make_unique<ConnectionManager>(PlaybackClient::create(), PlaybackClient::create());
  EXPECT_DEATH(manager->connect(4, "127.0.0.1", 1, "a", "b"), "NO");
}

}  // namespace
}  // namespace zelvo
