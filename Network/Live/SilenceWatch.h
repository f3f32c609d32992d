#pragma once
// Tells a recorder that hangs with its connection up from one that is only idle.
// The limit is learnt from the recorder's own keep-alives, from the first one on:
// the time from the login to it is the first gap. A silence longer than three times
// the longest of the last few gaps, and never shorter than MinimumLimit, means the
// recorder is gone. A gap longer than the limit in force (keep-alives that stopped
// while pictures went on, say) teaches nothing, so a stall the connection survived
// never lets the next hang go uncut; the last few gaps, not all of them, set it, so
// a first gap stretched by a stall before any keep-alive is soon forgotten. Any
// packet ends a silence. A recorder that sends no keep-alives is never judged: an
// idle one may say nothing.
//
// A plain value on the caller's clock; not safe for concurrent use.

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

namespace zelvo {

class SilenceWatch {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;
  using Duration = Clock::duration;
  static constexpr std::chrono::seconds MinimumLimit{15};
  static constexpr int GapFactor = 3;
  static constexpr size_t GapsRemembered = 3;

  // A new connection (the login): nothing learnt yet, the silence and the first gap
  // counted from now.
  void reset(TimePoint now);
  void packetReceived(TimePoint now, bool isKeepAlive);
  // None until the first keep-alive has come.
  std::optional<Duration> limit() const;
  Duration silence(TimePoint now) const { return now - lastPacket_; }
  bool hasExpired(TimePoint now) const;

 private:
  TimePoint lastPacket_{};
  TimePoint lastKeepAlive_{};  // the login until the first one
  std::array<Duration, GapsRemembered> gaps_{};
  size_t gapCount_ = 0;  // learnt so far; the last GapsRemembered are in gaps_
};

}  // namespace zelvo
