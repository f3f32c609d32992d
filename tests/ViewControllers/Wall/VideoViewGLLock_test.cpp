// The wall's context lock: recursive on the GUI thread, one mutex shared with the
// render thread, and unusable while there is no Screen.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ViewControllers/Wall/VideoViewGLLock.h"

namespace zelvo {
namespace {

// Whether another thread (the render thread's side) could take the lock now.
bool freeForTheRenderThread(VideoViewGLLock& lock) {
  bool taken = false;
  std::thread other([&] {
    if (lock.mutex().try_lock()) {
      taken = true;
      lock.mutex().unlock();
    }
  });
  other.join();
  return taken;
}

TEST(VideoViewGLLock, TakesTheMutexOnceAndReleasesItOnTheLastUnlock) {
  VideoViewGLLock lock([] { return true; });
  EXPECT_TRUE(freeForTheRenderThread(lock));
  EXPECT_TRUE(lock.lock());
  EXPECT_TRUE(lock.lock());
  EXPECT_EQ(lock.depth(), 2);
  lock.unlock();
  EXPECT_FALSE(freeForTheRenderThread(lock)) << "still held by the outer lock";
  lock.unlock();
  EXPECT_EQ(lock.depth(), 0);
  EXPECT_TRUE(freeForTheRenderThread(lock));
}

TEST(VideoViewGLLock, WaitsForTheRenderThreadsTurn) {
  VideoViewGLLock lock([] { return true; });
  std::atomic<bool> entered{false};
  lock.mutex().lock();
  std::thread gui([&] {
    VideoViewGLLocker locker(lock);
    entered = true;
  });
  EXPECT_FALSE(entered.load());
  lock.mutex().unlock();
  gui.join();
  EXPECT_TRUE(entered.load());
}

TEST(VideoViewGLLock, NoScreenYet) {
  bool screen = false;
  VideoViewGLLock lock([&] { return screen; });
  {
    VideoViewGLLocker locker(lock);
    EXPECT_FALSE(locker.usable());
    VideoViewGLLocker nested(lock);
    EXPECT_FALSE(nested.usable());
  }
  EXPECT_EQ(lock.depth(), 0);
  // Later, once the screen exists, the lock works.
  screen = true;
  EXPECT_TRUE(lock.lock());
  lock.unlock();
}

// The GUI's waits are tallied once per outermost lock, the time it stood behind the
// render thread's turn included.
TEST(VideoViewGLLock, TalliesTheGuisWaits) {
  VideoViewGLLock lock([] { return true; });
  lock.lock();
  lock.lock();
  lock.unlock();
  lock.unlock();
  EXPECT_EQ(lock.guiWaits().count(), 1u);
  std::atomic<bool> asking{false};
  lock.mutex().lock();
  std::thread gui([&] {
    asking = true;
    VideoViewGLLocker locker(lock);
  });
  while (!asking.load()) std::this_thread::yield();
  // However long it stood, the tally holds it; the other thread's own pace decides.
  const auto held = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - held < std::chrono::milliseconds(20)) std::this_thread::yield();
  lock.mutex().unlock();
  gui.join();
  EXPECT_EQ(lock.guiWaits().count(), 2u);
  EXPECT_GT(lock.guiWaits().longestMs(), 0.0);
  lock.guiWaits().reset();
  EXPECT_EQ(lock.guiWaits().count(), 0u);
  EXPECT_EQ(lock.guiWaits().longestMs(), 0.0);
}

TEST(WaitTally, PercentilesFromItsBuckets) {
  WaitTally tally;
  EXPECT_EQ(tally.percentileMs(0.99), 0.0);
  for (int i = 0; i < 98; ++i) tally.record(100);  // in the bucket of 100 to 150 us
  tally.record(3000);
  tally.record(40000);  // past the last bucket
  EXPECT_EQ(tally.count(), 100u);
  EXPECT_DOUBLE_EQ(tally.longestMs(), 40.0);
  EXPECT_DOUBLE_EQ(tally.percentileMs(0.5), 0.15);
  EXPECT_DOUBLE_EQ(tally.percentileMs(0.99), 3.05);
  EXPECT_DOUBLE_EQ(tally.percentileMs(1.0), 40.0);
  tally.record(-5);  // a clock that stepped back counts as no wait
  EXPECT_EQ(tally.count(), 101u);
}

TEST(VideoViewGLLockDeathTest, UnlockWithoutLock) {
  VideoViewGLLock lock([] { return true; });
  EXPECT_DEATH(lock.unlock(), "unlock without lock");
}

}  // namespace
}  // namespace zelvo
