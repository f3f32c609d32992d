#include "Network/Live/SilenceWatch.h"

#include <algorithm>

namespace zelvo {

void SilenceWatch::reset(TimePoint now) {
  *this = SilenceWatch();
  lastPacket_ = now;
  lastKeepAlive_ = now;
}

void SilenceWatch::packetReceived(TimePoint now, bool isKeepAlive) {
  lastPacket_ = std::max(lastPacket_, now);
  if (!isKeepAlive) return;
  const Duration gap = std::max(Duration(0), now - lastKeepAlive_);
  lastKeepAlive_ = std::max(lastKeepAlive_, now);
  const std::optional<Duration> inForce = limit();
  if (inForce && gap > *inForce) return;
  gaps_[gapCount_ % GapsRemembered] = gap;
  ++gapCount_;
}

std::optional<SilenceWatch::Duration> SilenceWatch::limit() const {
  if (gapCount_ == 0) return std::nullopt;
  const size_t known = std::min(gapCount_, GapsRemembered);
  const Duration longest = *std::max_element(gaps_.begin(), gaps_.begin() + static_cast<std::ptrdiff_t>(known));
  return std::max<Duration>(MinimumLimit, GapFactor * longest);
}

bool SilenceWatch::hasExpired(TimePoint now) const {
  const std::optional<Duration> allowed = limit();
  return allowed && silence(now) > *allowed;
}

}  // namespace zelvo
