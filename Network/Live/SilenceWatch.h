#pragma once
// Tells a recorder that hangs with its connection up from one that is only idle.
//
// The rule. Limits are whole seconds, and the recorder counts as hung once the
// silence since its last packet (any packet), in whole seconds, exceeds the limit:
//   - before its first keep-alive: never (an idle recorder may say nothing, and one
//     that sends no keep-alives is never judged);
//   - after its first keep-alive, before a gap between two is known: FirstGapLimit,
//     the longest gap a recorder of the longest period provided for sends (90 s,
//     40 % late) and a little room. The first one's time after the login says
//     nothing of the period: a recorder's keep-alive timer may run free of the
//     connection and fire at once or a whole period on;
//   - once gaps are known: GapFactor times the longest of the last GapsRemembered
//     gaps, and never less than MinimumLimit.
// So a hang is cut once the silence reaches the limit and a second more, and the
// client looks every second: within max(15 s, 4 x the longest recent gap) + 3 s
// of the last packet, and 130 s after it while only one keep-alive has come (160 s
// after the login when that one came within 30 s of it).
//
// Why these figures hold for healthy recorders: gaps that wander by 40 % either way
// stay within 1.4 / 0.6 = 2.3 times one another, and a period that doubles gives a
// gap at most 2.8 times the period, while the longest of eight gaps is almost never
// below 0.7 of it. Eight gaps, not all of them, so one late keep-alive is soon
// forgotten.
//
// A gap teaches only if the connection would have lived through it on the
// keep-alives alone, that is if it did not pass what the last keep-alive allowed.
// A longer one was survived only because other packets flowed (the keep-alives
// stalled while pictures went on): it is no keep-alive period, and learning it
// would let the next hang go uncut for as long.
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
  static constexpr int GapFactor = 4;
  static constexpr size_t GapsRemembered = 8;
  static constexpr std::chrono::seconds FirstGapLimit{128};

  // A new connection (the login): nothing learnt yet, the silence counted from now.
  void reset(TimePoint now);
  void packetReceived(TimePoint now, bool isKeepAlive);
  // The silence allowed after the last packet, in whole seconds; none until the
  // first keep-alive.
  std::optional<std::chrono::seconds> limit() const;
  // A keep-alive period has been learnt (the limit is no longer the first gap's).
  bool knowsPeriod() const { return gapCount_ > 0; }
  Duration silence(TimePoint now) const { return now - lastPacket_; }
  // The silence in whole seconds, as the limit is counted and the log says it.
  std::chrono::seconds wholeSilence(TimePoint now) const {
    return std::chrono::floor<std::chrono::seconds>(silence(now));
  }
  bool hasExpired(TimePoint now) const;

 private:
  std::chrono::seconds currentLimit() const;

  TimePoint lastPacket_{};
  std::optional<TimePoint> lastKeepAlive_;
  std::array<Duration, GapsRemembered> gaps_{};
  size_t gapCount_ = 0;  // learnt so far; the last GapsRemembered are in gaps_
};

}  // namespace zelvo
