// The event log fed by real live and remote-setup clients logged in to the recorder
// emulator over loopback: the rows their events, system events and disconnections make,
// per attached site, and what it leaves out.
#include <gtest/gtest.h>

#include <QDate>
#include <atomic>
#include <chrono>
#include <memory>

#include "Network/Live/LiveClient.h"
#include "Network/Live/NotificationLog.h"
#include "Network/MessageType.h"
#include "Network/Setup/SetupClient.h"
#include "QtPrinters.h"
#include "ViewControllers/SitePanel/LogViewController.h"
#include "ViewControllers/SitePanel/LogViewCore.h"
#include "ViewControllers/Store/SiteInfo.h"
#include "emulator/LiveMessages.h"
#include "emulator/RecorderEmulator.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

using emulator::Bytes;
namespace live = emulator::live;
using test::waitUntil;

// Builds a site whose name is what each row of the log shows in parentheses at its end, as in
// "Motion 1 (Shop)".
std::shared_ptr<SiteInfo> site(const char* name) {
  auto info = SiteInfo::create();
  info->setName(QString::fromUtf8(name));
  return info;
}

// Runs a real recorder emulator on loopback with one live and one remote-setup client that share a
// network thread. A log controller collects the rows, and updated_ counts its logUpdated notices.
class EventLogLoopback : public testing::Test {
 protected:
  void SetUp() override {
    // The controller gets null arguments here; the tests read its rows only through logItemArray.
    log_.loadView(nullptr, nullptr);
    // Counts every logUpdated notice; the tests compare this with the number of rows, or of
    // attempts, that should have told the window.
    QObject::connect(&log_, &LogViewController::logUpdated, [this] { ++updated_; });
    // The emulator must be listening before any test asks for its port.
    ASSERT_TRUE(emulator_.start());
  }
  // Disconnects whichever client is still connected or connecting and waits until it says so, so
  // no session is running while the members are destroyed.
  void TearDown() override {
    for (const auto& client : {std::static_pointer_cast<NetworkClient>(live_), std::static_pointer_cast<NetworkClient>(setup_)}) {
      if (client->isConnected() || client->isConnecting()) {
        client->disconnect();
        EXPECT_TRUE(waitUntil([&] { return client->isDisconnected(); }));
      }
    }
  }

  // A live client connected as the wall connects it: with its sites attached.
  void connectLive(std::vector<std::shared_ptr<SiteInfo>> sites) {
    // Each site goes in as a std::any; every attached site gets its own row for each record, in
    // attachment order.
    std::vector<std::any> attachments(sites.begin(), sites.end());
    live_->setAttachments(attachments);
    live_->connectToHost("127.0.0.1", emulator_.port(), "admin", "admin");
    // Waits for both sides: the client reports connected and the emulator has counted the login,
    // so later sends reach a logged-in session.
    ASSERT_TRUE(waitUntil([&] { return live_->isConnected(); }));
    ASSERT_TRUE(emulator_.waitForLogins(1));
  }
  void send(uint16_t type, const Bytes& payload) { ASSERT_TRUE(emulator_.send(type, payload)); }
  // Messages are handled in order: once the client saw this one, it saw every one before.
  void fence() {
    // Marker message: the count of preset-label notices before it is taken so that waiting for one
    // more means this marker, and everything sent earlier, has been handled.
    const size_t before = liveLog_.count(LivePTZPresetLabelsReceivedNotification);
    send(MessageTypePTZ, live::presetLabels(0, {"fence"}));
    ASSERT_TRUE(liveLog_.waitForCount(LivePTZPresetLabelsReceivedNotification, before + 1));
  }
  std::vector<QString> titles() const {
    std::vector<QString> result;
    // Titles in the log's own order, newest first.
    for (const LogCellInfo& item : log_.logItemArray()) result.push_back(item.title());
    return result;
  }

  // Declared first, so it is destroyed after the clients and the emulator that use it.
  std::shared_ptr<NetworkThread> thread_ = std::make_shared<NetworkThread>();
  emulator::RecorderEmulator emulator_;
  std::shared_ptr<LiveClient> live_ = LiveClient::create(thread_);
  std::shared_ptr<SetupClient> setup_ = SetupClient::create(thread_);
  // Records only the two notifications these tests wait on.
  test::NotificationLog liveLog_{live_.get(), {LivePTZPresetLabelsReceivedNotification, NetworkDisconnectedNotification}};
  LogViewController log_;
  int updated_ = 0;
};

TEST_F(EventLogLoopback, AMotionMaskOfFourCamerasLogsEachSetCameraNewestOnTop) {
  connectLive({site("Shop")});
  // Motion (type 2) over 4 cameras with mask 0x5: bits 0 and 2 are set, so the rows are cameras 1
  // and 3, and camera 3, added last, is on top.
  send(MessageTypeEventInfo, live::event(2, 4, 0x5));
  ASSERT_TRUE(waitUntil([&] { return log_.logItemArray().size() == 2; }));
  EXPECT_EQ(titles(), (std::vector<QString>{QStringLiteral("Motion 3 (Shop)"), QStringLiteral("Motion 1 (Shop)")}));
  EXPECT_EQ(updated_, 2);  // one notice per row
  for (const LogCellInfo& item : log_.logItemArray()) {
    EXPECT_FALSE(item.image().isNull());
    // Each row carries a 24 by 24 icon.
    EXPECT_EQ(item.image().size(), QSize(24, 24));
    EXPECT_FALSE(item.subtitle().isEmpty());  // the time of arrival
  }
}

TEST_F(EventLogLoopback, EveryKindOfEventAndTheFourSystemRows) {
  connectLive({site("Shop")});
  // Motion {4, 0x1} gives Motion 1, sensor {4, 0x2} gives Sensor 2 and text-in {4, 0x8} gives
  // Text-In 4. All eight system flags are set, yet only four of them make rows. They are added
  // after the camera rows, so they end up on top.
  send(MessageTypeEventInfo, live::allEvents({4, 0x1}, {4, 0x2}, {4, 0x8}, {true, true, true, true, true, true, true, true}));
  fence();
  EXPECT_EQ(titles(), (std::vector<QString>{
                          QStringLiteral("Record Disk Full (Shop)"),
                          QStringLiteral("Disk Bad (Shop)"),
                          QStringLiteral("S.M.A.R.T. Temperature (Shop)"),
                          QStringLiteral("S.M.A.R.T. Bad (Shop)"),
                          QStringLiteral("Text-In 4 (Shop)"),
                          QStringLiteral("Sensor 2 (Shop)"),
                          QStringLiteral("Motion 1 (Shop)"),
                      }));
}

TEST_F(EventLogLoopback, NoCameraBeyondThe32TheMaskHolds) {
  connectLive({site("Shop")});
  // Count 40 with mask 0x80000001 sets bits 0 and 31. That gives cameras 1 and 32; a count above
  // 32 never yields a camera 33.
  send(MessageTypeEventInfo, live::event(2, 40, 0x80000001));
  fence();
  EXPECT_EQ(titles(), (std::vector<QString>{QStringLiteral("Motion 32 (Shop)"), QStringLiteral("Motion 1 (Shop)")}));
}

TEST_F(EventLogLoopback, AFanFailureAloneLogsAndPostsNothing) {
  connectLive({site("Shop")});
  // Only the last flag, fan failure, is set. No row is made, and updated_ staying 0 shows there is
  // no notice without a row.
  send(MessageTypeEventInfo, live::systemEvent({false, false, false, false, false, false, false, true}));
  fence();
  EXPECT_TRUE(log_.logItemArray().empty());
  EXPECT_EQ(updated_, 0);
}

TEST_F(EventLogLoopback, AClientOfTwoSitesLogsTheRecordForEach) {
  connectLive({site("Shop"), site("Depot")});
  // Sensor (type 3), mask 0x1, gives Sensor 1 for each of the two sites. Depot was attached
  // second, so its row is added last and sits on top.
  send(MessageTypeEventInfo, live::event(3, 4, 0x1));
  fence();
  EXPECT_EQ(titles(), (std::vector<QString>{QStringLiteral("Sensor 1 (Depot)"), QStringLiteral("Sensor 1 (Shop)")}));
}

TEST_F(EventLogLoopback, TheRecordersCloseIsLoggedWithItsReason) {
  connectLive({site("Shop")});
  // A close from the recorder's side gives the remote-closed reason, whose row carries the
  // recorder's words.
  emulator_.lastSession()->close();
  ASSERT_TRUE(liveLog_.waitForCount(NetworkDisconnectedNotification, 1));
  EXPECT_EQ(titles(), (std::vector<QString>{QStringLiteral("Network Disconnected : Disconnected by remote site. (Shop)")}));
  EXPECT_EQ(log_.logItemArray().front().image().size(), QSize(24, 24));
}

// A recorder that hangs after two keep-alives: the row says the client timed out and
// after how long. The client's silence clock is the test's.
TEST_F(EventLogLoopback, AHungRecordersTimeOutIsLoggedWithItsWords) {
  // Fake clock for the client's silence watch; it is atomic because the network thread reads it
  // while the test writes it.
  std::atomic<int64_t> clockMs{0};
  live_->setSilenceClock([&] { return SilenceWatch::TimePoint(std::chrono::milliseconds(clockMs.load())); });
  // A 5 ms check interval lets the watch notice the clock's jump quickly in real time.
  live_->setSilenceCheckInterval(std::chrono::milliseconds(5));
  connectLive({site("Shop")});
  // Two keep-alives, at 3000 and 6000 ms. Each time the test waits until the emulator sees an
  // Alive packet from the client, so the last receipt is known to have happened at 6000 ms.
  for (int64_t at : {3'000, 6'000}) {
    clockMs = at;
    send(MessageTypeAlive, {});
    ASSERT_TRUE(emulator_.waitForPacket(MessageTypeAlive));
  }
  emulator_.lastSession()->hang();
  // 22500 - 6000 = 16500 ms of silence, which the row gives in whole seconds as 16 s.
  clockMs = 22'500;
  ASSERT_TRUE(liveLog_.waitForCount(NetworkDisconnectedNotification, 1));
  EXPECT_EQ(titles(), (std::vector<QString>{QStringLiteral(
                          "Network Disconnected : Timed out: nothing received from the recorder for 16 s (Shop)")}));
}

// A connection that breaks or fails says how in its row: a reset by the recorder,
// then a recorder no longer listening.
TEST_F(EventLogLoopback, AConnectionThatBreaksOrFailsSaysHowInItsRow) {
  connectLive({site("Shop")});
  // The first disconnection, a reset, becomes the lower row.
  emulator_.lastSession()->reset();
  ASSERT_TRUE(liveLog_.waitForCount(NetworkDisconnectedNotification, 1));
  uint16_t closedPort = 0;
  {
    // Started and then destroyed within this scope, it leaves a port on which nothing listens, so
    // a connection to it is refused.
    emulator::RecorderEmulator gone;
    ASSERT_TRUE(gone.start());
    closedPort = gone.port();
  }
  // The refused attempt is the second notification, and its row goes on top.
  live_->connectToHost("127.0.0.1", closedPort, "admin", "admin");
  ASSERT_TRUE(liveLog_.waitForCount(NetworkDisconnectedNotification, 2));
  EXPECT_EQ(titles(), (std::vector<QString>{
                          QStringLiteral("Network Disconnected : Disconnected: connection refused (Shop)"),
                          QStringLiteral("Network Disconnected : Disconnected: connection reset by the recorder (Shop)"),
                      }));
}

// A recorder away for 30 reconnection attempts between two motion rows: three rows, the
// attempts counted in one.
TEST_F(EventLogLoopback, ARecorderAwayForThirtyAttemptsIsOneRowBetweenTwoMotionRows) {
  connectLive({site("Shop")});
  send(MessageTypeEventInfo, live::event(2, 4, 0x1));
  fence();
  live_->disconnect();  // the operator's own: no row
  ASSERT_TRUE(liveLog_.waitForCount(NetworkDisconnectedNotification, 1));
  uint16_t closedPort = 0;
  {
    emulator::RecorderEmulator gone;
    ASSERT_TRUE(gone.start());
    closedPort = gone.port();
  }
  // Each refused attempt has its own notification, so the count is 1 + attempt because of the
  // operator's disconnect before.
  for (size_t attempt = 1; attempt <= 30; ++attempt) {
    live_->connectToHost("127.0.0.1", closedPort, "admin", "admin");
    ASSERT_TRUE(liveLog_.waitForCount(NetworkDisconnectedNotification, 1 + attempt));
  }
  live_->connectToHost("127.0.0.1", emulator_.port(), "admin", "admin");
  // This is the second login the emulator counts, after the first connection.
  ASSERT_TRUE(emulator_.waitForLogins(2));
  ASSERT_TRUE(waitUntil([&] { return live_->isConnected(); }));
  send(MessageTypeEventInfo, live::event(2, 4, 0x2));
  fence();
  // The thirty refused attempts fold into the single middle row.
  EXPECT_EQ(titles(), (std::vector<QString>{
                          QStringLiteral("Motion 2 (Shop)"),
                          QStringLiteral("Network Disconnected : Disconnected: connection refused (Shop)"),
                          QStringLiteral("Motion 1 (Shop)"),
                      }));
  // The folded row's subtitle counts the attempts and gives the time of the first one.
  const QString& since = log_.logItemArray()[1].subtitle();
  EXPECT_TRUE(since.startsWith(QStringLiteral("30 times since "))) << since.toStdString();
  // 32 = 2 motion rows + 30 attempts: a folded attempt adds no row but still sends a notice.
  EXPECT_EQ(updated_, 32) << "each attempt still tells the window";
}

TEST_F(EventLogLoopback, ARefusedLiveLoginIsLoggedWithItsReason) {
  emulator::RecorderConfig config;
  // Login code 3 is the refusal that the row reads as "Unknown user.".
  config.loginCode = 3;
  emulator_.setConfig(config);
  // Attachments are set directly, because connectLive would wait for a connection that never
  // comes.
  live_->setAttachments({std::any(site("Shop"))});
  live_->connectToHost("127.0.0.1", emulator_.port(), "nobody", "x");
  ASSERT_TRUE(liveLog_.waitForCount(NetworkDisconnectedNotification, 1));
  EXPECT_EQ(titles(), (std::vector<QString>{QStringLiteral("Network Disconnected : Unknown user. (Shop)")}));
}

TEST_F(EventLogLoopback, TheUsersOwnDisconnectIsNotLogged) {
  connectLive({site("Shop")});
  live_->disconnect();
  ASSERT_TRUE(liveLog_.waitForCount(NetworkDisconnectedNotification, 1));
  EXPECT_TRUE(log_.logItemArray().empty());
}

TEST_F(EventLogLoopback, RemoteSetupDisconnectionsAreNeverLogged) {
  // The setup client's own notification log, separate from liveLog_, which watches only the live
  // client.
  test::NotificationLog setupLog(setup_.get(), {NetworkDisconnectedNotification});
  // Even with a site attached, closed by the recorder or refused at login.
  setup_->setAttachments({std::any(site("Shop"))});
  setup_->connectToHost("127.0.0.1", emulator_.port(), "admin", "admin");
  ASSERT_TRUE(waitUntil([&] { return setup_->isConnected(); }));
  ASSERT_TRUE(emulator_.waitForLogins(1));
  emulator_.lastSession()->close();
  ASSERT_TRUE(setupLog.waitForCount(NetworkDisconnectedNotification, 1));
  // The close reached the setup client with the same remote-closed reason that makes a row for a
  // live client.
  EXPECT_EQ(*setupLog.named(NetworkDisconnectedNotification)[0].get<int>(NetworkDisconnectionReasonKey),
            NetworkDisconnectionReasonRemoteClosed);

  emulator::RecorderConfig config;
  config.loginCode = 3;
  emulator_.setConfig(config);
  setup_->connectToHost("127.0.0.1", emulator_.port(), "nobody", "x");
  // After the refused login, two disconnections have passed and neither one made a row or a
  // notice.
  ASSERT_TRUE(setupLog.waitForCount(NetworkDisconnectedNotification, 2));
  EXPECT_TRUE(log_.logItemArray().empty());
  EXPECT_EQ(updated_, 0);
}

// A controller alone, without the emulator: only its row bound and its clear are tested.
TEST(EventLog, AThousandRowsStayAThousandAndTheClearEmptiesThem) {
  LogViewController log;
  log.loadView(nullptr, nullptr);
  int updated = 0;
  QObject::connect(&log, &LogViewController::logUpdated, [&] { ++updated; });
  // MaxRows rows titled "0" to "999", then "new": the oldest, "0", is dropped, so "1" is last.
  for (int i = 0; i < logview::MaxRows; ++i) log.addLogItem(QString::number(i), QString(), QImage());
  log.addLogItem(QStringLiteral("new"), QString(), QImage());
  EXPECT_EQ(log.logItemArray().size(), 1000u);
  EXPECT_EQ(log.logItemArray().front().title(), QStringLiteral("new"));
  EXPECT_EQ(log.logItemArray().back().title(), QStringLiteral("1"));
  // 1001 adds give 1001 notices, including the add that dropped a row.
  EXPECT_EQ(updated, 1001);

  int cleared = 0;
  QObject::connect(&log, &LogViewController::logCleared, [&] { ++cleared; });
  // Clearing empties the rows and emits logCleared exactly once.
  log.clearAllItem();
  EXPECT_TRUE(log.logItemArray().empty());
  EXPECT_EQ(cleared, 1);
}

TEST(EventLog, TheSubtitleIsTheMomentOfArrivalAsText) {
  // The year is read before and after the call, so a call made just as the year turns still
  // matches one of them.
  const int before = QDate::currentDate().year();
  const QString now = LogViewController::currentTime();
  const int after = QDate::currentDate().year();
  // The recorder's DateTime text of this very moment: this year is in it.
  EXPECT_TRUE(now.contains(QString::number(before)) || now.contains(QString::number(after))) << now.toStdString();
}

}  // namespace
}  // namespace zelvo
