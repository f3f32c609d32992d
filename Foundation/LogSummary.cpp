/*
 * Counts events that repeat, by kind. The caller writes the first of each kind in a run itself,
 * and the rest are folded into summary lines. note moves the run and interval state along by the
 * clock and returns whether the caller writes. flush and the destructor write what is pending and
 * end the run.
 */
#include "Foundation/LogSummary.h"

#include <chrono>

#include "Foundation/Log.h"

namespace zelvo {

LogSummary::LogSummary(std::string subject, double interval, Clock clock)
    : subject_(std::move(subject)), interval_(interval), clock_(std::move(clock)) {}

LogSummary::~LogSummary() { flush(); }

double LogSummary::now() const {
  if (clock_) return clock_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

uint64_t LogSummary::total(const std::string& kind) const {
  auto it = totals_.find(kind);
  return it == totals_.end() ? 0 : it->second;
}

bool LogSummary::note(const std::string& kind) {
  ++total_;
  ++totals_[kind];
  const double at = now();
  // Example with interval 10: "a" at 0 returns true, and "a" at 3 is pending. At 12, nine seconds
  // have passed since the last event but twelve since the interval began, so "1 x a" is written,
  // the interval restarts and "a" is still counted. At 25 a new run starts and "a" returns true
  // again.
  if (!open_ || at - last_ >= interval_) {
    // Quiet for a whole interval (or never heard of): a new run starts, and the
    // first of each kind in it is the caller's to write.
    if (!pending_.empty()) writeSummary(at);
    runKinds_.clear();
    open_ = true;
    intervalStart_ = at;
  } else if (at - intervalStart_ >= interval_) {
    if (!pending_.empty()) writeSummary(at);
    intervalStart_ = at;
  }
  last_ = at;
  // insert reports true only for a kind not yet seen in this run.
  if (runKinds_.insert(kind).second) return true;
  ++pending_[kind];
  return false;
}

void LogSummary::flush() {
  if (!pending_.empty()) writeSummary(now());
  // The next note starts a new run, so the caller writes the first of each kind again.
  open_ = false;
}

void LogSummary::writeSummary(double at) {
  std::string counts;
  for (const auto& [kind, count] : pending_) {
    if (!counts.empty()) counts += ", ";
    counts += std::to_string(count) + " x " + kind;
  }
  // The seconds are measured from the interval's start to now, and the total includes the events
  // that callers wrote themselves.
  zelvoLog("%s: %s in the last %.0f s (%llu in all)", subject_.c_str(), counts.c_str(), at - intervalStart_,
           static_cast<unsigned long long>(total_));
  pending_.clear();
}

}  // namespace zelvo
