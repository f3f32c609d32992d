/*
 * Runs the wall's page sequence: start replaces any running timer with a repeating one, and
 * intervalChanged restarts only a running sequence.
 */
#include "ViewControllers/Wall/WallSequencer.h"

#include <algorithm>

#include "Foundation/Assert.h"

namespace zelvo {

WallSequencer::WallSequencer(std::function<void()> turnPage, TimerFactory& timers)
    : turnPage_(std::move(turnPage)), timers_(timers) {
  ZELVO_PRECONDITION(turnPage_);
}

WallSequencer::~WallSequencer() { stop(); }

void WallSequencer::start(int seconds) {
  // Dropping the old timer first keeps two timers from both turning pages.
  stop();
  // Out-of-range requests are held to the bounds: 2 seconds runs every 5, 300 every 60.
  const int interval = std::clamp(seconds, MinimumInterval, MaximumInterval);
  timer_ = timers_.scheduleRepeating(interval, [this] { turnPage_(); });
}

void WallSequencer::stop() { timer_.reset(); }

void WallSequencer::intervalChanged(int seconds) {
  if (isRunning()) start(seconds);
}

std::optional<double> WallSequencer::interval() const {
  return timer_ ? std::optional<double>(timer_->interval()) : std::nullopt;
}

}  // namespace zelvo
