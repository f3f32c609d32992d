// A recorder that hangs with its connection up, over loopback against the emulator:
// the live client cuts it with a time-out once its keep-alives stop, and leaves an
// idle recorder that keeps sending them alone. The client's silence clock is the
// test's, and the test sends the recorder's keep-alives: the clock moves on by the
// period before each one, so each is handled at the time named here.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "Network/ClientObserver.h"
#include "Network/Live/LiveClient.h"
#include "Network/MessageType.h"
#include "emulator/RecorderEmulator.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::ClientObserver;
using test::waitUntil;

class HungRecorder : public ::testing::Test {
 protected:
  void SetUp() override {
    recorder = std::make_unique<emulator::RecorderEmulator>();
    ASSERT_TRUE(recorder->start());
    client = LiveClient::create();
    client->setSilenceClock([this] {
      const int64_t now = clockMs.load();
      lastRead = now;
      ++reads;
      return SilenceWatch::TimePoint(std::chrono::milliseconds(now));
    });
    client->setSilenceCheckInterval(5ms);
    observer = std::make_unique<ClientObserver>(*client);
    login(1);
  }
  void TearDown() override {
    if (client && !client->isDisconnected()) {
      const size_t before = observer->count(NetworkDisconnectedNotification);
      client->disconnect();
      EXPECT_TRUE(waitUntil([&] { return observer->count(NetworkDisconnectedNotification) > before; }));
    }
    observer.reset();
    client.reset();
    recorder.reset();
  }

  void login(int logins) {
    client->connectToHost("127.0.0.1", recorder->port(), "admin", "admin");
    ASSERT_TRUE(waitUntil([&] { return observer->count(NetworkLoginSucceedNotification) == size_t(logins); }));
    ASSERT_TRUE(recorder->waitForLogins(logins));
  }
  // The client's answers to keep-alives on one connection.
  int answers(int connection) const {
    int n = 0;
    for (const auto& packet : recorder->received())
      if (packet.type == MessageTypeAlive && packet.connection == connection) ++n;
    return n;
  }
  // count keep-alives, period apart on the clock, the first period after now; each
  // answered before the next is sent.
  void keepAlivesComeEvery(std::chrono::seconds period, int count, int connection = 0) {
    for (int i = 0; i < count; ++i) {
      const int before = answers(connection);
      clockMs += std::chrono::milliseconds(period).count();
      ASSERT_TRUE(recorder->send(MessageTypeAlive, {}));
      ASSERT_TRUE(waitUntil([&] { return answers(connection) > before; })) << "keep-alive " << i;
    }
  }
  void advance(std::chrono::seconds by) { clockMs += std::chrono::milliseconds(by).count(); }
  // Sets the clock and waits until the client has checked the silence at that time
  // and gone on watching: a check that cuts schedules no other, so the second read
  // at this time never comes then.
  bool checkedAt(int64_t ms) {
    clockMs = ms;
    const int before = reads.load();
    return waitUntil([&] { return reads.load() >= before + 2 && lastRead.load() == ms; });
  }

  static constexpr int64_t LoginMs = 1'000'000;
  std::atomic<int64_t> clockMs{LoginMs};
  std::atomic<int64_t> lastRead{0};
  std::atomic<int> reads{0};
  std::unique_ptr<emulator::RecorderEmulator> recorder;
  std::shared_ptr<LiveClient> client;
  std::unique_ptr<ClientObserver> observer;
};

// Four times its gap of 10 s, and the second past it.
TEST_F(HungRecorder, ThatSentKeepAlivesEveryTenSecondsIsCutWithinFortyTwo) {
  keepAlivesComeEvery(10s, 5);
  recorder->lastSession()->hang();
  EXPECT_TRUE(client->isConnected());
  ASSERT_TRUE(checkedAt(clockMs.load() + 40'900));
  EXPECT_TRUE(client->isConnected());
  advance(1s);
  ASSERT_TRUE(waitUntil([&] { return observer->count(NetworkDisconnectedNotification) == 1; }));
  auto cut = observer->lastDisconnect();
  EXPECT_EQ(cut->reason, NetworkDisconnectionReasonStreamError);
  ASSERT_TRUE(cut->error);
  EXPECT_EQ(cut->error->code, NetworkClientErrorReceiveTimedOut);
  EXPECT_NE(cut->error->description.find("Timed out"), std::string::npos) << cut->error->description;
  // The client let the connection go; the recorder never closed it.
  ASSERT_TRUE(recorder->waitForClosed(0));

  // The usual reconnection: the new connection learns afresh, and a quiet spell
  // before any keep-alive of its own does not cut it.
  recorder->setConfig({});
  login(2);
  advance(3600s);
  const int before = recorder->connectionCount();
  ASSERT_TRUE(recorder->send(MessageTypeAlive, {}));
  ASSERT_TRUE(waitUntil([&] { return answers(1) == 1; }));
  EXPECT_TRUE(client->isConnected());
  EXPECT_EQ(recorder->connectionCount(), before);
}

TEST_F(HungRecorder, AnIdleRecorderSendingKeepAlivesEveryTwentySecondsIsNeverCut) {
  keepAlivesComeEvery(20s, 12);
  EXPECT_TRUE(client->isConnected());
  EXPECT_EQ(observer->count(NetworkDisconnectedNotification), 0u);
}

// Keep-alives every 3 s, and the recorder hangs after the second: the period is
// known (max(15 s, 4 x 3 s)), so the client cuts it once 15 s have passed since that
// keep-alive, in whole seconds, and says for how long it heard nothing: the log's
// figures say the same.
TEST_F(HungRecorder, ThatHangsAfterItsSecondKeepAliveIsCutFifteenSecondsOn) {
  test::LogCapture log;
  keepAlivesComeEvery(3s, 2);
  recorder->lastSession()->hang();
  // Quiet until 15 s have passed since the keep-alive, and not a moment less.
  for (int64_t at : {7'000, 13'000, 20'000, 21'000}) {
    ASSERT_TRUE(checkedAt(LoginMs + at)) << "cut before " << at << " ms";
    EXPECT_TRUE(client->isConnected());
  }
  EXPECT_EQ(observer->count(NetworkDisconnectedNotification), 0u);
  clockMs = LoginMs + 22'900;
  ASSERT_TRUE(waitUntil([&] { return observer->count(NetworkDisconnectedNotification) == 1; }));
  auto cut = observer->lastDisconnect();
  EXPECT_EQ(cut->reason, NetworkDisconnectionReasonStreamError);
  ASSERT_TRUE(cut->error);
  EXPECT_EQ(cut->error->code, NetworkClientErrorReceiveTimedOut);
  EXPECT_EQ(cut->error->description, "Timed out: nothing received from the recorder for 16 s");
  EXPECT_EQ(NetworkDisconnectionTimeOutDescription(cut->reason, &*cut->error), cut->error->description);
  EXPECT_TRUE(log.contains("Nothing from the recorder for 16 s (its keep-alives allow 15 s): disconnecting"));
  ASSERT_TRUE(recorder->waitForClosed(0));
}

// The recorder hangs right after its first keep-alive, 3 s after the login: no period
// is known yet, so the client waits as long as the slowest recorder's second one may
// take (a 90 s period, 40 % late), and cuts it once 128 s have passed since, in whole
// seconds.
TEST_F(HungRecorder, ThatHangsAfterItsFirstKeepAliveIsCutWithin130SecondsOfIt) {
  keepAlivesComeEvery(3s, 1);
  recorder->lastSession()->hang();
  for (int64_t at : {20'000, 63'000, 100'000, 129'000, 131'900}) {
    ASSERT_TRUE(checkedAt(LoginMs + at)) << "cut before " << at << " ms";
    EXPECT_TRUE(client->isConnected());
  }
  clockMs = LoginMs + 132'500;
  ASSERT_TRUE(waitUntil([&] { return observer->count(NetworkDisconnectedNotification) == 1; }));
  auto cut = observer->lastDisconnect();
  ASSERT_TRUE(cut->error);
  EXPECT_EQ(cut->error->code, NetworkClientErrorReceiveTimedOut);
  EXPECT_EQ(cut->error->description, "Timed out: nothing received from the recorder for 129 s");
  ASSERT_TRUE(recorder->waitForClosed(0));
}

}  // namespace
}  // namespace zelvo
