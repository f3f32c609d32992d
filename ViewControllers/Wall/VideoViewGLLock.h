#pragma once
// The wall's context lock. The context lives on the wall's render thread, which takes
// the lock around each turn's uploads and drawing commands. The GUI thread's changes of
// the Screen (layout, colours, titles, clears) are queued and applied under it by whoever
// holds it next (WallRenderer::change); the GUI takes it, recursively, only to read the
// Screen, and never makes the context current.
//
// The GUI thread's waits for the lock are tallied: the longest, and how they spread,
// so that a measure can tell how long drawing held the GUI up.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

#include "ViewControllers/Wall/WallLockOrder.h"

namespace zelvo {

// Waits of one thread, in microseconds: their count, the longest, and a percentile from
// buckets of 50 us up to 25 ms (longer waits fall into the last bucket). Not thread-safe.
class WaitTally {
 public:
  void record(int64_t us);
  void reset() { *this = WaitTally(); }
  uint64_t count() const { return count_; }
  double longestMs() const { return static_cast<double>(longestUs_) / 1000.0; }
  // The upper bound of the bucket that holds the fraction (0..1) of the waits; 0 with none.
  double percentileMs(double fraction) const;

 private:
  static constexpr int64_t BucketUs = 50;
  static constexpr size_t Buckets = 500;
  std::array<uint64_t, Buckets + 1> buckets_{};
  uint64_t count_ = 0;
  int64_t longestUs_ = 0;
};

class VideoViewGLLock {
 public:
  // usable: whether there is a Screen to change (asked with the lock held).
  explicit VideoViewGLLock(std::function<bool()> usable) : usable_(std::move(usable)) {}

  // GUI thread, recursive. False when there is nothing to change (before the view's GL
  // set-up): the caller must not touch the Screen then. Either way a lock must be
  // matched by an unlock.
  bool lock();
  void unlock();
  int depth() const { return depth_; }

  // The render thread's side: a plain, not recursive, lock of the same mutex.
  WallMutex& mutex() { return mutex_; }

  // GUI thread: how long its outermost locks waited.
  const WaitTally& guiWaits() const { return guiWaits_; }
  WaitTally& guiWaits() { return guiWaits_; }

 private:
  std::function<bool()> usable_;
  WallMutex mutex_{WallLockRank::Context};
  // GUI thread only.
  int depth_ = 0;
  bool holds_ = false;
  WaitTally guiWaits_;
};

class VideoViewGLLocker {
 public:
  explicit VideoViewGLLocker(VideoViewGLLock& lock) : lock_(lock), usable_(lock.lock()) {}
  ~VideoViewGLLocker() { lock_.unlock(); }
  VideoViewGLLocker(const VideoViewGLLocker&) = delete;
  VideoViewGLLocker& operator=(const VideoViewGLLocker&) = delete;
  bool usable() const { return usable_; }

 private:
  VideoViewGLLock& lock_;
  bool usable_;
};

}  // namespace zelvo
