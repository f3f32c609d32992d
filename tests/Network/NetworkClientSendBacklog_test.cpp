// What waits to be sent, over a scripted stream that takes only what the test
// lets it: bounded, counted, and a recorder that stops reading is cut, past the
// bound or once bytes have waited the stall time with none going out.
#include <gtest/gtest.h>

#include <chrono>

#include "Network/FakeClientFixture.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SendBacklog : public FakeClient {
 protected:
  // The connection ended as one whose recorder stopped reading, with the words the
  // event log's row and the status strip show.
  void expectCutForNotReading() {
    auto last = observer->lastDisconnect();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->reason, NetworkDisconnectionReasonStreamError);
    ASSERT_TRUE(last->error);
    EXPECT_EQ(last->error->code, NetworkClientErrorStoppedReading);
    EXPECT_EQ(NetworkDisconnectionErrorDescription(last->reason, &*last->error),
              "Disconnected: the recorder stopped reading");
    EXPECT_EQ(NetworkDisconnectionTimeOutDescription(last->reason, &*last->error),
              "Disconnected: the recorder stopped reading");
    EXPECT_EQ(client->loginStatus(), NetworkLoginStatusDisconnected);
    EXPECT_TRUE(stream->isClosed());
  }
  // Lets the stall clock run on while the test's event loop turns.
  static void let(Clock::duration time) {
    const Clock::time_point until = Clock::now() + time;
    waitUntil([&] { return Clock::now() >= until; }, 60s);
  }
};

// A recorder that floods keep-alives and reads nothing: the answers wait, each
// counted, until one more would pass the bound; then the connection ends, with
// exactly the bound held.
TEST_F(SendBacklog, ARecorderThatFloodsKeepAlivesAndReadsNothingIsCutAtTheBound) {
  logIn();
  stream->planWrites({0});
  LogCapture log;
  const int64_t answersThatFit = NetworkClient::SendBacklogLimit / Packet::HeaderSize;
  Bytes flood;
  for (int64_t i = 0; i < answersThatFit + 100; ++i) flood.insert(flood.end(), keepAliveBytes().begin(), keepAliveBytes().end());
  stream->receive(flood);

  expectCutForNotReading();
  EXPECT_EQ(client->largestSendBacklog(), NetworkClient::SendBacklogLimit);
  EXPECT_EQ(client->analyzed(), answersThatFit + 1);  // the one whose answer would pass it
  EXPECT_TRUE(stream->written().empty());
  EXPECT_TRUE(log.contains("recorder.test:9000 stopped reading: 1048576 bytes wait to be sent"));
  EXPECT_EQ(client->sendBacklog(), 0);  // let go of with the connection
}

// One packet larger than the bound still goes when nothing waits before it; the
// next one, while it waits, passes the bound.
TEST_F(SendBacklog, APacketLargerThanTheBoundGoesWhenNothingWaits) {
  logIn();
  stream->planWrites({0});
  client->sendPacket(packet(UnknownType, Bytes(static_cast<size_t>(NetworkClient::SendBacklogLimit), 7)));
  EXPECT_TRUE(client->isConnected());
  EXPECT_EQ(client->sendBacklog(), NetworkClient::SendBacklogLimit + Packet::HeaderSize);
  client->sendPacket(packet(UnknownType, {1}));
  expectCutForNotReading();
}

// Bytes that wait with none going out for the stall time end the connection, and
// not sooner. Bytes that go out, however few, restart the time; nothing waiting,
// nothing is judged.
TEST_F(SendBacklog, BytesThatWaitWithNoneGoingOutAreCutAfterTheStallTime) {
  constexpr auto Stall = 2000ms;
  client->setSendStallTimeout(Stall);
  logIn();
  stream->planWrites({0});
  client->sendPacket(packet(UnknownType, Bytes(100, 1)));
  ASSERT_EQ(client->sendBacklog(), 108);

  // A byte every twentieth of the stall time: slow, but the recorder reads.
  const Clock::time_point start = Clock::now();
  int steps = 0;
  while (Clock::now() - start < Stall * 3 / 2) {
    let(Stall / 20);
    stream->planWrites({1});
    stream->signalSpaceAvailable();
    ++steps;
    ASSERT_TRUE(client->isConnected()) << "cut after " << steps << " bytes went out";
  }
  EXPECT_EQ(client->sendBacklog(), 108 - steps);

  // All out: nothing waits, and nothing is judged however long it stays so.
  stream->signalSpaceAvailable();
  EXPECT_EQ(client->sendBacklog(), 0);
  let(Stall + 500ms);
  EXPECT_TRUE(client->isConnected());

  // Then the recorder stops reading.
  stream->planWrites({0});
  const Clock::time_point stopped = Clock::now();
  client->sendPacket(packet(UnknownType, {2}));
  ASSERT_TRUE(waitUntil([&] { return observer->count(NetworkDisconnectedNotification) == 1; }));
  EXPECT_GE(Clock::now() - stopped, Stall);
  expectCutForNotReading();
}

}  // namespace
}  // namespace zelvo::test
