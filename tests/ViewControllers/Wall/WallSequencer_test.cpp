// The wall's sequence on a fake clock: when it turns the wall's pages, the interval it
// holds to, a restart's fresh count, and stopping from inside a turn.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "ViewControllers/FakeTimerFactory.h"
#include "ViewControllers/Wall/WallSequencer.h"

namespace zelvo {
namespace {

using test::FakeTimerFactory;

// Members are built in declaration order, so timers_ and turns_ exist before sequencer_ takes a
// reference to one and a callback that increments the other.
class WallSequencerTest : public testing::Test {
 protected:
  FakeTimerFactory timers_;
  int turns_ = 0;
  WallSequencer sequencer_{[this] { ++turns_; }, timers_};
};

// With an interval of 10, turns come at 10, 20 and 30: the extra 25 seconds, reaching 35, bring
// the count from 1 to 3.
TEST_F(WallSequencerTest, TurnsOncePerIntervalWhileItRuns) {
  sequencer_.start(10);
  timers_.advance(9.9);
  EXPECT_EQ(turns_, 0) << "the first turn comes one interval after the start";
  timers_.advance(0.1);
  EXPECT_EQ(turns_, 1);
  timers_.advance(25);
  EXPECT_EQ(turns_, 3);
  sequencer_.stop();
  timers_.advance(60);
  EXPECT_EQ(turns_, 3);
  EXPECT_EQ(timers_.runningCount(), 0);
}

// The value passed to start, and the interval the sequencer is expected to keep.
struct IntervalCase {
  int stored;
  double used;
};

class WallSequencerIntervalTest : public WallSequencerTest, public testing::WithParamInterface<IntervalCase> {};

TEST_P(WallSequencerIntervalTest, TheStoredIntervalIsHeldToFiveToSixtySeconds) {
  sequencer_.start(GetParam().stored);
  EXPECT_EQ(sequencer_.interval(), GetParam().used);
  EXPECT_EQ(timers_.runningInterval(), GetParam().used);
}

// Cases at and past each bound: -30 and 4 rise to 5, while 61 and 1 << 30 fall to 60.
INSTANTIATE_TEST_SUITE_P(Table, WallSequencerIntervalTest,
                         testing::Values(IntervalCase{-30, 5}, IntervalCase{4, 5}, IntervalCase{5, 5},
                                         IntervalCase{60, 60}, IntervalCase{61, 60}, IntervalCase{1 << 30, 60}));

// At 9 seconds into a 10-second interval, the change replaces the timer, so the next turn comes at
// 17 rather than at 10.
TEST_F(WallSequencerTest, ANewIntervalRestartsTheCountAndLeavesAStoppedSequenceStopped) {
  sequencer_.intervalChanged(8);
  EXPECT_EQ(timers_.scheduledCount(), 0);
  sequencer_.start(10);
  timers_.advance(9);
  sequencer_.intervalChanged(8);
  EXPECT_EQ(timers_.runningInterval(), 8.0);
  timers_.advance(7.9);
  EXPECT_EQ(turns_, 0) << "the old timer's turn, a second away, went with it";
  timers_.advance(0.1);
  EXPECT_EQ(turns_, 1);
}

// Without the stop, 30 seconds at an interval of 5 would give 6 turns; here the first turn ends
// the run.
TEST(WallSequencer, ATurnMayStopItsOwnSequence) {
  FakeTimerFactory timers;
  int turns = 0;
  std::unique_ptr<WallSequencer> sequencer;
  sequencer = std::make_unique<WallSequencer>(
      [&] {
        ++turns;
        sequencer->stop();
      },
      timers);
  sequencer->start(5);
  timers.advance(30);
  EXPECT_EQ(turns, 1);
  EXPECT_FALSE(sequencer->isRunning());
  sequencer->start(5);
  // Destroying a running sequencer must also destroy its timer.
  sequencer.reset();
  EXPECT_EQ(timers.runningCount(), 0) << "the sequence stops as it goes";
}

}  // namespace
}  // namespace zelvo
