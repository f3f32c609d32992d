// Framing of the received byte stream and the send path, over a scripted stream.
#include <gtest/gtest.h>

#include "Network/FakeClientFixture.h"

namespace zelvo::test {
namespace {

using Framing = FakeClient;

// Three packets and two keep-alives, one of them empty in the middle.
Bytes mixedStream() {
  return concat({framePacket(UnknownType, {1, 2, 3}), keepAliveBytes(), framePacket(OtherUnknownType, {}),
                 framePacket(ThirdUnknownType, Bytes(40, 0xAB)), keepAliveBytes()});
}

void expectMixedStream(const TestClient& client, const FakeByteStream& stream) {
  auto packets = client.analyzedPackets();
  ASSERT_EQ(packets.size(), 5u);
  EXPECT_EQ(client.analyzedTypes(), (std::vector<uint16_t>{UnknownType, MessageTypeAlive, OtherUnknownType, ThirdUnknownType, MessageTypeAlive}));
  EXPECT_EQ(packets[0].payload, (Bytes{1, 2, 3}));
  EXPECT_TRUE(packets[1].payload.empty());
  EXPECT_EQ(packets[2].limit, Packet::HeaderSize);
  EXPECT_EQ(packets[3].payload, Bytes(40, 0xAB));
  EXPECT_EQ(packets[4].limit, Packet::HeaderSize);
  // Both keep-alives answered, each with an empty keep-alive.
  EXPECT_EQ(stream.written(), concat({keepAliveBytes(), keepAliveBytes()}));
}

// All five frames arrive in one receive, and the read counter must move by exactly one, so the
// client has to parse every complete frame it already holds in a single read event instead of
// waiting for further events.
TEST_F(Framing, SeveralPacketsInOneChunkArriveInOrderInOneReadEvent) {
  logIn();
  int readsBefore = stream->reads();
  stream->receive(mixedStream());
  EXPECT_EQ(stream->reads() - readsBefore, 1);
  expectMixedStream(*client, *stream);
}

// For each split from 1 to size-1, a fresh client receives the stream in two chunks. This covers
// cuts inside a header, inside a payload and exactly on frame boundaries, including both edges of
// the empty packet. makeClient and logIn are repeated so each split starts from empty framing
// state.
TEST_F(Framing, APacketSplitAtEveryOffsetIsCompletedByTheNextChunk) {
  const Bytes all = mixedStream();
  for (size_t split = 1; split < all.size(); ++split) {
    SCOPED_TRACE("split at " + std::to_string(split));
    makeClient(1);
    logIn();
    // The casts give the iterator arithmetic a signed offset; the two chunks together always hold
    // every byte exactly once.
    stream->receive(Bytes(all.begin(), all.begin() + static_cast<long>(split)));
    stream->receive(Bytes(all.begin() + static_cast<long>(split), all.end()));
    expectMixedStream(*client, *stream);
    // Stops at the first failing split so the trace names one offset rather than repeating the
    // failure for every later one.
    if (HasFailure()) return;
  }
}

// The extreme split: every byte is its own chunk, so each header and payload must be accumulated
// across many read events and still yield the same five packets and two replies.
TEST_F(Framing, OneByteAtATime) {
  logIn();
  for (uint8_t byte : mixedStream()) stream->receive({byte});
  expectMixedStream(*client, *stream);
}

// A zero-payload frame that ends its chunk must be delivered at once, with its limit at the end of
// the header, not held while waiting for payload bytes that will never come.
TEST_F(Framing, AnEmptyPacketEndingAChunkIsHandedOverFlipped) {
  logIn();
  stream->receive(framePacket(OtherUnknownType, {}));
  auto packets = client->analyzedPackets();
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].limit, Packet::HeaderSize);
  EXPECT_TRUE(packets[0].payload.empty());
}

// Covers a keep-alive alone in a chunk and one followed by another packet in the same chunk.
// Analyzed types accumulate across both receives, so the first MessageTypeAlive comes from the
// first receive.
TEST_F(Framing, AKeepAliveIsAnsweredAtTheEndAndInTheMiddleOfAChunk) {
  logIn();
  stream->receive(keepAliveBytes());
  EXPECT_EQ(stream->written(), keepAliveBytes());
  // Clearing here lets the next check count only the reply to the second keep-alive.
  stream->clearWritten();
  stream->receive(concat({keepAliveBytes(), framePacket(UnknownType, {9})}));
  EXPECT_EQ(stream->written(), keepAliveBytes());
  EXPECT_EQ(client->analyzedTypes(), (std::vector<uint16_t>{MessageTypeAlive, MessageTypeAlive, UnknownType}));
}

// Each receive block is sized once for its own payload, after a large one too; a
// keep-alive's is its header.
TEST_F(Framing, EachReceiveBufferIsSizedForItsOwnPayload) {
  // A 100000-byte payload comes first, then a 1-byte payload and a keep-alive. The capacities show
  // the buffer is sized per packet and not reused from the large one: the second has HeaderSize +
  // 1, not HeaderSize + 100000.
  logIn();
  stream->receive(concat({framePacket(UnknownType, Bytes(100000, 1)), framePacket(OtherUnknownType, {2}),
                          keepAliveBytes()}));
  auto packets = client->analyzedPackets();
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0].payload.size(), 100000u);
  EXPECT_EQ(packets[0].capacity, Packet::HeaderSize + 100000);
  EXPECT_EQ(packets[1].capacity, Packet::HeaderSize + 1);
  EXPECT_EQ(packets[2].capacity, Packet::HeaderSize);
}

// The header announces exactly MaxPayloadSize, and the payload is fed in ReadChunkSize chunks
// until that many bytes are sent. The packet must be delivered once and the connection must stay
// up, so the cap is inclusive.
TEST_F(Framing, APayloadOfExactlyTheCapIsReceived) {
  logIn();
  const Bytes header = frameHeader(UnknownType, static_cast<uint32_t>(Packet::MaxPayloadSize));
  stream->receive(header);
  const Bytes chunk(NetworkClient::ReadChunkSize, 0x5A);
  for (int64_t sent = 0; sent < Packet::MaxPayloadSize; sent += NetworkClient::ReadChunkSize) stream->receive(chunk);
  ASSERT_EQ(client->analyzed(), 1);
  EXPECT_EQ(client->analyzedPackets()[0].payload.size(), static_cast<size_t>(Packet::MaxPayloadSize));
  EXPECT_TRUE(client->isConnected());
}

// A named header length that must be refused; the name becomes the test's suffix through the
// instantiation below.
struct HostileLength {
  const char* name;
  uint32_t length;
};

class HostileLengths : public FakeClient, public ::testing::WithParamInterface<HostileLength> {};

// The header is followed by only 100 payload bytes, so the refusal has to come from the header
// alone. The test expects the PacketTooLarge error under the stream-error reason, a closed stream
// and nothing analyzed.
TEST_P(HostileLengths, DisconnectWithReason8AndAllocateNothing) {
  logIn();
  stream->receive(concat({frameHeader(MessageTypeLiveMediaFrame, GetParam().length), Bytes(100, 0)}));
  auto last = observer->lastDisconnect();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->reason, NetworkDisconnectionReasonStreamError);
  ASSERT_TRUE(last->error);
  EXPECT_EQ(last->error->code, NetworkClientErrorPacketTooLarge);
  EXPECT_NE(last->error->description.find("too large"), std::string::npos);
  EXPECT_TRUE(stream->isClosed());
  EXPECT_EQ(client->analyzed(), 0);
}

// Two lengths are tried: the first one past 16 * 1024 * 1024, and the largest a uint32 length
// field can carry. Both must end the connection the same way.
INSTANTIATE_TEST_SUITE_P(Lengths, HostileLengths,
                         ::testing::Values(HostileLength{"OneOverTheCap", 16 * 1024 * 1024 + 1},
                                           HostileLength{"Largest", 0xFFFFFFFF}),
                         [](const auto& info) { return std::string(info.param.name); });

// During the handshake, Busy ends the connection with the Busy reason. The sync reply in the same
// chunk comes after the teardown and must be dropped; accepting it would write a login request and
// post a second notification.
TEST_F(Framing, TheRestOfAChunkIsDroppedOnceTheConnectionIsTornDown) {
  connectAndOpen();
  // Drops the sync request written on open, so written() shows only what follows the Busy packet.
  stream->clearWritten();
  // Busy, then a sync reply that must not be looked at.
  stream->receive(concat({framePacket(MessageTypeBusy, {}),
                          framePacket(MessageTypeSync, emulator::syncReplyPayload({}))}));
  auto last = observer->lastDisconnect();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->reason, NetworkDisconnectionReasonBusy);
  EXPECT_EQ(observer->count(NetworkDisconnectedNotification), 1u);
  EXPECT_TRUE(stream->written().empty());  // no login request went out
  EXPECT_EQ(client->loginStatus(), NetworkLoginStatusDisconnected);
}

// planWrites({3}) lets the stream take only 3 bytes of the first packet. The second sendPacket
// must then queue behind it without calling write, and the backlog counts every byte of both
// packets not yet taken.
TEST_F(Framing, APacketSentWhileAnotherIsPartlyWrittenWaitsBehindIt) {
  logIn();
  const Bytes first = framePacket(MessageTypeVideoChannelMask, {1, 2, 3, 4, 5, 6, 7, 8});
  const Bytes second = framePacket(MessageTypeAudioChannelMask, {9, 9});
  const int callsBefore = stream->writeCalls();
  stream->planWrites({3});
  client->sendPacket(packet(MessageTypeVideoChannelMask, {1, 2, 3, 4, 5, 6, 7, 8}));
  client->sendPacket(packet(MessageTypeAudioChannelMask, {9, 9}));
  EXPECT_EQ(stream->written(), Bytes(first.begin(), first.begin() + 3));
  EXPECT_EQ(stream->writeCalls() - callsBefore, 1);  // the second was queued, not written

  // Worked: the backlog is first.size() + second.size() - 3, because only the 3 bytes already
  // written are gone.
  EXPECT_EQ(client->sendBacklog(), static_cast<int64_t>(first.size() + second.size() - 3));

  // One write per event, of all that waits; the stream takes what it can.
  stream->planWrites({4, 0});
  // One write per event carries all waiting bytes. With the plan {4, 0}, this event takes 4 more
  // bytes, so 3 + 4 = 7 bytes of the first packet are out, and the next event takes none.
  stream->signalSpaceAvailable();
  EXPECT_EQ(stream->written(), Bytes(first.begin(), first.begin() + 7));
  stream->signalSpaceAvailable();  // nothing taken: all still waits
  EXPECT_EQ(stream->written(), Bytes(first.begin(), first.begin() + 7));
  // With no plan left, the stream takes everything, so the rest of the first packet and all of the
  // second go out and the backlog reaches zero.
  stream->signalSpaceAvailable();
  EXPECT_EQ(stream->written(), concat({first, second}));
  EXPECT_EQ(client->sendBacklog(), 0);
  const int callsAfter = stream->writeCalls();
  // With an empty backlog, a space-available event must not call write at all.
  stream->signalSpaceAvailable();  // nothing left: nothing written
  EXPECT_EQ(stream->writeCalls(), callsAfter);
  EXPECT_TRUE(client->isConnected());
}

// A stream that takes nothing now has no room yet: the packet waits for it, and
// the next goes behind it. Nothing is lost.
TEST_F(Framing, AWriteOfZeroBytesKeepsThePacketUntilThereIsRoom) {
  // The first write takes zero bytes, so both packets wait in send order; the next space event
  // writes both in one go.
  logIn();
  stream->planWrites({0});
  client->sendPacket(packet(MessageTypeVideoChannelMask, {1}));
  client->sendPacket(packet(MessageTypeAudioChannelMask, {2}));
  EXPECT_TRUE(stream->written().empty());
  stream->signalSpaceAvailable();
  EXPECT_EQ(stream->written(), concat({framePacket(MessageTypeVideoChannelMask, {1}),
                                       framePacket(MessageTypeAudioChannelMask, {2})}));
  EXPECT_TRUE(client->isConnected());
}

// pushBytes with a limit of 1 << 40 marks the packet failed. sendPacket must drop it with a log
// line, and the next packet is written unaffected on a connection that stays up.
TEST_F(Framing, APacketThatCouldNotBeBuiltIsDroppedAndTheNextOneGoesOut) {
  logIn();
  LogCapture log;
  auto failed = Packet::createWithMessageType(MessageTypeVideoChannelMask);
  const uint8_t byte = 1;
  failed->pushBytes(&byte, 1, int64_t{1} << 40);  // past the cap: marked failed, nothing allocated
  ASSERT_TRUE(failed->isFailed());
  client->sendPacket(failed);
  client->sendPacket(packet(MessageTypeAudioChannelMask, {2}));
  EXPECT_TRUE(log.contains("Dropped a packet of type 259 that could not be built"));
  EXPECT_EQ(stream->written(), framePacket(MessageTypeAudioChannelMask, {2}));
  EXPECT_TRUE(client->isConnected());
}

// WriteFails makes the very first write fail. The client disconnects under the stream-error reason
// and carries the stream's own error description.
TEST_F(Framing, AFailedWriteDisconnectsWithTheStreamsError) {
  logIn();
  stream->planWrites({FakeByteStream::WriteFails});
  client->sendPacket(packet(MessageTypeVideoChannelMask, {1}));
  auto last = observer->lastDisconnect();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->reason, NetworkDisconnectionReasonStreamError);
  ASSERT_TRUE(last->error);
  EXPECT_EQ(last->error->description, "write failed");
}

// The first write takes 1 byte and leaves the rest queued; the failure comes while draining on the
// space event, so the queued path must disconnect just as a direct write does.
TEST_F(Framing, AFailedWriteWhileDrainingTheQueueDisconnects) {
  logIn();
  stream->planWrites({1, FakeByteStream::WriteFails});
  client->sendPacket(packet(MessageTypeVideoChannelMask, {1, 2}));
  stream->signalSpaceAvailable();
  auto last = observer->lastDisconnect();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->reason, NetworkDisconnectionReasonStreamError);
}

// receiveEnd stands for a read of zero bytes. It maps to RemoteClosed with no error object
// attached.
TEST_F(Framing, AReadOfZeroBytesIsAPeerClose) {
  logIn();
  stream->receiveEnd();
  auto last = observer->lastDisconnect();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->reason, NetworkDisconnectionReasonRemoteClosed);
  EXPECT_FALSE(last->error);
}

// An end-encountered event on its own does not disconnect; only a zero-byte read ends the
// connection.
TEST_F(Framing, EndEncounteredAloneChangesNothing) {
  logIn();
  stream->signalEndEncountered();
  EXPECT_TRUE(client->isConnected());
}

}  // namespace
}  // namespace zelvo::test
