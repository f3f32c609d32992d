// When a silent recorder counts as hung: the limit learnt from its keep-alives, on
// a clock the test holds. Healthy schedules run a whole day each; their gaps come
// from a seeded generator, so every run sees the same day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Network/Live/SilenceWatch.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

constexpr int64_t Second = 1'000;
constexpr int64_t Day = 86'400 * Second;
// The client looks at the silence this often.
constexpr int64_t CheckInterval = Second;

// Times in milliseconds after the login.
SilenceWatch::TimePoint at(int64_t ms) { return SilenceWatch::TimePoint(std::chrono::milliseconds(ms)); }

struct Arrival {
  int64_t at;  // ms
  bool keepAlive;
};

// Feeds the arrivals in order to a watch reset at the login (0) and returns the first
// moment it counts the recorder as hung, looking as the client does (every
// CheckInterval from the login) and also 1 ms before each arrival (the end of each
// silence), up to `until`. None if it never does.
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
    if (check == grid) grid += CheckInterval;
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

// A time anywhere within 40 % of `around` either way, to the millisecond, from the
// engine's own output (the same on every standard library).
int64_t within40Percent(std::mt19937_64& random, int64_t around) {
  const int64_t low = around * 6 / 10;
  const int64_t span = around * 8 / 10;
  return low + static_cast<int64_t>(random() % static_cast<uint64_t>(span + 1));
}

// ---- A day of keep-alives and nothing else: periods of 1 to 90 s, the first one at
// once, mid-period or at the period's end, every gap anywhere within 40 % of the
// period, and the period doubled at noon or not.

enum class FirstAt { Once, MidPeriod, TheEnd };

struct Beat {
  int periodS;
  FirstAt first;
  bool doubles;

  int64_t period() const { return int64_t{periodS} * Second; }
  // The whole day's keep-alives.
  std::vector<Arrival> day() const {
    std::mt19937_64 random(static_cast<uint64_t>(periodS) * 10 + static_cast<uint64_t>(first) * 2 + (doubles ? 1 : 0));
    std::vector<Arrival> arrivals;
    int64_t t = first == FirstAt::Once        ? 0
                : first == FirstAt::MidPeriod ? within40Percent(random, period() / 2)
                                              : within40Percent(random, period());
    while (t <= Day) {
      arrivals.push_back({t, true});
      t += within40Percent(random, doubles && t >= Day / 2 ? 2 * period() : period());
    }
    return arrivals;
  }
};

void PrintTo(const Beat& b, std::ostream* os) {
  *os << b.periodS << " s, first "
      << (b.first == FirstAt::Once ? "at once" : b.first == FirstAt::MidPeriod ? "mid-period" : "at the end")
      << (b.doubles ? ", doubled at noon" : "");
}

class KeepAliveBeat : public ::testing::TestWithParam<Beat> {};

TEST_P(KeepAliveBeat, AnIdleConnectionStaysUpAllDay) {
  const std::vector<Arrival> day = GetParam().day();
  ASSERT_GT(day.back().at, Day - 3 * GetParam().period());
  EXPECT_EQ(firstExpiry(day, day.back().at), std::nullopt);
}

// The recorder hangs after its 2nd, 3rd, 9th or 10th keep-alive, after one at noon,
// and after the day's last: it is cut once the limit has passed since that
// keep-alive, max(15 s, 4 x the longest of the last eight gaps), and within 5 s more.
TEST_P(KeepAliveBeat, AHangAfterTwoKeepAlivesIsCutWithinFourTimesTheLongestRecentGap) {
  const std::vector<Arrival> day = GetParam().day();
  size_t noon = 0;
  while (day[noon].at < Day / 2) ++noon;
  for (size_t count : {size_t{2}, size_t{3}, size_t{9}, size_t{10}, noon + 1, day.size()}) {
    SCOPED_TRACE(std::to_string(count) + " keep-alives");
    const std::vector<Arrival> before(day.begin(), day.begin() + static_cast<std::ptrdiff_t>(count));
    int64_t longest = 0;
    for (size_t i = count - 1; i >= 1 && i + SilenceWatch::GapsRemembered >= count; --i)
      longest = std::max(longest, before[i].at - before[i - 1].at);
    const int64_t last = before.back().at;
    const int64_t bound = std::max(15 * Second, 4 * longest);
    const std::optional<int64_t> cut = firstExpiry(before, last + bound + 10 * Second);
    ASSERT_TRUE(cut);
    EXPECT_GT(*cut - last, bound);
    EXPECT_LE(*cut - last, bound + 5 * Second);
  }
}

// A hang after the first keep-alive, before the second: cut 130 s after it at most
// (the longest gap a recorder of a 90 s period may leave is 126 s), so within
// 160 s of the login when it came within 30 s of the login.
TEST_P(KeepAliveBeat, AHangAfterTheFirstKeepAliveIsCutWithin130SecondsOfIt) {
  const int64_t first = GetParam().day().front().at;
  const std::optional<int64_t> cut = firstExpiry({{first, true}}, first + 200 * Second);
  ASSERT_TRUE(cut);
  EXPECT_GT(*cut - first, 126 * Second);
  EXPECT_LE(*cut - first, 130 * Second);
  if (first <= 30 * Second) {
    EXPECT_LE(*cut, 160 * Second);
  }
}

std::vector<Beat> everyBeat() {
  std::vector<Beat> beats;
  for (int period : {1, 5, 20, 60, 90})
    for (FirstAt first : {FirstAt::Once, FirstAt::MidPeriod, FirstAt::TheEnd})
      for (bool doubles : {false, true}) beats.push_back({period, first, doubles});
  return beats;
}

INSTANTIATE_TEST_SUITE_P(Periods, KeepAliveBeat, ::testing::ValuesIn(everyBeat()), [](const auto& info) {
  const Beat& b = info.param;
  return std::to_string(b.periodS) + "s_First" +
         (b.first == FirstAt::Once ? "AtOnce" : b.first == FirstAt::MidPeriod ? "MidPeriod" : "AtTheEnd") +
         (b.doubles ? "_Doubled" : "");
});

// ---- Schedules of recorders met in the field that an earlier rule cut; a day each,
// never cut.

struct Schedule {
  const char* name;
  std::vector<Arrival> (*arrivals)();
};

const std::vector<Schedule>& fieldSchedules() {
  static const std::vector<Schedule> schedules = {
      {"SixtySecondsTheFirstThirtyFiveAfterTheLogin", [] { return keepAlives(35 * Second, 60 * Second, Day); }},
      {"TwentySecondsOnAverageEachGapFiveToThirtyFive",
       [] {
         std::mt19937_64 random(20);
         std::vector<Arrival> arrivals;
         for (int64_t t = 0; t <= Day; t += 5 * Second + static_cast<int64_t>(random() % (30 * Second + 1)))
           arrivals.push_back({t, true});
         return arrivals;
       }},
      {"FiveSecondsThenTwenty",
       [] { return join(keepAlives(5 * Second, 5 * Second, 300 * Second), keepAlives(320 * Second, 20 * Second, Day)); }},
      {"SeventySeconds", [] { return keepAlives(70 * Second, 70 * Second, Day); }},
      {"NinetySeconds", [] { return keepAlives(90 * Second, 90 * Second, Day); }},
      {"NinetySecondsTheFirstAtOnce", [] { return keepAlives(0, 90 * Second, Day); }},
  };
  return schedules;
}

void PrintTo(const Schedule& s, std::ostream* os) { *os << s.name; }

class FieldSchedule : public ::testing::TestWithParam<Schedule> {};

TEST_P(FieldSchedule, IsNeverCut) {
  const std::vector<Arrival> arrivals = GetParam().arrivals();
  EXPECT_EQ(firstExpiry(arrivals, arrivals.back().at), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Recorders, FieldSchedule, ::testing::ValuesIn(fieldSchedules()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Single stories.

TEST(SilenceWatch, ARecorderThatSendsNoKeepAlivesIsNeverJudged) {
  EXPECT_EQ(firstExpiry(pictures(1'000, 3'000), Day), std::nullopt);
  EXPECT_EQ(firstExpiry({}, Day), std::nullopt);
  SilenceWatch watch;
  watch.reset(at(0));
  watch.packetReceived(at(1'000), false);
  EXPECT_EQ(watch.limit(), std::nullopt);
}

// Whenever it counts as hung, the silence it was cut for, in whole seconds as the log
// says it, is more than the limit it says the keep-alives allow: a second more.
TEST(SilenceWatch, TheSilenceItIsCutForIsASecondPastTheLimitInWholeSeconds) {
  for (int64_t gap : {1'000, 3'000, 3'700, 12'345, 40'000}) {
    SCOPED_TRACE(gap);
    SilenceWatch watch;
    watch.reset(at(0));
    watch.packetReceived(at(1'000), true);
    watch.packetReceived(at(1'000 + gap), true);
    const int64_t last = 1'000 + gap;
    int64_t t = last;
    while (!watch.hasExpired(at(t))) t += 100;
    EXPECT_EQ(watch.wholeSilence(at(t)), *watch.limit() + 1s);
    EXPECT_EQ(*watch.limit(), std::max<std::chrono::seconds>(15s, std::chrono::ceil<std::chrono::seconds>(
                                                                      4 * std::chrono::milliseconds(gap))));
  }
}

// One late keep-alive (12 s where 2 s is the beat) widens the limit only for the
// next eight.
TEST(SilenceWatch, ALateKeepAliveIsSoonForgotten) {
  SilenceWatch watch;
  watch.reset(at(0));
  for (const Arrival& a : join(keepAlives(2'000, 2'000, 20'000), {{32'000, true}})) watch.packetReceived(at(a.at), true);
  EXPECT_EQ(watch.limit(), 48s);
  for (int64_t t = 34'000; t <= 46'000; t += 2'000) watch.packetReceived(at(t), true);
  EXPECT_EQ(watch.limit(), 48s);  // seven since
  watch.packetReceived(at(48'000), true);
  EXPECT_EQ(watch.limit(), 15s);
}

// Any packet restarts the count.
TEST(SilenceWatch, APictureRestartsTheCount) {
  const std::vector<Arrival> arrivals = join(keepAlives(10'000, 10'000, 20'000), {{45'000, false}});
  EXPECT_EQ(firstExpiry(arrivals, 200'000), std::optional<int64_t>(86'000));
}

// The keep-alives stop while pictures go on, for far longer than the limit, then
// come again and the recorder hangs: the stall taught nothing, and the hang is cut
// within the limit learnt before it.
TEST(SilenceWatch, AStallTheConnectionSurvivedDoesNotStretchTheNextLimit) {
  std::vector<Arrival> arrivals = keepAlives(0, 5'000, 20'000);
  arrivals = join(arrivals, pictures(20'500, 599'500));
  arrivals = join(arrivals, {{600'000, true}, {605'000, true}});
  const std::optional<int64_t> cut = firstExpiry(arrivals, 700'000);
  ASSERT_TRUE(cut);
  EXPECT_GT(*cut - 605'000, 20'000);
  EXPECT_LE(*cut - 605'000, 22'000);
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
  // Its first keep-alive teaches no period: the limit is the first gap's.
  watch.packetReceived(at(101'000), true);
  EXPECT_FALSE(watch.knowsPeriod());
  EXPECT_EQ(watch.limit(), SilenceWatch::FirstGapLimit);
  watch.packetReceived(at(103'000), true);
  EXPECT_EQ(watch.limit(), 15s);
}

}  // namespace
}  // namespace zelvo
