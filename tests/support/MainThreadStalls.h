#pragma once
// The main thread's longest stall while this lives: a timer on the main thread that
// should fire every few milliseconds, and the longest it was late. Measures a hang
// (a call that waits on a daemon), not speed: bounds on it are generous.

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "support/Wait.h"

namespace zelvo::test {

class MainThreadStalls {
 public:
  static constexpr int IntervalMs = 5;

  MainThreadStalls() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(IntervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    clock_.start();
    last_ = clock_.elapsed();
    timer_.start();
  }

  // Also counts the time since the last tick, in case the stall is still going on.
  std::chrono::milliseconds longest() const {
    return std::chrono::milliseconds(std::max(longest_, clock_.elapsed() - last_ - IntervalMs));
  }

 private:
  void tick() {
    const qint64 now = clock_.elapsed();
    longest_ = std::max(longest_, now - last_ - IntervalMs);
    last_ = now;
  }

  QTimer timer_;
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
};

// Spins the main thread's loop for a while, where the time itself is what a test is
// about (a daemon kept stopped that long), never to wait for something to happen.
inline void spinFor(std::chrono::milliseconds time) {
  QElapsedTimer clock;
  clock.start();
  waitUntil([&] { return clock.elapsed() >= time.count(); }, time + std::chrono::seconds(5));
}

}  // namespace zelvo::test
