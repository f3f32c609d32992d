// The wall's lock order: a thread takes a mutex only below every one it holds.
#include <gtest/gtest.h>

#include <mutex>

#include "ViewControllers/Wall/WallLockOrder.h"

namespace zelvo {
namespace {

TEST(WallLockOrder, TakesInOrderAndForgetsWhatIsReleased) {
  WallLockOrder::taking(WallLockRank::Context);
  WallLockOrder::taking(WallLockRank::Changes);
  WallLockOrder::taking(WallLockRank::PictureSlots);
  EXPECT_TRUE(WallLockOrder::holds(WallLockRank::Changes));
  WallLockOrder::released(WallLockRank::PictureSlots);
  WallLockOrder::released(WallLockRank::Changes);
  WallLockOrder::released(WallLockRank::Context);
  EXPECT_FALSE(WallLockOrder::holds(WallLockRank::Changes));
  // Each alone, in any sequence.
  WallLockOrder::taking(WallLockRank::Shown);
  WallLockOrder::released(WallLockRank::Shown);
  WallLockOrder::taking(WallLockRank::Context);
  WallLockOrder::released(WallLockRank::Context);
}

TEST(WallLockOrderDeathTest, ATakingAboveAHeldOneStops) {
  struct Case {
    WallLockRank held;
    WallLockRank taken;
  };
  // The nestings a wrong change would bring: a turn's order reversed, the control
  // mutex around the context lock, and one mutex twice.
  for (const Case& c :
       {Case{WallLockRank::PictureSlots, WallLockRank::Changes}, Case{WallLockRank::Changes, WallLockRank::Context},
        Case{WallLockRank::Control, WallLockRank::Context}, Case{WallLockRank::Frame, WallLockRank::Frame}})
    EXPECT_DEATH(
        {
          WallLockOrder::taking(c.held);
          WallLockOrder::taking(c.taken);
        },
        "taken while holding");
}

#ifndef NDEBUG
// With assertions the mutexes themselves check it.
TEST(WallLockOrderDeathTest, AWallMutexTakenOutOfOrderStops) {
  WallMutex slots(WallLockRank::PictureSlots);
  WallMutex changes(WallLockRank::Changes);
  {
    std::lock_guard outer(changes);
    std::lock_guard inner(slots);
  }
  EXPECT_FALSE(WallLockOrder::holds(WallLockRank::Changes));
  EXPECT_DEATH(
      {
        std::lock_guard outer(slots);
        std::lock_guard inner(changes);
      },
      "taken while holding");
}
#endif

}  // namespace
}  // namespace zelvo
