/*
 * Checks Packet, a growable byte block with a cursor and a limit, as the network code builds and
 * sends it. A packet made for a message type starts with an eight-byte header: its third and
 * fourth bytes hold the type, and its last four hold the payload length, big-endian, which pack()
 * fills in. Typed and raw pushes write the payload and grow the block in 4096-byte steps, up to
 * HeaderSize plus MaxPayloadSize. A push past that cap marks the packet failed. create() returns
 * null for hostile capacities.
 */
#include "Network/Packet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace zelvo {
namespace {

using Bytes = std::vector<uint8_t>;

// The bytes a send would take run from the cursor to the limit; after pack() they are exactly the
// header and the payload.
Bytes toSend(const Packet& packet) {
  return Bytes(packet.bufferAt(packet.position()), packet.bufferAt(packet.limit()));
}

// Also built in a block of its header's size (a keep-alive's answer), which grows
// if anything is pushed after all.
TEST(Packet, KeepAliveIsEightBytes) {
  // A capacity of 0 is raised to HeaderSize, so even an empty block has room for the header;
  // DefaultCapacity is kept as it is.
  for (int64_t capacity : {Packet::DefaultCapacity, Packet::HeaderSize, int64_t{0}}) {
    SCOPED_TRACE(capacity);
    auto packet = Packet::createWithMessageType(MessageTypeAlive, capacity);
    EXPECT_EQ(packet->capacity(), std::max(capacity, Packet::HeaderSize));
    auto grown = Packet::createWithMessageType(MessageTypeAlive, capacity);
    packet->pack();
    EXPECT_EQ(toSend(*packet), (Bytes{0x06, 0x17, 0x00, 0x07, 0, 0, 0, 0}));
    EXPECT_EQ(packet->payloadSize(), 0u);
    // Two bytes pushed past a header-sized block force it to grow, and pack() then writes 2 into
    // the length field.
    grown->pushUint16(0xBEEF);
    grown->pack();
    EXPECT_EQ(toSend(*grown), (Bytes{0x06, 0x17, 0x00, 0x07, 0, 0, 0, 2, 0xBE, 0xEF}));
  }
}

TEST(Packet, PackWritesThePayloadLength) {
  auto packet = Packet::createWithMessageType(MessageTypeVideoChannelMask);
  packet->pushUint32(0xA);
  packet->pushString("abc");
  packet->pack();
  // The length is 10: 4 for the uint32, 2 for the string's length (3), 3 characters and a
  // terminating zero.
  EXPECT_EQ(toSend(*packet), (Bytes{0x06, 0x17, 0x01, 0x03, 0, 0, 0, 10, 0, 0, 0, 0xA, 0, 3, 'a', 'b', 'c', 0}));
}

TEST(Packet, HeaderReadsIgnoreTheCursor) {
  auto packet = Packet::createWithMessageType(MessageTypePlaybackMediaFrame);
  packet->pushUint16(1);
  packet->pack();
  // Offsets 0, 5 and 9 put the cursor at the start, inside the header and on the last payload byte
  // of this ten-byte packet.
  for (int64_t position : {0, 5, 9}) {
    packet->seek(position);
    EXPECT_EQ(packet->messageType(), MessageTypePlaybackMediaFrame);
    EXPECT_EQ(packet->payloadSize(), 2u);
  }
  packet->flip();
  EXPECT_EQ(packet->messageType(), MessageTypePlaybackMediaFrame);
}

TEST(Packet, DefaultsAndPadding) {
  auto packet = Packet::create();
  // create() with no arguments gives a 32768-byte limit and no padding; the second argument of
  // create() sets the padding.
  EXPECT_EQ(packet->limit(), 32768);
  EXPECT_EQ(packet->byteOrder(), 2);
  EXPECT_EQ(packet->padding(), 0u);
  auto receive = Packet::create(100, 8);
  EXPECT_EQ(receive->limit(), 100);
  EXPECT_EQ(receive->padding(), 8u);
}

struct GrowthCase {
  const char* name;
  int64_t capacity;
  int64_t index;
  int64_t length;
  int64_t expectedLimit;
};

class PacketGrowth : public ::testing::TestWithParam<GrowthCase> {};

// The block grows only when the write end passes the limit, and the new limit is (end / 4096 + 1)
// × 4096. An end of 8192 gives 12288, 4097 gives 8192 and 32860 gives 36864. An end equal to the
// limit, as in fits, needs no growth.
TEST_P(PacketGrowth, GrowsToTheNextStepPastTheWriteEnd) {
  const GrowthCase& c = GetParam();
  auto packet = Packet::create(c.capacity, 8);
  packet->pushUint8(0x5A, 0);
  Bytes payload(static_cast<size_t>(c.length), 0xC3);
  packet->pushBytes(payload.data(), c.length, c.index);
  EXPECT_FALSE(packet->isFailed());
  EXPECT_EQ(packet->limit(), c.expectedLimit);
  EXPECT_EQ(packet->padding(), 8u);
  EXPECT_EQ(packet->popUint8At(0), 0x5A);  // the content moved with the block
  EXPECT_EQ(packet->popUint8At(c.index + c.length - 1), 0xC3);
}

INSTANTIATE_TEST_SUITE_P(Table, PacketGrowth,
                         ::testing::Values(GrowthCase{"fits", 4096, 1, 4095, 4096},
                                           GrowthCase{"ends_on_step_gets_another", 4096, 4092, 4100, 12288},
                                           GrowthCase{"one_past", 4096, 4096, 1, 8192},
                                           GrowthCase{"from_default", 32768, 32760, 100, 36864},
                                           GrowthCase{"far_index", 16, 10000, 4, 12288}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Packet, TypedPushesGrowTheBlock) {
  auto packet = Packet::create(8);
  packet->seek(8);
  packet->pushUint64(0x1122334455667788ull);
  EXPECT_EQ(packet->limit(), 4096);
  EXPECT_EQ(packet->popUint64At(8), 0x1122334455667788ull);
}

// Index HeaderSize + MaxPayloadSize − 1 is the last byte allowed and one further fails. An index
// of 2^40 also fails, and no block is grown for it.
TEST(Packet, CannotGrowPastTheCap) {
  auto packet = Packet::createWithMessageType(MessageTypeLiveMediaFrame);
  uint8_t byte = 1;
  packet->pushBytes(&byte, 1, Packet::HeaderSize + Packet::MaxPayloadSize - 1);
  EXPECT_FALSE(packet->isFailed());
  packet->pushBytes(&byte, 1, Packet::HeaderSize + Packet::MaxPayloadSize);
  EXPECT_TRUE(packet->isFailed());
  auto hostile = Packet::create(64);
  hostile->pushBytes(&byte, 1, int64_t{1} << 40);
  EXPECT_TRUE(hostile->isFailed());
  EXPECT_EQ(hostile->limit(), 64);  // nothing was allocated for it
}

TEST(Packet, CreateRefusesHostileCapacities) {
  EXPECT_EQ(Packet::create(-1), nullptr);
  EXPECT_EQ(Packet::create(int64_t{1} << 40), nullptr);
}

}  // namespace
}  // namespace zelvo
