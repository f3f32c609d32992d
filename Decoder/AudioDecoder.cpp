/*
 * Sends a frame to one of three chip-specific decoders by its chip code, and derives the sample
 * rate, header size and duration from the same code. Codes other than "I320" and "816x" get the
 * 8-byte layout; an "I320" code runs at 8000 Hz.
 */
#include "Decoder/AudioDecoder.h"

#include <cstring>

#include "Decoder/DM816xDecoder.h"
#include "Decoder/Hi3511Decoder.h"
#include "Decoder/Hr320Decoder.h"

namespace zelvo {

uint32_t AudioDecoder::tag(const char (&text)[5]) {
  uint32_t code;
  // The fifth character, the terminator, is not copied, and memcpy keeps memory byte order, so the
  // code matches four wire bytes compared as they came.
  std::memcpy(&code, text, 4);
  return code;
}

int AudioDecoder::decode(std::span<const uint8_t> frame, uint32_t chipCode, std::span<int16_t> result) {
  if (CodecTagEquals(chipCode, CodecTagI320)) return Hr320Decoder::decode(frame, result);
  if (CodecTagEquals(chipCode, CodecTag816x)) return DM816xDecoder::decode(frame, result);
  return Hi3511Decoder::decode(frame, result);
}

int AudioDecoder::sampleRate(uint32_t chipCode) {
  if (CodecTagEquals(chipCode, CodecTag816x)) return 16000;
  if (CodecTagEquals(chipCode, CodecTag3531)) return 32000;
  return 8000;
}

size_t AudioDecoder::headerSize(uint32_t chipCode) {
  if (CodecTagEquals(chipCode, CodecTagI320)) return Hr320Decoder::HeaderSize;
  if (CodecTagEquals(chipCode, CodecTag816x)) return DM816xDecoder::HeaderSize;
  return Hi3511Decoder::HeaderSize;
}

double AudioDecoder::duration(size_t frameBytes, uint32_t chipCode) {
  const size_t header = headerSize(chipCode);
  if (frameBytes <= header) return 0.0;
  // Two samples per code byte: an 8-byte header at 8000 Hz with a 168-byte frame gives 2 × 160 /
  // 8000 = 0.04 s.
  return 2.0 * static_cast<double>(frameBytes - header) / sampleRate(chipCode);
}

}  // namespace zelvo
