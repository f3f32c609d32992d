#pragma once
// The H.264 fixtures (tests/fixtures/*.264): access units split at their
// delimiters, and the ffmpeg command line's decode of each stream (*.framemd5),
// compared with the MD5 of a decoded picture's packed planes.

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/md5.h>
}

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Decoder/AdpcmFixture.h"

namespace zelvo::test {

inline std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One recorder frame per picture: the stream cut before every 00 00 00 01 09.
inline std::vector<std::vector<uint8_t>> accessUnits(const std::string& name) {
  std::vector<uint8_t> data = readFile(fixturePath(name));
  std::vector<size_t> starts;
  for (size_t i = 0; i + 5 <= data.size(); ++i)
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 0 && data[i + 3] == 1 && data[i + 4] == 9)
      starts.push_back(i);
  std::vector<std::vector<uint8_t>> units;
  for (size_t k = 0; k < starts.size(); ++k) {
    size_t end = k + 1 < starts.size() ? starts[k + 1] : data.size();
    units.emplace_back(data.begin() + starts[k], data.begin() + end);
  }
  return units;
}

struct ReferencePicture {
  size_t size;
  std::string md5;
};

inline std::vector<ReferencePicture> referenceDecode(const std::string& name) {
  std::ifstream in(fixturePath(name));
  std::vector<ReferencePicture> pictures;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream s(line);
    std::string f;
    while (std::getline(s, f, ',')) {
      size_t a = f.find_first_not_of(' ');
      fields.push_back(a == std::string::npos ? "" : f.substr(a));
    }
    if (fields.size() >= 6) pictures.push_back({std::stoul(fields[4]), fields[5]});
  }
  return pictures;
}

// MD5 of the Y, U and V planes packed without padding.
inline ReferencePicture pictureMd5(const AVFrame* picture, int width, int height) {
  AVMD5* md5 = av_md5_alloc();
  av_md5_init(md5);
  size_t size = 0;
  for (int plane = 0; plane < 3; ++plane) {
    const int w = plane ? (width + 1) / 2 : width, h = plane ? (height + 1) / 2 : height;
    for (int y = 0; y < h; ++y) av_md5_update(md5, picture->data[plane] + y * picture->linesize[plane], w);
    size += static_cast<size_t>(w) * h;
  }
  uint8_t digest[16];
  av_md5_final(md5, digest);
  av_free(md5);
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return {size, hex};
}

// Writes H.264 bits (Exp-Golomb codes and fixed fields) and turns them into a NAL
// unit with its start code and emulation prevention.
class NalWriter {
 public:
  explicit NalWriter(uint8_t header) : header_(header) {}
  NalWriter& u(int n, uint64_t value) {
    for (int i = n - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
    return *this;
  }
  NalWriter& ue(uint64_t value) {
    const uint64_t v = value + 1;
    int length = 0;
    while ((v >> length) > 1) ++length;
    u(length, 0);
    return u(length + 1, v);
  }
  NalWriter& se(int64_t value) { return ue(value > 0 ? uint64_t(2 * value - 1) : uint64_t(-2 * value)); }
  std::vector<uint8_t> unit() const {
    std::vector<bool> bits = bits_;
    bits.push_back(true);  // the stop bit
    while (bits.size() % 8) bits.push_back(false);
    std::vector<uint8_t> out{0, 0, 0, 1, header_};
    int zeros = 0;
    for (size_t i = 0; i < bits.size(); i += 8) {
      uint8_t byte = 0;
      for (size_t b = 0; b < 8; ++b) byte = uint8_t((byte << 1) | (bits[i + b] ? 1 : 0));
      if (zeros >= 2 && byte <= 3) {
        out.push_back(3);
        zeros = 0;
      }
      out.push_back(byte);
      zeros = byte == 0 ? zeros + 1 : 0;
    }
    return out;
  }

 private:
  uint8_t header_;
  std::vector<bool> bits_;
};

// A baseline key frame announcing a picture of width x height (multiples of 16): its
// parameter sets and the start of an intra slice, whose data is cut short. Enough for
// the library to size its tables for the picture before it can refuse it. With
// orderCycle, the set uses picture order type 1 with that many large offsets (each about
// five bytes), which puts the size fields that far into the set.
inline std::vector<uint8_t> keyFrameOfSize(uint64_t width, uint64_t height, int orderCycle = 0) {
  NalWriter set(0x67);
  set.u(8, 66).u(8, 0).u(8, 51);
  set.ue(0);  // set id
  set.ue(0);  // log2 of the largest frame number - 4
  if (orderCycle == 0) {
    set.ue(2);  // picture order type 2
  } else {
    set.ue(1).u(1, 0).se(0).se(0).ue(uint64_t(orderCycle));
    for (int c = 0; c < orderCycle; ++c) set.se(c % 2 ? -1000000 : 1000000);
  }
  set.ue(1);               // reference frames
  set.u(1, 0);             // no gaps
  set.ue(width / 16 - 1);  // width in macroblocks
  set.ue(height / 16 - 1);
  set.u(1, 1);  // frames only
  set.u(1, 1);  // direct 8x8 inference
  set.u(1, 0);  // no cropping
  set.u(1, 0);  // no VUI
  std::vector<uint8_t> frame = set.unit();
  const std::vector<uint8_t> pps = NalWriter(0x68)
                                       .ue(0)
                                       .ue(0)
                                       .u(1, 0)
                                       .u(1, 0)
                                       .ue(0)
                                       .ue(0)
                                       .ue(0)
                                       .u(1, 0)
                                       .u(2, 0)
                                       .se(0)
                                       .se(0)
                                       .se(0)
                                       .u(1, 0)
                                       .u(1, 0)
                                       .u(1, 0)
                                       .unit();
  NalWriter slice(0x65);
  slice.ue(0).ue(7).ue(0).u(4, 0).ue(0).u(1, 0).u(1, 0).se(0);
  for (int i = 0; i < 64; ++i) slice.u(8, 0xA5);
  const std::vector<uint8_t> idr = slice.unit();
  frame.insert(frame.end(), pps.begin(), pps.end());
  frame.insert(frame.end(), idr.begin(), idr.end());
  return frame;
}

}  // namespace zelvo::test
