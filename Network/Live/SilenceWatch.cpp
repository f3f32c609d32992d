#include "Network/Live/SilenceWatch.h"

#include <algorithm>

namespace zelvo {

void SilenceWatch::reset(TimePoint now) {
  *this = SilenceWatch();
  login_ = now;
  lastPacket_ = now;
}

void SilenceWatch::packetReceived(TimePoint now, bool isKeepAlive) {
  now = std::max(lastPacket_, now);
  lastPacket_ = now;
  if (!isKeepAlive) return;
  if (lastKeepAlive_) {
    const Duration gap = now - *lastKeepAlive_;
    if (gap <= allowedAfter(*lastKeepAlive_)) {
      gaps_[gapCount_ % GapsRemembered] = gap;
      ++gapCount_;
    }
  }
  lastKeepAlive_ = now;
}

SilenceWatch::Duration SilenceWatch::allowedAfter(TimePoint from) const {
  if (gapCount_ == 0) return std::max<Duration>(ProvisionalLimit, login_ + ProvisionalWindow - from);
  const size_t known = std::min(gapCount_, GapsRemembered);
  const Duration longest = *std::max_element(gaps_.begin(), gaps_.begin() + static_cast<std::ptrdiff_t>(known));
  return std::max<Duration>(MinimumLimit, GapFactor * longest);
}

std::optional<SilenceWatch::Duration> SilenceWatch::limit() const {
  if (!lastKeepAlive_) return std::nullopt;
  return allowedAfter(lastPacket_);
}

bool SilenceWatch::hasExpired(TimePoint now) const {
  const std::optional<Duration> allowed = limit();
  return allowed && silence(now) > *allowed;
}

}  // namespace zelvo
