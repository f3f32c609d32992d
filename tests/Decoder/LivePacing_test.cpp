#include "Decoder/LivePacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Wait.h"

namespace zelvo {
namespace {

// Frames in the order the decoding queue takes them: arrival and now in s, the
// stamp in 1/scale s, and the wait expected. A step with reset first resets.
struct Step {
  double arrival, now;
  uint64_t stamp;
  uint32_t scale;
  double wait;
  bool reset = false;
};

struct PacingCase {
  const char* name;
  std::vector<Step> steps;
};

class LivePacingSteps : public ::testing::TestWithParam<PacingCase> {};

TEST_P(LivePacingSteps, WaitsAsExpected) {
  LivePacing pacing;
  int index = 0;
  for (const Step& s : GetParam().steps) {
    if (s.reset) pacing.reset();
    EXPECT_NEAR(pacing.delay(s.arrival, s.now, s.stamp, s.scale), s.wait, 1e-9) << "step " << index;
    ++index;
  }
}

INSTANTIATE_TEST_SUITE_P(
    LivePacing, LivePacingSteps,
    ::testing::Values(
        PacingCase{"FirstFrameGoesAtOnce", {{10.0, 10.0, 5000, 1000, 0.0}}},
        PacingCase{"OnTimeGoesAtOnce", {{10.0, 10.0, 5000, 1000, 0.0}, {10.04, 10.04, 5040, 1000, 0.0}}},
        PacingCase{"LateGoesAtOnce", {{10.0, 10.0, 5000, 1000, 0.0}, {10.5, 10.5, 5040, 1000, 0.0}}},
        PacingCase{"EarlyWaitsForTheGapAfterTheLastArrival",
                   {{10.0, 10.0, 5000, 1000, 0.0}, {10.01, 10.01, 5040, 1000, 0.03}}},
        // The queue was busy: the frame starts after its due time, or part of the way.
        PacingCase{"StartedLateGoesAtOnce", {{10.0, 10.0, 5000, 1000, 0.0}, {10.0, 10.05, 5040, 1000, 0.0}}},
        PacingCase{"StartedLateWaitsOnlyTheRest", {{10.0, 10.0, 5000, 1000, 0.0}, {10.0, 10.03, 5040, 1000, 0.01}}},
        // The reference is the last frame's arrival, not its due time: no start-up
        // lateness is carried on.
        PacingCase{"TheReferenceIsRenewedAtEveryFrame",
                   {{10.3, 10.3, 5000, 1000, 0.0},
                    {10.3, 10.3, 5040, 1000, 0.04},
                    {10.34, 10.34, 5080, 1000, 0.0},
                    {10.38, 10.38, 5120, 1000, 0.0}}},
        PacingCase{"StampsBackwardsOrRepeatedGoAtOnce",
                   {{10.0, 10.0, 5000, 1000, 0.0}, {10.0, 10.0, 4960, 1000, 0.0}, {10.0, 10.0, 4960, 1000, 0.0}}},
        PacingCase{"AGapOverTheLongestPeriodIsAJump",
                   {{10.0, 10.0, 5000, 1000, 0.0}, {10.0, 10.0, 5201, 1000, 0.0}, {10.0, 10.0, 5401, 1000, 0.2}}},
        PacingCase{"AnotherScaleStartsAgain", {{10.0, 10.0, 5000, 1000, 0.0}, {10.0, 10.0, 450000, 90000, 0.0}}},
        PacingCase{"ScaleZeroGoesAtOnceAndLeavesTheReference",
                   {{10.0, 10.0, 5000, 1000, 0.0}, {10.0, 10.0, 77, 0, 0.0}, {10.0, 10.0, 5040, 1000, 0.04}}},
        PacingCase{"ResetStartsAgain",
                   {{10.0, 10.0, 5000, 1000, 0.0}, {10.0, 10.0, 5040, 1000, 0.0, true}, {10.0, 10.0, 5080, 1000, 0.04}}},
        PacingCase{"LessThanAMillisecondIsNoWait", {{10.0, 10.0, 5000, 1000, 0.0}, {10.0, 10.0395, 5040, 1000, 0.0}}},
        // A clock read that went backwards: still never more than a gap after arrival.
        PacingCase{"ArrivalBeforeTheReferenceWaitsAtMostTheGap",
                   {{10.0, 10.0, 5000, 1000, 0.0}, {9.5, 9.5, 5040, 1000, 0.04}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LivePacing, ResetIsLoggedAndForgetsTheReference) {
  LivePacing pacing;
  EXPECT_FALSE(pacing.anchored());
  pacing.delay(10.0, 10.0, 5000, 1000);
  EXPECT_TRUE(pacing.anchored());
  test::LogCapture log;
  pacing.reset();
  EXPECT_FALSE(pacing.anchored());
  EXPECT_TRUE(log.contains("LIVE PACING RESET"));
}

}  // namespace
}  // namespace zelvo
