// The render thread's beat: turns keep to the refresh on average and never crowd more
// than two into one refresh, but a turn after a quiet spell, or after one that took
// longer than a refresh, is not held back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ViewControllers/Wall/WallRenderer.h"

namespace zelvo {
namespace {

using Clock = WallRenderer::Clock;
using std::chrono::milliseconds;

constexpr milliseconds Period{16};

// Turns that start as soon as they may, each wanted at the given time (ms from zero) and
// lasting `length`: when each one starts.
std::vector<int64_t> startsOf(const std::vector<int64_t>& wanted, milliseconds length = milliseconds{2}) {
  const Clock::time_point zero = Clock::time_point{} + std::chrono::seconds(10);
  // After a quiet spell, as when the thread starts.
  Clock::time_point earliest = zero - std::chrono::seconds(1), free = zero;
  std::vector<int64_t> starts;
  for (int64_t at : wanted) {
    const Clock::time_point start = std::max({zero + milliseconds{at}, earliest, free});
    starts.push_back(std::chrono::duration_cast<milliseconds>(start - zero).count());
    earliest = WallRenderer::nextTurn(earliest, start, Period);
    free = start + length;
  }
  return starts;
}

TEST(WallRendererPacing, TurnsStartWhenTheirCreditAllows) {
  struct Case {
    std::string what;
    std::vector<int64_t> wanted;
    milliseconds length;
    std::vector<int64_t> starts;
  };
  const std::vector<Case> cases = {
      // A round's first picture starts a turn; the rest of the round, a few ms later, is
      // drawn right after it, not a refresh later. The next round keeps to the beat.
      {"the rest of a round", {100, 103, 110}, milliseconds{2}, {100, 103, 116}},
      // Asked for all the time: the second at once, then one a refresh, on the beat of
      // the first (not drifting by each turn's own length).
      {"a steady flow", {0, 0, 0, 0, 0, 0}, milliseconds{2}, {0, 2, 16, 32, 48, 64}},
      // Turns longer than a refresh follow each other at once.
      {"slow turns", {0, 0, 0, 0}, milliseconds{25}, {0, 25, 50, 75}},
      // A pause builds no more than one refresh of credit.
      {"after a pause", {0, 500, 500, 500}, milliseconds{2}, {0, 500, 502, 516}},
      // Two rounds 20 ms apart, each in a turn of its own as it comes.
      {"two recorders", {0, 20, 40, 60, 80}, milliseconds{5}, {0, 20, 40, 60, 80}},
  };
  for (const Case& c : cases) EXPECT_EQ(startsOf(c.wanted, c.length), c.starts) << c.what;
}

TEST(WallRendererPacing, NeverMoreThanTwoTurnsWithinARefreshNorMoreThanOneARefreshOverall) {
  // Asked for every millisecond, for a second.
  std::vector<int64_t> wanted;
  for (int64_t at = 0; at < 1000; ++at) wanted.push_back(at);
  const std::vector<int64_t> starts = startsOf(wanted, milliseconds{1});
  for (size_t i = 2; i < starts.size(); ++i) ASSERT_GE(starts[i] - starts[i - 2], Period.count()) << i;
  size_t inTheSecond = 0;
  for (int64_t start : starts) inTheSecond += start < 1000 ? 1 : 0;
  EXPECT_LE(inTheSecond, 1000 / Period.count() + 2);
}

}  // namespace
}  // namespace zelvo
