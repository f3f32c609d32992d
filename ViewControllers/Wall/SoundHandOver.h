#pragma once
// The selected camera's sound on its way from the camera's decoding queue to the
// main thread, where the player takes it. A busy main thread (a slow store, a
// blocking call) must neither make the sound pile up in memory nor have it played
// late once the thread is free: at most MaxWaitingSeconds of sound wait, the oldest
// goes first, and what went is logged once the main thread drains the rest.
//
// One drain at a time is queued for the main thread, however many sounds wait.
// push may come from any thread; drain runs on the main thread (or the thread the
// poster hands it to).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace zelvo {

class SoundHandOver : public std::enable_shared_from_this<SoundHandOver> {
 public:
  // Sound older than the newest half second is stale: played after the pictures it
  // belongs to have long gone by.
  static constexpr double MaxWaitingSeconds = 0.5;
  // Frames of no sound (a header alone) and frames that carry large option lists are
  // bounded too, by their count and by the bytes they hold.
  static constexpr size_t MaxWaitingFrames = 64;
  static constexpr size_t MaxWaitingBytes = size_t{1} << 20;

  struct Sound {
    double seconds = 0.0;  // of sound the frame decodes to
    size_t bytes = 0;      // the frame holds while it waits
    std::function<void()> play;
  };
  struct Bound {
    double seconds = MaxWaitingSeconds;
    size_t frames = MaxWaitingFrames;
    size_t bytes = MaxWaitingBytes;
  };
  // Hands a call to the main thread without waiting (runOnMain by default).
  using Poster = std::function<void(std::function<void()>)>;

  // With the bound above, drained on the main thread.
  static std::shared_ptr<SoundHandOver> create();
  static std::shared_ptr<SoundHandOver> create(Bound bound, Poster poster);

  // Queues the sound and, unless a drain is already on its way, a drain. The oldest
  // sounds go while the waiting ones pass the bound; the newest is always kept, so a
  // single frame longer than the bound still reaches the player.
  void push(Sound sound);
  // Plays every waiting sound, oldest first, after logging what was dropped since the
  // last drain.
  void drain();

  struct Counts {
    size_t waitingFrames = 0;
    double waitingSeconds = 0.0;
    size_t waitingBytes = 0;
    uint64_t droppedFrames = 0;  // since the last drain
    double droppedSeconds = 0.0;
  };
  Counts counts() const;

  SoundHandOver(Bound bound, Poster poster);

 private:
  bool overBound() const;

  const Bound bound_;
  const Poster poster_;
  mutable std::mutex mutex_;
  std::deque<Sound> waiting_;
  double waitingSeconds_ = 0.0;
  size_t waitingBytes_ = 0;
  uint64_t droppedFrames_ = 0;
  double droppedSeconds_ = 0.0;
  bool drainQueued_ = false;
};

}  // namespace zelvo
