/*
 * Bounds the sound waiting for the main thread. push appends under the mutex, evicts the oldest
 * sounds while the totals pass the bound, and posts a drain only when none is pending. drain swaps
 * out the whole queue and the drop counters under the mutex, then logs and plays outside it.
 * drainQueued_ links the two: the posting push sets it, and drain clears it inside its locked
 * section.
 */
#include "ViewControllers/Wall/SoundHandOver.h"

#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/MainThread.h"

namespace zelvo {

std::shared_ptr<SoundHandOver> SoundHandOver::create() { return create(Bound{}, {}); }

std::shared_ptr<SoundHandOver> SoundHandOver::create(Bound bound, Poster poster) {
  // An empty poster falls back to runOnMain, so create() drains on the main thread.
  if (!poster) poster = [](std::function<void()> fn) { runOnMain(std::move(fn)); };
  return std::make_shared<SoundHandOver>(bound, std::move(poster));
}

SoundHandOver::SoundHandOver(Bound bound, Poster poster) : bound_(bound), poster_(std::move(poster)) {}

bool SoundHandOver::overBound() const {
  // Any one limit trips it. The comparisons are strict, so totals exactly at the bound are kept.
  return waitingSeconds_ > bound_.seconds || waiting_.size() > bound_.frames || waitingBytes_ > bound_.bytes;
}

void SoundHandOver::push(Sound sound) {
  // What is dropped goes after the lock: a frame may be the last to hold its block.
  std::vector<Sound> dropped;
  bool postDrain = false;
  {
    std::lock_guard lock(mutex_);
    waitingSeconds_ += sound.seconds;
    waitingBytes_ += sound.bytes;
    waiting_.push_back(std::move(sound));
    // The size test keeps the newest sound even when it alone passes the bound. Example: with a
    // 0.5 s bound, 0.2 and 0.2 waiting and 0.3 pushed, the total 0.7 drops the first 0.2 and
    // leaves 0.5, which is not over.
    while (waiting_.size() > 1 && overBound()) {
      Sound& oldest = waiting_.front();
      waitingSeconds_ -= oldest.seconds;
      waitingBytes_ -= oldest.bytes;
      ++droppedFrames_;
      droppedSeconds_ += oldest.seconds;
      dropped.push_back(std::move(oldest));
      waiting_.pop_front();
    }
    postDrain = !drainQueued_;
    drainQueued_ = true;
  }
  if (postDrain)
    poster_([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->drain();
    });
}

void SoundHandOver::drain() {
  std::deque<Sound> ready;
  uint64_t droppedFrames = 0;
  double droppedSeconds = 0.0;
  {
    std::lock_guard lock(mutex_);
    ready.swap(waiting_);
    waitingSeconds_ = 0.0;
    waitingBytes_ = 0;
    std::swap(droppedFrames, droppedFrames_);
    std::swap(droppedSeconds, droppedSeconds_);
    // Sound pushed from here on queues a drain of its own.
    drainQueued_ = false;
  }
  if (droppedFrames > 0)
    zelvoLog("Sound waited too long for the main thread: %llu frames (%.2f s) dropped",
             static_cast<unsigned long long>(droppedFrames), droppedSeconds);
  // Played outside the lock, so a play callback that pushes again does not block on mutex_; empty
  // callbacks are skipped.
  for (Sound& sound : ready)
    if (sound.play) sound.play();
}

SoundHandOver::Counts SoundHandOver::counts() const {
  std::lock_guard lock(mutex_);
  return Counts{waiting_.size(), waitingSeconds_, waitingBytes_, droppedFrames_, droppedSeconds_};
}

}  // namespace zelvo
