#include "Decoder/H264Payload.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "Network/CodecInfo.h"

namespace zelvo {

namespace {

// Reads a parameter set's bits, emulation-prevention bytes already taken out. Reading
// past the end fails the read instead of inventing bits.
class BitReader {
 public:
  explicit BitReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  uint64_t bits(int n) {
    uint64_t value = 0;
    for (int i = 0; i < n; ++i) value = (value << 1) | bit();
    return value;
  }
  // Exp-Golomb: more than 32 leading zeros is no value a parameter set can hold.
  uint64_t ue() {
    int zeros = 0;
    while (ok_ && bit() == 0) {
      if (++zeros > 32) {
        ok_ = false;
        return 0;
      }
    }
    return (uint64_t{1} << zeros) - 1 + bits(zeros);
  }
  int64_t se() {
    const uint64_t k = ue();
    return (k & 1) ? static_cast<int64_t>((k + 1) / 2) : -static_cast<int64_t>(k / 2);
  }

 private:
  uint64_t bit() {
    if (position_ >= bytes_.size() * 8) {
      ok_ = false;
      return 0;
    }
    const uint64_t b = (bytes_[position_ / 8] >> (7 - position_ % 8)) & 1;
    ++position_;
    return b;
  }
  const std::vector<uint8_t>& bytes_;
  size_t position_ = 0;
  bool ok_ = true;
};

void skipScalingList(BitReader& reader, int size) {
  int64_t last = 8, next = 8;
  for (int j = 0; j < size && reader.ok(); ++j) {
    if (next != 0) next = (last + reader.se() + 256) % 256;
    last = next == 0 ? last : next;
  }
}

bool hasChromaFormat(uint64_t profile) {
  switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
      return true;
    default:
      return false;
  }
}

}  // namespace

namespace {

// One sequence parameter set's picture size, from its payload after the NAL header; none
// when the set is cut short or malformed. rbsp is the caller's buffer, kept across the
// sets of a frame so that a frame of many sets costs no allocation for each.
std::optional<H264Payload::PictureSize> parameterSetPictureSize(std::span<const uint8_t> set,
                                                                std::vector<uint8_t>& rbsp) {
  // The payload up to the next start code, without emulation prevention. The size fields
  // can come after scaling matrices or 255 order offsets, a few hundred bytes to about
  // two kilobytes in; the bound only keeps a hostile set from costing more than that.
  constexpr size_t MaxParameterSetBytes = 4096;
  rbsp.clear();
  int zeros = 0;
  for (size_t j = 0; j < set.size() && rbsp.size() < MaxParameterSetBytes; ++j) {
    const uint8_t byte = set[j];
    if (zeros >= 2 && byte == 3) {
      zeros = 0;
      continue;
    }
    if (zeros >= 2 && byte <= 1) break;  // the next start code
    zeros = byte == 0 ? zeros + 1 : 0;
    rbsp.push_back(byte);
  }
  BitReader r(rbsp);
  const uint64_t profile = r.bits(8);
  r.bits(16);  // constraint flags, level
  r.ue();      // set id
  if (hasChromaFormat(profile)) {
    const uint64_t chromaFormat = r.ue();
    if (chromaFormat == 3) r.bits(1);
    r.ue();  // luma bit depth
    r.ue();  // chroma bit depth
    r.bits(1);
    if (r.bits(1)) {  // scaling matrices
      const int lists = chromaFormat == 3 ? 12 : 8;
      for (int l = 0; l < lists && r.ok(); ++l)
        if (r.bits(1)) skipScalingList(r, l < 6 ? 16 : 64);
    }
  }
  r.ue();  // log2 of the largest frame number
  const uint64_t pocType = r.ue();
  if (pocType == 0) {
    r.ue();
  } else if (pocType == 1) {
    r.bits(1);
    r.se();
    r.se();
    const uint64_t cycle = r.ue();
    if (cycle > 255) return std::nullopt;
    for (uint64_t c = 0; c < cycle && r.ok(); ++c) r.se();
  }
  r.ue();     // reference frames
  r.bits(1);  // gaps allowed
  const uint64_t widthInMbs = r.ue() + 1;
  const uint64_t heightInMapUnits = r.ue() + 1;
  const uint64_t frameMbsOnly = r.bits(1);
  if (!r.ok()) return std::nullopt;
  return H264Payload::PictureSize{widthInMbs * 16, heightInMapUnits * 16 * (2 - frameMbsOnly)};
}

// Width times height, saturated: the sizes are a peer's and may be anything.
uint64_t area(const H264Payload::PictureSize& size) {
  constexpr uint64_t Side = uint64_t(1) << 32;
  return size.width >= Side || size.height >= Side ? UINT64_MAX : size.width * size.height;
}

}  // namespace

std::optional<H264Payload::PictureSize> H264Payload::announcedPictureSize(std::span<const uint8_t> unit) {
  // Every set counts: the library takes each one it is given, so a small set must not
  // hide a large one after it.
  std::optional<PictureSize> largest;
  std::vector<uint8_t> rbsp;
  const uint8_t* const data = unit.data();
  // Start codes found by their 1 (memchr is far quicker than a byte loop over every frame).
  for (size_t p = 2; p + 1 < unit.size(); ++p) {
    const void* one = std::memchr(data + p, 1, unit.size() - 1 - p);
    if (!one) break;
    p = static_cast<size_t>(static_cast<const uint8_t*>(one) - data);
    if (data[p - 1] != 0 || data[p - 2] != 0 || (data[p + 1] & 0x1F) != 7) continue;
    const auto size = parameterSetPictureSize(unit.subspan(p + 2), rbsp);
    if (size && (!largest || area(*size) > area(*largest))) largest = size;
  }
  return largest;
}

std::optional<H264Payload> H264Payload::locate(std::span<const uint8_t> payload, bool hasCodecInfo, uint32_t vendor,
                                               uint32_t chip) {
  const uint64_t total = payload.size();
  uint64_t offset, size;
  if (!hasCodecInfo || (CodecTagEquals(vendor, CodecTagHiSi) && !CodecTagEquals(chip, CodecTag3531))) {
    if (total < 4) return std::nullopt;
    const uint64_t n = payload[0] | (payload[1] << 8) | (payload[2] << 16) | (uint64_t(payload[3]) << 24);
    offset = 4 * n + 4;
    if (offset >= total) return std::nullopt;
    size = total - offset;
  } else if (CodecTagEquals(chip, CodecTagI320)) {
    if (total < 20) return std::nullopt;
    const uint64_t b5 = payload[5], b6 = payload[6];
    const uint64_t m = (b6 & 3) ? ((b5 << 8) + (b6 & 0xFC)) + 4 : (b5 << 8) + b6;
    if (4 * m <= 20) return std::nullopt;
    offset = 20;
    size = 4 * m - 20;
    if (offset + size > total) return std::nullopt;
  } else {
    if (total == 0) return std::nullopt;
    offset = 0;
    size = total;
  }
  if (size > INT32_MAX) return std::nullopt;  // more than the library takes in one packet
  return H264Payload{static_cast<uint32_t>(offset), static_cast<uint32_t>(size)};
}

bool H264Payload::isKeyFrame(std::span<const uint8_t> unit) {
  // Each NAL unit follows a 00 00 01 start code; its type is the low 5 bits of
  // the byte after it. Parameter sets, delimiters and SEI come before the slices.
  for (size_t i = 0; i + 3 < unit.size(); ++i) {
    if (unit[i] != 0 || unit[i + 1] != 0 || unit[i + 2] != 1) continue;
    const int type = unit[i + 3] & 0x1F;
    if (type == 5) return true;
    if (type >= 1 && type <= 4) return false;  // a slice of another kind comes first
    i += 2;
  }
  return false;
}

}  // namespace zelvo
