#pragma once
// The wall's sequence: while it runs, a repeating main-thread timer turns the wall to its
// next page every interval. The interval comes from the preferences, where it may be
// missing or broken: it is held to 5 to 60 seconds, so that no value makes a timer that
// fires without pause. The page turn itself is the caller's. Main thread only.
//
// On Qt's timers the sequence also turns while a menu or a modal dialog runs its loop.

#include <functional>
#include <memory>
#include <optional>

#include "Foundation/TimerFactory.h"

namespace zelvo {

class WallSequencer {
 public:
  static constexpr int MinimumInterval = 5;  // seconds
  static constexpr int MaximumInterval = 60;

  // turnPage runs at each tick; it may stop the sequence.
  explicit WallSequencer(std::function<void()> turnPage, TimerFactory& timers = mainThreadTimerFactory());
  ~WallSequencer();
  WallSequencer(const WallSequencer&) = delete;
  WallSequencer& operator=(const WallSequencer&) = delete;

  // Starts the sequence afresh: its first turn comes one interval from now.
  void start(int seconds);
  void stop();  // safe when stopped
  bool isRunning() const { return timer_ != nullptr; }
  // A new interval for a running sequence, which starts afresh with it; a stopped one
  // stays stopped.
  void intervalChanged(int seconds);
  // The running sequence's interval in seconds; none while stopped.
  std::optional<double> interval() const;

 private:
  std::function<void()> turnPage_;
  TimerFactory& timers_;
  std::unique_ptr<RepeatingTimer> timer_;
};

}  // namespace zelvo
