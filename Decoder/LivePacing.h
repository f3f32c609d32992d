#pragma once
// When a live camera's next picture may be decoded. A live picture is decoded as soon
// as it has arrived: one that is late is never made later, and nothing that held up an
// earlier picture (a busy start, a key-frame wait, a slow network) is carried into the
// pictures after it. The one wait smooths a burst: a frame that arrives before the last
// frame's arrival plus the gap between their time stamps waits until then, which is
// never more than one frame period after its own arrival. Every frame is the reference
// for the next, so a recorder clock that runs fast or slow costs at most the gap
// between its stamps and real time over one frame, never a growing delay.
//
// Times are the pacing clock's seconds. Thread-safe: reset may come from any thread
// while the decoding queue asks.

#include <cstdint>
#include <mutex>

namespace zelvo {

class LivePacing {
 public:
  // The longest frame period smoothed. A larger gap between two stamps is a jump in
  // the stream (or pictures dropped between them), not a burst: no wait.
  static constexpr double MaxFramePeriod = 0.2;
  // The shortest wait made; a shorter one is none.
  static constexpr double MinWait = 0.001;

  // Seconds to wait, at now, before decoding the frame that arrived at arrival with
  // the time stamp (in 1/scale s); the frame becomes the reference for the next one.
  // A scale of 0 (a recorder's bad field) is never divided by: such a frame goes at
  // once and leaves the reference as it was.
  double delay(double arrival, double now, uint64_t timeStamp, uint32_t scale);

  // The next frame goes at once and becomes the reference.
  void reset();
  // Whether a frame is the reference for the next one.
  bool anchored() const;

 private:
  mutable std::mutex mutex_;
  bool anchored_ = false;  // the three fields below hold a frame
  double lastArrival_ = 0.0;
  uint64_t lastStamp_ = 0;
  uint32_t lastScale_ = 0;
};

}  // namespace zelvo
