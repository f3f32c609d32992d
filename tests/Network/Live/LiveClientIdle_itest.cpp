// An idle recorder over loopback, on the real clock: its first keep-alive comes at
// once after the login and the next ones every 20 s, no video is asked for, and
// nothing else is sent. The connection stays up. Slow by nature: it lives through
// three of those periods.
#include <gtest/gtest.h>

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

TEST(IdleRecorder, WhoseFirstKeepAliveComesAtOnceStaysConnectedForSixtyFiveSeconds) {
  emulator::RecorderConfig config;
  config.keepAliveInterval = 20s;
  config.firstKeepAlive = 200ms;
  emulator::RecorderEmulator recorder(config);
  ASSERT_TRUE(recorder.start());
  auto client = LiveClient::create();
  ClientObserver observer(*client);
  client->connectToHost("127.0.0.1", recorder.port(), "admin", "admin");
  ASSERT_TRUE(waitUntil([&] { return observer.count(NetworkLoginSucceedNotification) == 1; }));
  const auto loggedIn = std::chrono::steady_clock::now();
  auto answers = [&] {
    int n = 0;
    for (const auto& packet : recorder.received()) n += packet.type == MessageTypeAlive;
    return n;
  };

  // Ends early, and fails, if the connection is cut.
  waitUntil(
      [&] {
        return observer.count(NetworkDisconnectedNotification) > 0 || std::chrono::steady_clock::now() - loggedIn >= 65s;
      },
      90s);
  EXPECT_EQ(observer.count(NetworkDisconnectedNotification), 0u);
  EXPECT_TRUE(client->isConnected());
  // The keep-alives of 0.2, 20.2, 40.2 and 60.2 s all came and were answered on the
  // one connection.
  EXPECT_GE(answers(), 4);
  EXPECT_EQ(recorder.connectionCount(), 1);

  client->disconnect();
  EXPECT_TRUE(waitUntil([&] { return observer.count(NetworkDisconnectedNotification) == 1; }));
}

}  // namespace
}  // namespace zelvo
