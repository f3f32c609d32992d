#pragma once
// The order the wall's mutexes are taken in (WallRenderer.h states it and why). Each has
// a rank; a thread takes a mutex only while every mutex it holds ranks lower. In a build
// with assertions (!NDEBUG) a WallMutex checks this at each lock, so a wrong nesting stops
// the program where it is taken, before it can meet the opposite nesting on another
// thread; otherwise a WallMutex is a plain mutex.

#include <mutex>

namespace zelvo {

enum class WallLockRank : unsigned {
  Context = 1,  // VideoViewGLLock
  Changes = 2,  // WallRenderer's queued changes of the Screen
  PictureSlots = 3,
  Control = 4,  // WallRenderer's thread control and requests
  Running = 5,  // the process's running renderers
  Frame = 6,    // WallRenderer's read-back frames
  Shown = 7,    // WallRenderer's planes shown since the last hand-over
};

// The calling thread's held ranks. taking asserts that each one held ranks lower.
struct WallLockOrder {
  static void taking(WallLockRank rank);
  static void released(WallLockRank rank);
  static bool holds(WallLockRank rank);
};

class WallMutex {
 public:
  explicit WallMutex(WallLockRank rank) : rank_(rank) {}
  WallMutex(const WallMutex&) = delete;
  WallMutex& operator=(const WallMutex&) = delete;

  void lock() {
    note();
    mutex_.lock();
  }
  bool try_lock() {
    if (!mutex_.try_lock()) return false;
    note();
    return true;
  }
  void unlock() {
    // The rank is read before the unlock: once another thread can take the mutex, it
    // may end the owner of this one (the render thread's last unlock lets the GUI go).
    [[maybe_unused]] const WallLockRank rank = rank_;
    mutex_.unlock();
#ifndef NDEBUG
    WallLockOrder::released(rank);
#endif
  }

 private:
  void note() {
#ifndef NDEBUG
    WallLockOrder::taking(rank_);
#endif
  }
  std::mutex mutex_;
  [[maybe_unused]] const WallLockRank rank_;
};

}  // namespace zelvo
