/*
 * Provides a nestable lock over a mutex that times how long each outermost lock waits, tallying
 * the waits in fixed-width buckets for percentile reports.
 */
#include "ViewControllers/Wall/VideoViewGLLock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "Foundation/Assert.h"

namespace zelvo {

void WaitTally::record(int64_t us) {
  us = std::max<int64_t>(us, 0);
  // Waits of Buckets×BucketUs or more share slot Buckets, past the loop in percentileMs.
  ++buckets_[std::min(static_cast<size_t>(us / BucketUs), Buckets)];
  ++count_;
  longestUs_ = std::max(longestUs_, us);
}

double WaitTally::percentileMs(double fraction) const {
  if (count_ == 0) return 0.0;
  // For example, 0.95 of 20 waits is rank 19; the answer is the upper edge of the first bucket
  // reaching it, capped at the longest wait.
  const auto rank = static_cast<uint64_t>(std::ceil(fraction * static_cast<double>(count_)));
  uint64_t seen = 0;
  for (size_t b = 0; b < Buckets; ++b) {
    seen += buckets_[b];
    if (seen >= std::max<uint64_t>(rank, 1))
      return static_cast<double>(std::min(static_cast<int64_t>(b + 1) * BucketUs, longestUs_)) / 1000.0;
  }
  return longestMs();
}

bool VideoViewGLLock::lock() {
  // Only the outermost lock takes the mutex, times the wait and asks usable_.
  if (depth_++ == 0) {
    const auto asked = std::chrono::steady_clock::now();
    mutex_.lock();
    guiWaits_.record(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - asked).count());
    holds_ = usable_ && usable_();
  }
  return holds_;
}

void VideoViewGLLock::unlock() {
  ZELVO_ASSERT(depth_ > 0, "unlock without lock");
  if (--depth_ > 0) return;
  holds_ = false;
  mutex_.unlock();
}

}  // namespace zelvo
