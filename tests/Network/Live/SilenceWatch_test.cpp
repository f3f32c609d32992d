// When a silent recorder counts as hung: the limit learnt from its keep-alives, on
// a clock the test holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "Network/Live/SilenceWatch.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// Times in milliseconds after the login.
SilenceWatch::TimePoint at(int64_t ms) { return SilenceWatch::TimePoint(std::chrono::milliseconds(ms)); }

struct Arrival {
  int64_t at;  // ms
  bool keepAlive;
};

// Feeds the arrivals in order to a watch reset at the login (0) and returns the first
// moment it counts the recorder as hung: checked every 50 ms and 1 ms before each
// arrival (the end of each silence), up to `until`. None if it never does.
std::optional<int64_t> firstExpiry(std::vector<Arrival> arrivals, int64_t until) {
  std::stable_sort(arrivals.begin(), arrivals.end(), [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
  SilenceWatch watch;
  watch.reset(at(0));
  size_t next = 0;
  int64_t grid = 0;
  while (true) {
    const int64_t nextArrival = next < arrivals.size() ? arrivals[next].at : INT64_MAX;
    const int64_t check = std::min({grid, nextArrival - 1, until});
    if (check >= 0 && watch.hasExpired(at(check))) return check;
    if (check == until) return std::nullopt;
    if (check == grid) grid += 50;
    if (check == nextArrival - 1) watch.packetReceived(at(nextArrival), arrivals[next++].keepAlive);
  }
}

std::vector<Arrival> keepAlives(int64_t first, int64_t period, int64_t until) {
  std::vector<Arrival> arrivals;
  for (int64_t t = first; t <= until; t += period) arrivals.push_back({t, true});
  return arrivals;
}

std::vector<Arrival> pictures(int64_t from, int64_t until) {
  std::vector<Arrival> arrivals;
  for (int64_t t = from; t <= until; t += 1000) arrivals.push_back({t, false});
  return arrivals;
}

std::vector<Arrival> join(std::vector<Arrival> a, const std::vector<Arrival>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- Every keep-alive period from 2 s to 60 s, the first one at once, a third of
// the way into the first period, or at its end; nothing else received.

enum class FirstAt { Once, AThirdIn, TheEnd };

struct Beat {
  int periodS;
  FirstAt first;
  int64_t period() const { return int64_t{periodS} * 1000; }
  int64_t firstAt() const {
    switch (first) {
      case FirstAt::Once:
        return 0;
      case FirstAt::AThirdIn:
        return period() / 3;
      case FirstAt::TheEnd:
        return period();
    }
    return 0;
  }
  // What a hang after two keep-alives may take at most: three periods, 15 s at least.
  int64_t learntLimit() const { return std::max<int64_t>(15'000, 3 * period()); }
};

void PrintTo(const Beat& b, std::ostream* os) {
  *os << b.periodS << " s, first " << (b.first == FirstAt::Once ? "at once" : b.first == FirstAt::AThirdIn ? "a third in" : "at the end");
}

class KeepAliveBeat : public ::testing::TestWithParam<Beat> {};

constexpr int64_t TenMinutes = 600'000;

TEST_P(KeepAliveBeat, AnIdleConnectionStaysUpForTenMinutes) {
  const Beat b = GetParam();
  EXPECT_EQ(firstExpiry(keepAlives(b.firstAt(), b.period(), TenMinutes), TenMinutes), std::nullopt);
}

// Hangs after the 2nd, the 3rd and the last keep-alive of ten minutes: each is cut
// once the learnt limit has passed since that keep-alive, and not sooner.
TEST_P(KeepAliveBeat, AHangAfterTwoKeepAlivesIsCutWithinThreePeriodsOrFifteenSeconds) {
  const Beat b = GetParam();
  const std::vector<Arrival> all = keepAlives(b.firstAt(), b.period(), TenMinutes);
  for (size_t count : {size_t{2}, size_t{3}, all.size()}) {
    SCOPED_TRACE(std::to_string(count) + " keep-alives");
    const std::vector<Arrival> before(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
    const int64_t last = before.back().at;
    const std::optional<int64_t> cut = firstExpiry(before, last + b.learntLimit() + 1'000);
    ASSERT_TRUE(cut);
    EXPECT_GT(*cut, last + b.learntLimit() - 50);
    EXPECT_LE(*cut, last + b.learntLimit() + 50);
  }
}

// A hang after the first keep-alive, before the second. Whatever the period, the
// connection waits for the second one at least a minute (the longest period provided
// for) after the first; it is cut 100 s after the login when the first came in the
// first 35 s, else 65 s after the first: judging a later first keep-alive sooner would
// cut a recorder of a 60 s period whose first one came as late.
TEST_P(KeepAliveBeat, AHangBeforeTheSecondKeepAliveIsStillCut) {
  const Beat b = GetParam();
  const int64_t first = b.firstAt();
  const int64_t bound = first <= 35'000 ? 100'000 : first + 65'000;
  const std::optional<int64_t> cut = firstExpiry({{first, true}}, bound + 1'000);
  ASSERT_TRUE(cut);
  EXPECT_GT(*cut, first + 60'000);
  EXPECT_LE(*cut, bound + 50);
}

// The keep-alives stop while pictures go on, for longer than the limit, then come
// again and the recorder hangs: the stall taught nothing, and the hang is cut within
// the limit learnt before it. Also when the stall came between the first two.
TEST_P(KeepAliveBeat, AStallTheConnectionSurvivedDoesNotStretchTheNextLimit) {
  const Beat b = GetParam();
  for (size_t beforeStall : {size_t{1}, size_t{4}}) {
    SCOPED_TRACE(std::to_string(beforeStall) + " keep-alives before the stall");
    std::vector<Arrival> arrivals = keepAlives(b.firstAt(), b.period(), b.firstAt() + b.period() * 3);
    arrivals.resize(beforeStall);
    const int64_t stallFrom = arrivals.back().at;
    const int64_t stallTo = stallFrom + std::max<int64_t>(b.learntLimit(), 100'000) * 2 + 7'000;
    arrivals = join(arrivals, pictures(stallFrom + 500, stallTo - 500));
    // Keep-alives again, the second after the stall the last.
    arrivals = join(arrivals, {{stallTo, true}, {stallTo + b.period(), true}});
    const int64_t last = stallTo + b.period();
    const std::optional<int64_t> cut = firstExpiry(arrivals, last + b.learntLimit() + 1'000);
    ASSERT_TRUE(cut);
    EXPECT_GT(*cut, last + b.learntLimit() - 50);
    EXPECT_LE(*cut, last + b.learntLimit() + 50);
  }
}

std::vector<Beat> everyBeat() {
  std::vector<Beat> beats;
  for (int period : {2, 5, 10, 15, 20, 30, 45, 60})
    for (FirstAt first : {FirstAt::Once, FirstAt::AThirdIn, FirstAt::TheEnd}) beats.push_back({period, first});
  return beats;
}

INSTANTIATE_TEST_SUITE_P(Periods, KeepAliveBeat, ::testing::ValuesIn(everyBeat()), [](const auto& info) {
  const Beat& b = info.param;
  return std::to_string(b.periodS) + "s_First" +
         (b.first == FirstAt::Once ? "AtOnce" : b.first == FirstAt::AThirdIn ? "AThirdIn" : "AtTheEnd");
});

// ---- Single stories.

TEST(SilenceWatch, ARecorderThatSendsNoKeepAlivesIsNeverJudged) {
  EXPECT_EQ(firstExpiry(pictures(1'000, 3'000), 3'603'000), std::nullopt);
  EXPECT_EQ(firstExpiry({}, 3'603'000), std::nullopt);
  SilenceWatch watch;
  watch.reset(at(0));
  watch.packetReceived(at(1'000), false);
  EXPECT_EQ(watch.limit(), std::nullopt);
}

// The story that was cut in a loop: the first keep-alive 0.2 s after the login, then
// every 20 s, nothing else.
TEST(SilenceWatch, AKeepAliveAtOnceThenEveryTwentySecondsIsNotCut) {
  EXPECT_EQ(firstExpiry(keepAlives(200, 20'000, 3'600'000), 3'600'000), std::nullopt);
  SilenceWatch watch;
  watch.reset(at(0));
  watch.packetReceived(at(200), true);
  EXPECT_FALSE(watch.knowsPeriod());
  EXPECT_FALSE(watch.hasExpired(at(20'199)));
  watch.packetReceived(at(20'200), true);
  EXPECT_TRUE(watch.knowsPeriod());
  EXPECT_EQ(watch.limit(), SilenceWatch::Duration(60s));
}

// One late keep-alive (12 s where 2 s is the beat) widens the limit only for the
// next few.
TEST(SilenceWatch, ALateKeepAliveIsSoonForgotten) {
  std::vector<Arrival> arrivals = join(keepAlives(2'000, 2'000, 20'000), {{32'000, true}});
  SilenceWatch watch;
  watch.reset(at(0));
  for (const Arrival& a : arrivals) watch.packetReceived(at(a.at), a.keepAlive);
  EXPECT_EQ(watch.limit(), SilenceWatch::Duration(36s));
  for (int64_t t : {34'000, 36'000, 38'000}) watch.packetReceived(at(t), true);
  EXPECT_EQ(watch.limit(), SilenceWatch::Duration(15s));
}

// A longer period is learnt as long as the connection would have lived through it:
// from 5 s to 12 s (within three times 5 s), with nothing else received.
TEST(SilenceWatch, ALongerPeriodWithinTheLimitIsLearnt) {
  std::vector<Arrival> arrivals = join(keepAlives(0, 5'000, 20'000), keepAlives(32'000, 12'000, 600'000));
  EXPECT_EQ(firstExpiry(arrivals, 600'000), std::nullopt);
  SilenceWatch watch;
  watch.reset(at(0));
  for (const Arrival& a : arrivals) watch.packetReceived(at(a.at), a.keepAlive);
  EXPECT_EQ(watch.limit(), SilenceWatch::Duration(36s));
}

// Any packet restarts the count.
TEST(SilenceWatch, APictureRestartsTheCount) {
  const std::vector<Arrival> arrivals = join(keepAlives(10'000, 10'000, 20'000), {{45'000, false}});
  EXPECT_EQ(firstExpiry(arrivals, 200'000), std::optional<int64_t>(75'050));
}

// The longest of the last gaps sets the limit, not the last one.
TEST(SilenceWatch, TheLongestOfTheLastGapsCounts) {
  SilenceWatch watch;
  watch.reset(at(0));
  for (int64_t t : {4'000, 14'000, 17'000}) watch.packetReceived(at(t), true);
  EXPECT_EQ(watch.limit(), SilenceWatch::Duration(30s));
}

TEST(SilenceWatch, ANewConnectionForgetsWhatTheLastOneTaught) {
  SilenceWatch watch;
  watch.reset(at(0));
  watch.packetReceived(at(10'000), true);
  watch.packetReceived(at(20'000), true);
  ASSERT_TRUE(watch.knowsPeriod());
  watch.reset(at(100'000));
  EXPECT_FALSE(watch.knowsPeriod());
  EXPECT_EQ(watch.limit(), std::nullopt);
  EXPECT_FALSE(watch.hasExpired(at(1'000'000)));
  // Its first keep-alive teaches no period: the limit is the provisional one.
  watch.packetReceived(at(101'000), true);
  EXPECT_FALSE(watch.knowsPeriod());
  EXPECT_FALSE(watch.hasExpired(at(200'000)));
  EXPECT_TRUE(watch.hasExpired(at(200'001)));
  watch.packetReceived(at(103'000), true);
  EXPECT_EQ(watch.limit(), SilenceWatch::Duration(15s));
}

}  // namespace
}  // namespace zelvo
