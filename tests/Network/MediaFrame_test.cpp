/*
 * Checks how MediaFrame reads a frame from a received Packet: the header fields, media data that
 * points into the packet, who owns the bytes afterwards, the date range check, the size checks,
 * and the option list with its title and codec entries. Each case builds bytes with the fixtures'
 * frameBytes and optionList, wraps them with received, and pops a MediaFrame from the packet.
 * readFrame does this in one call and can hand back the packet, so a case can compare positions
 * and pointers. A frame either shares its packet or lets go of it for a block of its own bytes,
 * and the kept cases tell which through a weak_ptr.
 */
#include "Network/MediaFrame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Network/MediaFrameFixtures.h"
#include "Network/Packet.h"

namespace zelvo {
namespace {

using test::Bytes;
using test::FrameHeader;
using test::frameBytes;
using test::optionList;
using test::received;
using test::text;

// Six bytes of media data for cases where its content does not matter; several cases size their
// headers against its length.
const Bytes Data = {0x00, 0x00, 0x00, 0x01, 0x67, 0x42};
// Data that fills most of a default-sized packet's block, as a key frame does.
const Bytes LargeData = [] {
  Bytes data(Packet::DefaultCapacity * 3 / 4);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  return data;
}();

// The packet is returned through keep only when asked for, so a case can compare its cursor and
// buffer with the frame's.
MediaFrame readFrame(const Bytes& payload, std::shared_ptr<Packet>* keep = nullptr) {
  auto packet = received(payload);
  MediaFrame frame;
  packet->popObject(frame);
  if (keep) *keep = packet;
  return frame;
}

// Only the type is set here, so every other expected value comes from FrameHeader's defaults. The
// channel mask 6 is the one that gives channel 1 in the description test.
TEST(MediaFrame, ReadsTheHeaderAndPointsIntoThePacket) {
  FrameHeader header;
  header.type = 1;
  std::shared_ptr<Packet> packet;
  MediaFrame frame = readFrame(frameBytes(header, LargeData, {}), &packet);
  EXPECT_EQ(frame.type(), MediaFrameTypeAudio);
  EXPECT_EQ(frame.syncIndex(), 3);
  EXPECT_EQ(frame.syncKeyID(), 7u);
  EXPECT_EQ(frame.channelMask().asUint32(), 6u);
  EXPECT_EQ(frame.mediaDataSize(), LargeData.size());
  EXPECT_EQ(frame.mediaID(), 0x0102030405060708ull);
  EXPECT_TRUE(frame.dateTime().isEqual(DateTime(2011, 3, 9, 13, 5, 9)));
  EXPECT_EQ(frame.width(), 704);
  EXPECT_EQ(frame.height(), 480);
  EXPECT_EQ(frame.timeStampScale(), 90000u);
  EXPECT_EQ(frame.timeStamp(), 123456789012ull);
  EXPECT_EQ(frame.relatedChannelMask().asUint32(), 0x10u);
  EXPECT_EQ(frame.optionSize(), 0u);
  // The cursor is left at the media data, which the frame points at without a copy.
  EXPECT_EQ(packet->position(), Packet::HeaderSize + MediaFrame::HeaderSize);
  EXPECT_EQ(frame.data(), packet->buffer());
  EXPECT_EQ(Bytes(frame.data(), frame.data() + frame.mediaDataSize()), LargeData);
  // The frame shares the packet it was read from rather than holding a copy.
  EXPECT_EQ(frame.buffer(), packet);
}

// The weak_ptr shows when the last owner lets go. Past the scope only the frame holds the packet,
// and assigning an empty frame releases it.
TEST(MediaFrame, HoldsItsPacketForAsLongAsItLives) {
  std::weak_ptr<Packet> watch;
  MediaFrame frame;
  {
    auto packet = received(frameBytes({}, LargeData, {}));
    watch = packet;
    packet->popObject(frame);
  }
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(Bytes(frame.data(), frame.data() + frame.mediaDataSize()), LargeData);
  frame = MediaFrame();
  EXPECT_TRUE(watch.expired());
}

struct KeptCase {
  const char* name;
  size_t dataSize;
  bool withOptions;
  // withOptions adds a list holding a title, which an own block copies along with the data.
  bool ownBlock;  // whether the frame lets go of its packet for a block of its own bytes
};

class MediaFrameKept : public testing::TestWithParam<KeptCase> {};

// A frame kept after its packet was handled (sound waiting for the main thread)
// holds its own bytes, not the packet's 32 KiB receive block.
TEST_P(MediaFrameKept, HoldsOnlyItsOwnBytesUnlessItFillsMostOfItsBlock) {
  const KeptCase& c = GetParam();
  Bytes data(c.dataSize);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
  const Bytes options = c.withOptions ? optionList({{1, text("Entrance")}}) : Bytes{};
  std::weak_ptr<Packet> watch;
  int64_t blockSize = 0;
  MediaFrame frame;
  {
    auto packet = received(frameBytes({}, data, options));
    watch = packet;
    // Recorded before the pop, to compare with the frame's buffer when it keeps sharing the
    // packet.
    blockSize = packet->capacity();
    packet->popObject(frame);
    // The packet's cursor is where it was without the copy.
    EXPECT_EQ(packet->position(), Packet::HeaderSize + MediaFrame::HeaderSize);
  }
  ASSERT_TRUE(frame.buffer());
  EXPECT_EQ(watch.expired(), c.ownBlock);
  // An own block is exactly the data plus the option list. For example, the audio case holds 168
  // bytes plus the list's length, while a shared block keeps the receive capacity.
  if (c.ownBlock)
    EXPECT_EQ(frame.buffer()->capacity(), static_cast<int64_t>(data.size() + options.size()));
  else
    EXPECT_EQ(frame.buffer()->capacity(), blockSize);
  EXPECT_EQ(Bytes(frame.data(), frame.data() + frame.mediaDataSize()), data);
  EXPECT_EQ(frame.title(), c.withOptions ? std::optional<std::string>("Entrance") : std::nullopt);
}

// The line between copying and sharing is half the default block: exactly half copies, and one
// byte more shares. A frame with no data or options still releases its packet.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaFrameKept,
    testing::Values(KeptCase{"AudioFrameOf168Bytes", 168, true, true},
                    KeptCase{"FrameWithoutData", 0, true, true},
                    KeptCase{"FrameWithoutDataOrOptions", 0, false, true},
                    KeptCase{"HalfTheBlock", Packet::DefaultCapacity / 2, false, true},
                    KeptCase{"MoreThanHalfTheBlock", Packet::DefaultCapacity / 2 + 1, false, false},
                    KeptCase{"KeyFrameLargerThanTheDefaultBlock", 3 * Packet::DefaultCapacity, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MediaFrame, NewFrameIsEmpty) {
  MediaFrame frame;
  EXPECT_TRUE(frame.channelMask().isEmpty());
  EXPECT_TRUE(frame.relatedChannelMask().isEmpty());
  EXPECT_TRUE(frame.dateTime().isBlank());
  EXPECT_EQ(frame.data(), nullptr);
  EXPECT_FALSE(frame.title());
  // Nothing is written for a frame.
  auto packet = Packet::create(16);
  packet->pushObject(frame);
  EXPECT_EQ(packet->position(), 0);
}

// channel() is the index of the lowest set bit, and -1 for an empty mask. For example, 6 is binary
// 110, so 1; all bits set also gives 0 by this rule.
TEST(MediaFrame, ChannelIsTheLowestBitOrAllBitsSet) {
  struct Row {
    uint32_t mask;
    int channel;
  } rows[] = {{0, -1}, {6, 1}, {1, 0}, {0x80000000u, 31}, {0xFFFFFFFFu, 0}};
  for (const Row& row : rows) {
    FrameHeader header;
    header.channelMask = row.mask;
    MediaFrame frame = readFrame(frameBytes(header, {}, {}));
    EXPECT_EQ(frame.channel(), row.channel) << row.mask;
    if (row.mask == 0) {
      // The -1 for an empty mask reads as all bits set when stored unsigned.
      EXPECT_EQ(static_cast<uint32_t>(frame.channel()), 0xFFFFFFFFu);
    }
  }
}

TEST(MediaFrame, DescriptionNamesAnyNonZeroTypeAudio) {
  struct Row {
    uint16_t type;
    const char* name;
  } rows[] = {{0, "Video"}, {1, "Audio"}, {2, "Audio"}, {0xFFFF, "Audio"}};
  for (const Row& row : rows) {
    FrameHeader header;
    header.type = row.type;
    header.mediaID = 5;
    header.timeStamp = 99;
    MediaFrame frame = readFrame(frameBytes(header, {}, {}));
    // Channel 1, syncKeyID 7 and syncIndex 3 come from the header defaults. The text, including
    // "timestamp= 99", is compared character for character.
    EXPECT_EQ(frame.description(), frame.dateTime().description() + " channel = 1, type = " + row.name +
                                       ", mediaID = 5, syncKeyID = 7, syncIndex = 3, timestamp= 99");
  }
}

struct DateCase {
  const char* name;
  int16_t year;
  int8_t month, day, hour, minute, second;
  bool kept;
};

class MediaFrameDates : public testing::TestWithParam<DateCase> {};

// Any field out of range blanks the whole date without failing the read. Hour 24 with zero minutes
// and seconds is kept, while hour 25 is not.
TEST_P(MediaFrameDates, OutOfRangeDateGivesABlankDateAndKeepsTheFrame) {
  const DateCase& row = GetParam();
  FrameHeader header;
  header.year = row.year;
  header.month = row.month;
  header.day = row.day;
  header.hour = row.hour;
  header.minute = row.minute;
  header.second = row.second;
  std::shared_ptr<Packet> packet;
  MediaFrame frame = readFrame(frameBytes(header, Data, {}), &packet);
  if (row.kept) {
    EXPECT_TRUE(frame.dateTime().isEqual(DateTime(row.year, row.month, row.day, row.hour, row.minute, row.second)));
  } else {
    EXPECT_TRUE(frame.dateTime().isBlank());
  }
  // The rest of the frame is read all the same.
  EXPECT_EQ(frame.width(), 704);
  EXPECT_EQ(Bytes(frame.data(), frame.data() + frame.mediaDataSize()), Data);
}

INSTANTIATE_TEST_SUITE_P(Cases, MediaFrameDates,
                         testing::Values(DateCase{"InRange", 2011, 3, 9, 13, 5, 9, true},
                                         DateCase{"HourTwentyFour", 2011, 3, 9, 24, 0, 0, true},
                                         DateCase{"AllZero", 0, 0, 0, 0, 0, 0, false},
                                         DateCase{"NegativeYear", -1, 3, 9, 13, 5, 9, false},
                                         DateCase{"MonthThirteen", 2011, 13, 9, 13, 5, 9, false},
                                         DateCase{"NegativeMonth", 2011, -3, 9, 13, 5, 9, false},
                                         DateCase{"DayZero", 2011, 3, 0, 13, 5, 9, false},
                                         DateCase{"DayThirtyTwo", 2011, 3, 32, 13, 5, 9, false},
                                         DateCase{"HourTwentyFive", 2011, 3, 9, 25, 5, 9, false},
                                         DateCase{"MinuteSixty", 2011, 3, 9, 13, 60, 9, false},
                                         DateCase{"SecondNegative", 2011, 3, 9, 13, 5, -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Data is six bytes, so the data and option sizes together may claim at most six; 7 + 0 and 6 + 1
// each run past the end. After a failure the cursor is back at the end of the packet header, so
// nothing of the frame is consumed.
TEST(MediaFrame, FrameThatDoesNotFitTheMessageFails) {
  struct Row {
    const char* name;
    int64_t mediaDataSize;
    int64_t optionSize;
  } rows[] = {
      {"DataPastTheEnd", 7, 0},
      {"OptionsPastTheEnd", 6, 1},
      {"HugeData", 0xFFFFFFFF, 0},
      // In 32 bits 64 + 0xFFFFFFF0 + 0x10 wraps to 64, which would seem to fit.
      {"SumWrapsInThirtyTwoBits", 0xFFFFFFF0, 0x10},
      {"BothHuge", 0xFFFFFFFF, 0xFFFFFFFF},
  };
  for (const Row& row : rows) {
    FrameHeader header;
    header.mediaDataSize = row.mediaDataSize;
    header.optionSize = row.optionSize;
    auto packet = received(frameBytes(header, Data, {}));
    MediaFrame frame;
    EXPECT_THROW(packet->popObject(frame), ReadError) << row.name;
    EXPECT_EQ(packet->position(), Packet::HeaderSize) << row.name;
  }
  // Exactly filling the message is fine, and so are bytes behind the frame.
  FrameHeader header;
  // 4 + 2 fills the six bytes exactly. With 2, four bytes are left behind the frame, which is
  // allowed.
  header.mediaDataSize = 4;
  header.optionSize = 2;
  EXPECT_NO_THROW(readFrame(frameBytes(header, Data, {})));
  header.mediaDataSize = 2;
  EXPECT_NO_THROW(readFrame(frameBytes(header, Data, {})));
}

struct OptionCase {
  const char* name;
  Bytes options;
  std::optional<std::string> title;
  bool hasCodecInfo;
  bool hasOptions;  // whether any entry is found at all
};

class MediaFrameOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(MediaFrameOptions, TitleAndCodecInfo) {
  const OptionCase& row = GetParam();
  MediaFrame frame = readFrame(frameBytes({}, Data, row.options));
  EXPECT_EQ(frame.title(), row.title);
  CodecInfo info;
  EXPECT_EQ(frame.getCodecInfo(&info), row.hasCodecInfo);
  // The record starts out filled, so a lookup that finds nothing must clear the type and length to
  // 0 and the value to null.
  MediaFrameOption option{7, 7, Data.data()};
  bool found = frame.findOption(1, &option) || frame.findOption(2, &option);
  EXPECT_EQ(found, row.hasOptions);
  if (!frame.findOption(1, &option)) {
    EXPECT_EQ(option.type, 0);
    EXPECT_EQ(option.length, 0);
    EXPECT_EQ(option.value, nullptr);
  }
  // The frame is kept whatever its options hold.
  EXPECT_EQ(Bytes(frame.data(), frame.data() + frame.mediaDataSize()), Data);
}

// Five four-character codes make 20 bytes, plus extra filler bytes. Only the first four characters
// of each argument are copied, so each must have at least four.
Bytes codecValue(const char* a, const char* b, const char* c, const char* d, const char* e, size_t extra = 0) {
  Bytes out;
  for (const char* code : {a, b, c, d, e}) out.insert(out.end(), code, code + 4);
  out.insert(out.end(), extra, 0xAB);
  return out;
}

// A broken list yields no entries at all: EntryLengthPastTheList loses even the valid title before
// the bad entry. A title with a zero length gives no title, and invalid UTF-8 gives none while the
// entry still counts as found.
INSTANTIATE_TEST_SUITE_P(
    Cases, MediaFrameOptions,
    testing::Values(
        OptionCase{"NoOptionList", {}, std::nullopt, false, false},
        OptionCase{"HostOrderWithMarkerFFFF",
                   optionList({{1, text("Entrance")}, {2, codecValue("HiSi", "I320", "h264", "main", "1.00")}}),
                   "Entrance", true, true},
        OptionCase{"ByteReversedWithMarkerZero",
                   optionList({{1, text("Entrance")}, {2, codecValue("HiSi", "I320", "h264", "main", "1.00")}}, false),
                   "Entrance", true, true},
        OptionCase{"FirstOfTwoTitlesWins", optionList({{1, text("First")}, {1, text("Second")}}), "First", false,
                   true},
        OptionCase{"CodecInfoOfTwentyFourBytes",
                   optionList({{2, codecValue("HiSi", "3531", "h264", "high", "4.00", 4)}}), std::nullopt, true,
                   true},
        OptionCase{"CodecInfoShorterThanTwenty", optionList({{2, Bytes(19, 'x')}}), std::nullopt, false, true},
        OptionCase{"TitleOfLengthZero", optionList({{1, {}}}), std::nullopt, false, true},
        OptionCase{"EmptyTitle", optionList({{1, text("")}}), "", false, true},
        OptionCase{"TitleWithoutItsZeroByteStopsAtTheOptionEnd",
                   optionList({{1, text("Gate", false)}, {3, text("XYZ")}}), "Gate", false, true},
        OptionCase{"TitleNotValidUtf8", optionList({{1, Bytes{'A', 0xC3, 0x28, 0}}}), std::nullopt, false, true},
        OptionCase{"UnknownTypesOnly", optionList({{9, text("x")}, {0, {}}}), std::nullopt, false, false},
        OptionCase{"EntryLengthPastTheList", optionList({{1, text("Entrance")}, {2, Bytes(20, 'x'), 21}}),
                   std::nullopt, false, false},
        OptionCase{"CountLargerThanTheEntries", optionList({{1, text("Entrance")}}, true, 2), std::nullopt, false,
                   false},
        OptionCase{"HugeCount", optionList({{1, text("Entrance")}}, true, 0xFFFF), std::nullopt, false, false},
        OptionCase{"ListShorterThanItsHeader", Bytes{0xFF, 0xFF, 0x01}, std::nullopt, false, false},
        OptionCase{"CountZero", optionList({}), std::nullopt, false, false},
        OptionCase{"ByteReversedLengthReadInHostOrderWouldOverrun",
                   // 00 04 is 4 byte-reversed but 1024 in host order.
                   Bytes{0, 0, 0, 1, 0, 1, 0, 4, 'a', 'b', 'c', 0}, "abc", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The byte-reversed list still gives the codes in their original byte order: codes[0] is the
// vendor and codes[4] is the last code.
TEST(MediaFrame, CodecInfoIsCopiedByteForByte) {
  MediaFrame frame =
      readFrame(frameBytes({}, Data, optionList({{2, codecValue("HiSi", "I320", "h264", "main", "1.00", 4)}}, false)));
  CodecInfo info;
  ASSERT_TRUE(frame.getCodecInfo(&info));
  EXPECT_EQ(std::memcmp(&info.codes[0], "HiSi", 4), 0);
  EXPECT_EQ(std::memcmp(&info.codes[4], "1.00", 4), 0);
  EXPECT_TRUE(CodecTagEquals(info.vendor(), CodecTagHiSi));
  EXPECT_TRUE(CodecTagEquals(info.chip(), CodecTagI320));
  EXPECT_FALSE(CodecTagEquals(info.chip(), CodecTag3531));
  EXPECT_TRUE(CodecTagEquals(info.codes[2], CodecTagH264));
}

TEST(MediaFrame, OptionRecordPointsAtTheValue) {
  std::shared_ptr<Packet> packet;
  MediaFrame frame = readFrame(frameBytes({}, Data, optionList({{5, text("ab")}, {1, text("Gate")}})), &packet);
  MediaFrameOption option;
  ASSERT_TRUE(frame.findOption(1, &option));
  EXPECT_EQ(option.type, 1);
  // Five bytes for "Gate" plus its zero byte; "ab" below likewise gives 3.
  EXPECT_EQ(option.length, 5);
  // marker, count, the first entry (4 + 3), then this entry's type and length.
  EXPECT_EQ(option.value, frame.data() + Data.size() + 4 + 7 + 4);
  ASSERT_TRUE(frame.findOption(5, &option));
  EXPECT_EQ(option.length, 3);
  EXPECT_FALSE(frame.findOption(6, &option));
}

}  // namespace
}  // namespace zelvo
