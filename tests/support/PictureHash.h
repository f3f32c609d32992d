// A fingerprint of a decoded picture's luma, so a test tells a picture that moved
// from one that was only shown again.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

#include "Decoder/VideoDecoder.h"

namespace zelvo::test {

// FNV-1a over the visible luma lines (the padding past the width is left out, it
// holds whatever the decoder left there); 0 when there is no picture.
inline uint64_t lumaHash(const DecodedVideoFrame& frame) {
  if (!frame.gotPicture || frame.picture == nullptr || frame.picture->data[0] == nullptr) return 0;
  uint64_t hash = 1469598103934665603ull;
  for (int y = 0; y < frame.height; ++y) {
    const uint8_t* line = frame.picture->data[0] + static_cast<ptrdiff_t>(y) * frame.picture->linesize[0];
    for (int x = 0; x < frame.width; ++x) {
      hash ^= line[x];
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

}  // namespace zelvo::test
