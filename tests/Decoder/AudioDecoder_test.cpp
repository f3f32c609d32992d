/*
 * Tests the IMA ADPCM decoder on raw codes, then AudioDecoder on whole frames for each chip tag.
 * Frames are built for three header layouts (eight, sixteen and four bytes), and each decoded
 * frame must equal the plain decoder run on the codes after the header, starting from the state
 * the header carries. Table tests pin the sample rate and duration for each chip, and the refusal
 * of an output that is too small. FFmpeg's SMJPEG ADPCM decoder serves as an independent oracle,
 * both on seeded random frames and on recorded 1 kHz tone fixtures.
 */
#include "Decoder/AudioDecoder.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <fstream>
#include <random>
#include <vector>

#include "Decoder/DM816xDecoder.h"
#include "Decoder/Hi3511Decoder.h"
#include "Decoder/Hr320Decoder.h"
#include "Decoder/ImaAdpcmDecoder.h"
#include "Decoder/AdpcmFixture.h"

namespace zelvo {
namespace {

// The output is prefilled with 0x5555 so that untouched samples show. It holds two samples per
// code byte, and written receives decode's return value, which counts PCM bytes: one code byte
// gives 4.
std::vector<int16_t> decodeCodes(std::vector<uint8_t> codes, int index, int16_t predictor, int* written = nullptr) {
  std::vector<int16_t> out(codes.size() * 2, 0x5555);
  int n = ImaAdpcmDecoder::decode(codes, ImaAdpcmState{index, predictor}, out);
  if (written) *written = n;
  return out;
}

TEST(ImaAdpcmDecoder, HighNibbleFirstWithShiftAndAdd) {
  int n = 0;
  // 0x70 is decoded as nibble 7 first and then nibble 0.
  EXPECT_EQ(decodeCodes({0x70}, 0, 0, &n), (std::vector<int16_t>{11, 13}));
  EXPECT_EQ(n, 4);
  // The sign bit alone (nibble 8, then 0) leaves a zero predictor at zero.
  EXPECT_EQ(decodeCodes({0x80}, 0, 0), (std::vector<int16_t>{0, 0}));
  EXPECT_EQ(decodeCodes({0x70}, 88, 32760)[0], 32767);    // saturates up
  EXPECT_EQ(decodeCodes({0xF0}, 88, -32760)[0], -32768);  // and down
  // An index above 88 acts as 88, and one below 0 acts as 0.
  EXPECT_EQ(decodeCodes({0x70}, 200, 0), decodeCodes({0x70}, 88, 0));  // index clamped before the first nibble
  EXPECT_EQ(decodeCodes({0x70}, -5, 0), decodeCodes({0x70}, 0, 0));
}

TEST(ImaAdpcmDecoder, NothingToDecodeOrNoRoomWritesNothing) {
  std::vector<int16_t> out(4, 0x5555);
  EXPECT_EQ(ImaAdpcmDecoder::decode({}, {}, out), 0);
  const std::vector<uint8_t> codes{1, 2, 3};
  EXPECT_EQ(ImaAdpcmDecoder::decode(codes, {}, std::span<int16_t>(out).first(5)), 0);
  // Neither call writes anything to the buffer.
  EXPECT_EQ(out, (std::vector<int16_t>(4, 0x5555)));
}

// One frame of each layout, from its header fields.
std::vector<uint8_t> hi3511Frame(int16_t predictor, uint8_t index, const std::vector<uint8_t>& codes) {
  // Eight-byte header: four bytes that are ignored, a little-endian predictor, the index byte, and
  // one more byte.
  std::vector<uint8_t> f{0xAA, 0xBB, 0xCC, 0xDD, uint8_t(predictor & 0xFF), uint8_t(uint16_t(predictor) >> 8), index,
                         0xEE};
  f.insert(f.end(), codes.begin(), codes.end());
  return f;
}
std::vector<uint8_t> hr320Frame(int16_t predictor, uint8_t byte10, const std::vector<uint8_t>& codes) {
  // Sixteen-byte header: the index comes from byte 10 and a big-endian predictor sits at bytes 12
  // and 13; every other byte is filler.
  std::vector<uint8_t> f{1, 2, 3, 4, 5, 6, 7, 8, 0x99, 0x98, byte10, 0x97, uint8_t(uint16_t(predictor) >> 8),
                         uint8_t(predictor & 0xFF), 0x96, 0x95};
  f.insert(f.end(), codes.begin(), codes.end());
  return f;
}
std::vector<uint8_t> dm816xFrame(int16_t predictor, int16_t index, const std::vector<uint8_t>& codes) {
  // Four-byte header: a little-endian predictor followed by a little-endian 16-bit index.
  std::vector<uint8_t> f{uint8_t(predictor & 0xFF), uint8_t(uint16_t(predictor) >> 8), uint8_t(index & 0xFF),
                         uint8_t(uint16_t(index) >> 8)};
  f.insert(f.end(), codes.begin(), codes.end());
  return f;
}

struct LayoutCase {
  const char* name;
  const char* chip;
  std::vector<uint8_t> frame;
  int bytes;                 // PCM bytes expected
  int index;                 // state the codes must start from
  int16_t predictor;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, ReadsTheHeaderAndDecodesTheCodes) {
  const LayoutCase& c = GetParam();
  // tag takes a four-character literal as a char[5]; the cast gives the case's pointer that array
  // type.
  const uint32_t chip = AudioDecoder::tag(*reinterpret_cast<const char(*)[5]>(c.chip));
  std::vector<int16_t> out(4096, 0x5555);
  EXPECT_EQ(AudioDecoder::decode(c.frame, chip, out), c.bytes);
  if (c.bytes == 0) {
    EXPECT_EQ(out[0], 0x5555);
    return;
  }
  // The expected samples come from the plain decoder on the codes past the header, so this case
  // checks header parsing alone. For example, Hi3511 with three code bytes gives six samples,
  // which is 12 bytes.
  const size_t header = AudioDecoder::headerSize(chip);
  std::vector<uint8_t> codes(c.frame.begin() + header, c.frame.end());
  std::vector<int16_t> expected = decodeCodes(codes, c.index, c.predictor);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + c.bytes / 2), expected);
}

// The expected index shows each rule: Hi3511 byte 255 clamps to 88, Hr320 byte 0x85 keeps the low
// seven bits (5), and 0xFF keeps 127, which clamps to 88. Unknown and 3531 tags take the
// eight-byte layout. A header with no codes, or a shorter frame, decodes to 0.
INSTANTIATE_TEST_SUITE_P(
    AudioDecoder, Layout,
    ::testing::Values(
        LayoutCase{"Hi3511", "3511", hi3511Frame(-1234, 40, {0x12, 0x9F, 0x70}), 12, 40, -1234},
        LayoutCase{"Hi3531UsesTheEightByteLayout", "3531", hi3511Frame(500, 10, {0x70, 0x07}), 8, 10, 500},
        LayoutCase{"UnknownChipUsesTheEightByteLayout", "zzzz", hi3511Frame(7, 3, {0x33}), 4, 3, 7},
        LayoutCase{"Hi3511IndexByteClamped", "3511", hi3511Frame(0, 255, {0x70}), 4, 88, 0},
        LayoutCase{"Hi3511HeaderOnly", "3511", hi3511Frame(0, 0, {}), 0, 0, 0},
        LayoutCase{"Hi3511ShorterThanHeader", "3511", {1, 2, 3, 4, 5}, 0, 0, 0},
        LayoutCase{"Hr320", "I320", hr320Frame(-32000, 12, {0x81, 0x18}), 8, 12, -32000},
        LayoutCase{"Hr320IndexUsesSevenBits", "I320", hr320Frame(0, 0x85, {0x70}), 4, 5, 0},
        LayoutCase{"Hr320Byte10AllOnesClampsTo88", "I320", hr320Frame(0, 0xFF, {0x70}), 4, 88, 0},
        LayoutCase{"Hr320HeaderOnly", "I320", hr320Frame(0, 0, {}), 0, 0, 0},
        LayoutCase{"Hr320ShorterThanHeader", "I320", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, 0, 0},
        LayoutCase{"DM816x", "816x", dm816xFrame(300, 20, {0x44, 0xC4}), 8, 20, 300},
        LayoutCase{"DM816xNegativeIndexClampsToZero", "816x", dm816xFrame(-3, -7, {0x70}), 4, 0, -3},
        LayoutCase{"DM816xLargeIndexClampsTo88", "816x", dm816xFrame(9, 1000, {0x70}), 4, 88, 9},
        LayoutCase{"DM816xOfFourBytesDecodesToNothing", "816x", dm816xFrame(1, 1, {}), 0, 0, 0},
        LayoutCase{"DM816xShorterThanHeader", "816x", {1, 2}, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioDecoder, SampleRateFollowsTheChip) {
  struct Row {
    const char* chip;
    int rate;
  };
  // Both the unknown all-zero tag and 3520 fall back to 8000 Hz.
  for (Row r : {Row{"816x", 16000}, Row{"3531", 32000}, Row{"3511", 8000}, Row{"I320", 8000}, Row{"3520", 8000},
                Row{"\0\0\0\0", 8000}})
    EXPECT_EQ(AudioDecoder::sampleRate(AudioDecoder::tag(*reinterpret_cast<const char(*)[5]>(r.chip))), r.rate)
        << r.chip;
}

TEST(AudioDecoder, DurationCountsTwoSamplesACodeByteAfterTheHeader) {
  struct Row {
    const char* chip;
    size_t bytes;
    double seconds;
  };
  // The duration is two samples per code byte after the header, divided by the rate. For example,
  // (168 - 8) * 2 = 320 samples at 8000 Hz is 0.04 s; at 32000 Hz it is 0.01 s. For 816x, (324 -
  // 4) * 2 = 640 at 16000 Hz is 0.04 s. A header alone, or less, gives 0.
  for (Row r : {Row{"3511", 168, 0.04}, Row{"3531", 168, 0.01}, Row{"I320", 176, 0.04}, Row{"816x", 324, 0.04},
                Row{"3511", 8, 0.0}, Row{"I320", 12, 0.0}, Row{"816x", 0, 0.0}})
    EXPECT_DOUBLE_EQ(AudioDecoder::duration(r.bytes, AudioDecoder::tag(*reinterpret_cast<const char(*)[5]>(r.chip))),
                     r.seconds)
        << r.chip << " " << r.bytes;
}

TEST(AudioDecoder, FrameWhosePcmWouldNotFitIsNotDecoded) {
  // 101 code bytes need 202 samples. With 201 the frame is refused and the buffer left untouched;
  // with 202 it decodes to 404 bytes.
  std::vector<uint8_t> frame = hi3511Frame(0, 0, std::vector<uint8_t>(101, 0x77));
  std::vector<int16_t> out(201, 0x5555);  // one sample short
  EXPECT_EQ(AudioDecoder::decode(frame, AudioDecoder::tag("3511"), out), 0);
  EXPECT_EQ(out[0], 0x5555);
  out.resize(202);
  EXPECT_EQ(AudioDecoder::decode(frame, AudioDecoder::tag("3511"), out), 404);
}

// FFmpeg's SMJPEG IMA ADPCM decoder reads a packet [BE16 predictor][index][pad]
// [codes, high nibble first] with the same arithmetic: the oracle.
class SmjpegOracle {
 public:
  SmjpegOracle() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_ADPCM_IMA_SMJPEG);
    context_ = avcodec_alloc_context3(codec);
    context_->sample_rate = 8000;
    av_channel_layout_default(&context_->ch_layout, 1);
    EXPECT_EQ(avcodec_open2(context_, codec, nullptr), 0);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
  }
  ~SmjpegOracle() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
  }
  std::vector<int16_t> decode(ImaAdpcmState state, std::span<const uint8_t> codes) {
    // The packet header is the big-endian predictor, the index byte, then one pad byte.
    int index = std::clamp(state.index, 0, 88);  // SMJPEG refuses an index above 88
    std::vector<uint8_t> data{uint8_t(uint16_t(state.predictor) >> 8), uint8_t(state.predictor & 0xFF),
                              uint8_t(index), 0};
    data.insert(data.end(), codes.begin(), codes.end());
    // FFmpeg reads input through a zeroed padding tail; the packet size leaves it out.
    data.resize(data.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    packet_->data = data.data();
    packet_->size = static_cast<int>(data.size() - AV_INPUT_BUFFER_PADDING_SIZE);
    std::vector<int16_t> pcm;
    if (avcodec_send_packet(context_, packet_) < 0) return pcm;
    // Drains every frame that this packet produced, appending their mono 16-bit samples.
    while (avcodec_receive_frame(context_, frame_) == 0) {
      const int16_t* s = reinterpret_cast<const int16_t*>(frame_->data[0]);
      pcm.insert(pcm.end(), s, s + frame_->nb_samples);
    }
    return pcm;
  }

 private:
  AVCodecContext* context_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
};

struct OracleLayout {
  const char* name;
  const char* chip;
};

class Oracle : public ::testing::TestWithParam<OracleLayout> {};

// Random frames: predictors over the whole range, header index fields of any
// value the layout can carry, random codes of 1 to 400 bytes.
TEST_P(Oracle, RandomFramesMatchFfmpegBitForBit) {
  const uint32_t chip = AudioDecoder::tag(*reinterpret_cast<const char(*)[5]>(GetParam().chip));
  SmjpegOracle oracle;
  // A fixed seed makes every run decode the same 400 frames, so a failing frame number can be
  // reproduced.
  std::mt19937 random(20261210);
  // Room for the largest frame: 400 code bytes give 800 samples.
  std::vector<int16_t> out(800);
  for (int i = 0; i < 400; ++i) {
    std::vector<uint8_t> codes(1 + random() % 400);
    for (uint8_t& b : codes) b = static_cast<uint8_t>(random());
    const int16_t predictor = static_cast<int16_t>(random());
    std::vector<uint8_t> frame;
    int index;
    if (chip == AudioDecoder::tag("I320")) {
      const uint8_t byte10 = static_cast<uint8_t>(random());
      frame = hr320Frame(predictor, byte10, codes);
      // Hr320 keeps the low seven bits of byte 10, as the layout cases show.
      index = byte10 & 0x7F;
    } else if (chip == AudioDecoder::tag("816x")) {
      // One field in four is drawn from the whole 16-bit range and the rest from 0 to 88. The
      // oracle clamps to 0..88, so matching it proves that out-of-range fields are clamped the
      // same way.
      const int16_t field = static_cast<int16_t>(random() % 4 == 0 ? random() : random() % 89);
      frame = dm816xFrame(predictor, field, codes);
      index = field;
    } else {
      const uint8_t byte6 = static_cast<uint8_t>(random());
      frame = hi3511Frame(predictor, byte6, codes);
      index = byte6;
    }
    const int bytes = AudioDecoder::decode(frame, chip, out);
    // Two samples of two bytes each for every code byte.
    ASSERT_EQ(bytes, static_cast<int>(codes.size() * 4));
    std::vector<int16_t> ours(out.begin(), out.begin() + bytes / 2);
    ASSERT_EQ(ours, oracle.decode(ImaAdpcmState{index, predictor}, codes)) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(AudioDecoder, Oracle,
                         ::testing::Values(OracleLayout{"Hi3511", "3511"}, OracleLayout{"Hr320", "I320"},
                                           OracleLayout{"DM816x", "816x"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ToneCase {
  const char* name;
  const char* file;
  const char* chip;
};

class ToneFixture : public ::testing::TestWithParam<ToneCase> {};

// The recorder-layout fixtures decode to what FFmpeg decodes from the same state
// and codes, and to a clean 1 kHz tone.
TEST_P(ToneFixture, MatchesFfmpegAndHoldsTheTone) {
  const ToneCase& c = GetParam();
  const uint32_t chip = AudioDecoder::tag(*reinterpret_cast<const char(*)[5]>(c.chip));
  auto frames = test::readAdpcmFixture(c.file);
  ASSERT_FALSE(frames.empty());
  SmjpegOracle oracle;
  // out holds 48000 samples.
  std::vector<int16_t> all, out(96000 / 2);
  const size_t header = AudioDecoder::headerSize(chip);
  for (const auto& frame : frames) {
    const int bytes = AudioDecoder::decode(frame, chip, out);
    ASSERT_EQ(bytes, static_cast<int>((frame.size() - header) * 4));
    std::vector<int16_t> ours(out.begin(), out.begin() + bytes / 2);
    // The starting state is read from the frame's header by the fixture helper, independent of
    // AudioDecoder's own parsing.
    ImaAdpcmState state = test::adpcmHeaderState(frame, chip);
    ASSERT_EQ(ours, oracle.decode(state, std::span(frame).subspan(header)));
    all.insert(all.end(), ours.begin(), ours.end());
  }
  const int rate = AudioDecoder::sampleRate(chip);
  // Each fixture holds exactly two seconds of audio at its chip's rate.
  EXPECT_EQ(all.size(), static_cast<size_t>(rate * 2));
  // The tone checks leave out the first tenth of a second.
  std::vector<double> samples(all.begin() + rate / 10, all.end());
  // Power at 1 kHz must be more than 100 times the power at 700 Hz. A sine of amplitude 8000 has
  // an RMS of 8000 / √2 ≈ 5657, here allowed ±300.
  EXPECT_GT(test::goertzelPower(samples, rate, 1000.0), 100.0 * test::goertzelPower(samples, rate, 700.0));
  EXPECT_NEAR(test::rms(samples), 8000.0 / std::sqrt(2.0), 300.0);
}

INSTANTIATE_TEST_SUITE_P(AudioDecoder, ToneFixture,
                         ::testing::Values(ToneCase{"Hi3511", "tone_3511_8k.adpcm", "3511"},
                                           ToneCase{"Hi3531", "tone_3531_32k.adpcm", "3531"},
                                           ToneCase{"Hr320", "tone_i320_8k.adpcm", "I320"},
                                           ToneCase{"DM816x", "tone_816x_16k.adpcm", "816x"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zelvo
