/*
 * Buffers decoded PCM in a byte queue between play() on the caller's thread and the output's pull
 * thread. play() decodes each frame into decodeBuffer_, pushes it into inputQueue_, and starts the
 * output once 0.24 s is queued. The output pulls through enqueue(). It first hands out the primed_
 * bytes that prepare() filled, then reads the queue in bufferSize_ chunks, padding with silence. A
 * new sample rate disposes and recreates the output and clears the queue.
 */
#include "Decoder/AudioPlayer.h"

#include <algorithm>
#include <cstring>

#include "Decoder/AudioDecoder.h"
#include "Decoder/QtAudioOutput.h"
#include "Foundation/Assert.h"

namespace zelvo {

AudioPlayer& AudioPlayer::sharedPlayer() {
  // The pointer is never deleted, so the shared player's destructor never runs. 96000 bytes is 3 s
  // of sound at 16000 Hz, or 6 s at 8000 Hz.
  static AudioPlayer* player = new AudioPlayer(96000, std::make_unique<QtAudioOutput>());
  return *player;
}

AudioPlayer::AudioPlayer(uint32_t capacity, std::unique_ptr<AudioOutput> output)
    : output_(std::move(output)), decodeBuffer_(capacity / 2), inputQueue_(capacity) {
  ZELVO_PRECONDITION(output_ != nullptr);
  ZELVO_PRECONDITION(capacity % 2 == 0);
  primed_.reserve(size_t{BufferCount} * BufferCapacity);
  // The rate is set before the sizes derived from it, and both before the output is created with
  // them.
  sampleRate_ = 8000.0;
  updateBufferingSize();
  createAudioQueue();
}

AudioPlayer::~AudioPlayer() { output_->dispose(); }

// Two bytes per sample: at 8000 Hz, 0.08 s gives 1280 bytes and 0.24 s gives 3840 bytes.
uint32_t AudioPlayer::sizeOfDuration(double seconds) const { return static_cast<uint32_t>(2 * sampleRate_ * seconds); }

void AudioPlayer::updateBufferingSize() {
  bufferSize_ = sizeOfDuration(0.08);
  minBufferingSize_ = sizeOfDuration(0.24);
}

void AudioPlayer::createAudioQueue() {
  output_->create(static_cast<int>(sampleRate_), size_t{BufferCount} * bufferSize_.load(),
                  [this](uint8_t* data, size_t max) { return enqueue(data, max); });
  // A new output starts at its own volume, so the stored gain is applied again.
  adjustGain(gain_);
  prepare();
}

void AudioPlayer::play(std::span<const uint8_t> frame, uint32_t chipCode) {
  if (inputQueue_.remaining() > 0) {
    if (doesCodecChanged(chipCode)) changeCodec(chipCode);
    // A frame whose sound would not fit the decode buffer decodes to nothing.
    uint32_t n = static_cast<uint32_t>(AudioDecoder::decode(frame, chipCode, decodeBuffer_));
    // Masking with ~1 keeps whole 16-bit samples in the queue.
    n = std::min(n, inputQueue_.remaining()) & ~1u;  // the newest part that does not fit is dropped
    if (n > 0) inputQueue_.push(reinterpret_cast<const uint8_t*>(decodeBuffer_.data()), n);
  }
  // Playback begins only once minBufferingSize_ bytes wait, so the output does not start on a
  // nearly empty queue.
  if (!output_->isRunning() && inputQueue_.size() >= minBufferingSize_) output_->start();
}

void AudioPlayer::stop() {
  if (!isPlaying()) return;
  output_->stopNow();
  inputQueue_.clear();
  // After the clear, prepare() finds the queue empty and primes only silence for the next start.
  prepare();
}

void AudioPlayer::adjustGain(float gain) {
  gain_ = gain;
  output_->setVolume(gain);
}

void AudioPlayer::discardDelayedData() { inputQueue_.discardUntil(sizeOfDuration(0.24)); }

bool AudioPlayer::isPlaying() const { return output_->isRunning(); }

size_t AudioPlayer::fillOne(uint8_t* data, size_t max) {
  // With max 4096 and bufferSize_ 1280, limit is 1280. An empty queue yields 1280 bytes of zeros,
  // so the pull never returns nothing.
  const size_t limit = std::min<size_t>(max, bufferSize_.load()) & ~size_t{1};
  size_t n = inputQueue_.popUpTo(data, static_cast<uint32_t>(limit));
  if (n == 0) {
    std::memset(data, 0, limit);
    n = limit;
  }
  return n;
}

size_t AudioPlayer::enqueue(uint8_t* data, size_t max) {
  {
    std::lock_guard lock(primedMutex_);
    if (primedOffset_ < primed_.size()) {
      // An even count keeps samples whole across primed chunks.
      const size_t n = std::min(max & ~size_t{1}, primed_.size() - primedOffset_);
      std::memcpy(data, primed_.data() + primedOffset_, n);
      primedOffset_ += n;
      return n;
    }
  }
  return fillOne(data, max);
}

void AudioPlayer::prepare() {
  std::lock_guard lock(primedMutex_);
  primed_.clear();
  primedOffset_ = 0;
  uint8_t buffer[BufferCapacity];
  for (int i = 0; i < BufferCount; ++i) {
    const size_t n = fillOne(buffer, BufferCapacity);
    primed_.insert(primed_.end(), buffer, buffer + n);
  }
}

bool AudioPlayer::doesCodecChanged(uint32_t chipCode) const {
  // The int rate is compared with the double sampleRate_; a chip with the same rate keeps the
  // current output.
  return AudioDecoder::sampleRate(chipCode) != sampleRate_;
}

void AudioPlayer::changeCodec(uint32_t chipCode) {
  // The old output is gone before the sizes its pulls use change.
  output_->dispose();
  sampleRate_ = AudioDecoder::sampleRate(chipCode);
  updateBufferingSize();
  // Queued PCM was decoded at the old rate.
  inputQueue_.clear();
  createAudioQueue();
}

}  // namespace zelvo
