/*
 * Keep-alive silence judging: reset starts a connection, packetReceived learns each keep-alive gap
 * into a ring of the last eight, and hasExpired compares the whole-second silence with the limit
 * those gaps give.
 */
#include "Network/Live/SilenceWatch.h"

#include <algorithm>

namespace zelvo {

void SilenceWatch::reset(TimePoint now) {
  *this = SilenceWatch();
  lastPacket_ = now;
}

void SilenceWatch::packetReceived(TimePoint now, bool isKeepAlive) {
  // A clock that steps back never shortens the silence or makes a negative gap.
  now = std::max(lastPacket_, now);
  if (!isKeepAlive) {
    lastPacket_ = now;
    return;
  }
  if (lastKeepAlive_) {
    // Judged against the limit in force while it lasted, before it is learnt.
    const Duration gap = now - *lastKeepAlive_;
    // Example: a 10.4 s gap floors to 10 s, within the first limit of 128 s, so it is learnt; the
    // limit becomes max(15, ceil(41.6)) = 42 s.
    if (std::chrono::floor<std::chrono::seconds>(gap) <= currentLimit()) {
      // The ninth gap overwrites the first slot.
      gaps_[gapCount_ % GapsRemembered] = gap;
      ++gapCount_;
    }
  }
  lastPacket_ = now;
  lastKeepAlive_ = now;
}

std::chrono::seconds SilenceWatch::currentLimit() const {
  if (gapCount_ == 0) return FirstGapLimit;
  const size_t known = std::min(gapCount_, GapsRemembered);
  const Duration longest = *std::max_element(gaps_.begin(), gaps_.begin() + static_cast<std::ptrdiff_t>(known));
  return std::max<std::chrono::seconds>(MinimumLimit, std::chrono::ceil<std::chrono::seconds>(GapFactor * longest));
}

std::optional<std::chrono::seconds> SilenceWatch::limit() const {
  if (!lastKeepAlive_) return std::nullopt;
  return currentLimit();
}

bool SilenceWatch::hasExpired(TimePoint now) const {
  const std::optional<std::chrono::seconds> allowed = limit();
  // With a 15 s limit, 15.9 s of silence has not expired; 16 s has.
  return allowed && wholeSilence(now) > *allowed;
}

}  // namespace zelvo
