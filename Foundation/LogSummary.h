#pragma once
// Lines about something that may repeat without limit (answers nobody asked for, a
// camera's bad frames): the first of each kind in a run is written at once, in the
// caller's own words; what follows is only counted, by kind, and written as one
// summary line an interval (once the interval has passed and something new comes,
// or when the summary is flushed). A run ends after a quiet interval. A steady
// stream of them writes one line an interval, after its first few.
//
// No lock: one owner, or one serial queue, per summary.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace zelvo {

class LogSummary {
 public:
  static constexpr double DefaultInterval = 10.0;

  // Seconds on a steady clock; the default reads std::chrono::steady_clock.
  using Clock = std::function<double()>;

  // subject begins the summary line ("Video decoder 3", "PlaybackClient").
  explicit LogSummary(std::string subject, double interval = DefaultInterval, Clock clock = nullptr);
  ~LogSummary();
  LogSummary(const LogSummary&) = delete;
  LogSummary& operator=(const LogSummary&) = delete;

  // Counts one of a kind. True when the caller is to write its own line for it now:
  // the first of its kind in the run. False when it is counted for the summary (which
  // may be written by this call, before it returns).
  bool note(const std::string& kind);
  // Writes what is counted and not yet written, if anything.
  void flush();

  // Every one noted, written or not.
  uint64_t total() const { return total_; }
  uint64_t total(const std::string& kind) const;

 private:
  double now() const;
  void writeSummary(double at);

  const std::string subject_;
  const double interval_;
  const Clock clock_;
  bool open_ = false;  // an interval runs: what comes is counted
  double intervalStart_ = 0.0;
  double last_ = 0.0;                        // when the last one came
  std::set<std::string> runKinds_;           // kinds written in full in this run
  std::map<std::string, uint64_t> pending_;  // counted, not yet written
  std::map<std::string, uint64_t> totals_;
  uint64_t total_ = 0;
};

}  // namespace zelvo
