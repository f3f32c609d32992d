#include "Decoder/LivePacing.h"

#include <algorithm>

#include "Foundation/Log.h"

namespace zelvo {

double LivePacing::delay(double arrival, double now, uint64_t timeStamp, uint32_t scale) {
  if (scale == 0) return 0.0;
  std::lock_guard lock(mutex_);
  const bool comparable = anchored_ && lastScale_ == scale;
  const double previousArrival = lastArrival_;
  const uint64_t previousStamp = lastStamp_;
  anchored_ = true;
  lastArrival_ = arrival;
  lastStamp_ = timeStamp;
  lastScale_ = scale;
  if (!comparable) return 0.0;
  // Stamps that run backwards or repeat leave nothing to smooth against.
  if (timeStamp <= previousStamp) return 0.0;
  const double gap = static_cast<double>(timeStamp - previousStamp) / scale;
  if (gap > MaxFramePeriod) return 0.0;
  // Due one gap after the reference's arrival, which was no later than this frame's:
  // the wait ends at most one gap after this frame arrived.
  const double wait = gap - (now - std::min(previousArrival, arrival));
  // Less than a millisecond is not worth a sleep (nor is rounding worth one).
  return wait >= MinWait ? wait : 0.0;
}

void LivePacing::reset() {
  {
    std::lock_guard lock(mutex_);
    anchored_ = false;
  }
  zelvoLog("LIVE PACING RESET");
}

bool LivePacing::anchored() const {
  std::lock_guard lock(mutex_);
  return anchored_;
}

}  // namespace zelvo
