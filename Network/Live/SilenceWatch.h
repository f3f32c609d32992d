#pragma once
// Tells a recorder that hangs with its connection up from one that is only idle.
//
// The limit is learnt from the recorder's own keep-alives, and only from the gaps
// between two of them: when the first one comes after the login says nothing of the
// period, since a recorder's keep-alive timer may run free of the connection or fire
// at once. A silence longer than three times the longest of the last few gaps, and
// never shorter than MinimumLimit, means the recorder is gone. Any packet ends a
// silence.
//
// Until a gap is known the limit is provisional: ProvisionalLimit after the last
// packet (the longest keep-alive period provided for, and some room), and never
// before ProvisionalWindow has passed since the login. So an idle recorder whose
// keep-alives come up to a minute apart gets to send its second one, and one that
// hangs after its first is still cut.
//
// A gap teaches only if the connection would have lived through it on the
// keep-alives alone, that is if it is no longer than what the last keep-alive
// allowed. A longer one was survived only because other packets flowed (the
// keep-alives stalled while pictures went on): it is no keep-alive period, and
// learning it would let the next hang go uncut for as long. The last few gaps, not
// all of them, set the limit, so one late keep-alive is soon forgotten.
//
// A recorder that sends no keep-alives is never judged: an idle one may say nothing.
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
  static constexpr std::chrono::seconds ProvisionalLimit{65};
  static constexpr std::chrono::seconds ProvisionalWindow{100};

  // A new connection (the login): nothing learnt yet, the silence counted from now.
  void reset(TimePoint now);
  void packetReceived(TimePoint now, bool isKeepAlive);
  // The silence allowed after the last packet; none until the first keep-alive.
  std::optional<Duration> limit() const;
  // A keep-alive period has been learnt (the limit is no longer provisional).
  bool knowsPeriod() const { return gapCount_ > 0; }
  Duration silence(TimePoint now) const { return now - lastPacket_; }
  bool hasExpired(TimePoint now) const;

 private:
  // The silence allowed after a packet that came at `from`.
  Duration allowedAfter(TimePoint from) const;

  TimePoint login_{};
  TimePoint lastPacket_{};
  std::optional<TimePoint> lastKeepAlive_;
  std::array<Duration, GapsRemembered> gaps_{};
  size_t gapCount_ = 0;  // learnt so far; the last GapsRemembered are in gaps_
};

}  // namespace zelvo
