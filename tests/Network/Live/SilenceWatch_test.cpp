// When a silent recorder counts as hung: the limit learnt from its keep-alives, on
// a clock the test holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <vector>

#include "Network/Live/SilenceWatch.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

SilenceWatch::TimePoint at(double seconds) {
  return SilenceWatch::TimePoint(std::chrono::duration_cast<SilenceWatch::Duration>(
      std::chrono::duration<double>(seconds)));
}

struct Arrival {
  double at;
  bool keepAlive;
};

struct SilenceCase {
  const char* name;
  std::vector<Arrival> arrivals;    // after a login at 0
  std::optional<double> limit;      // seconds
  double quietUntil;                // not expired up to here (checked every 0.5 s)
  std::optional<double> expiredAt;  // expired from here on
};

void PrintTo(const SilenceCase& c, std::ostream* os) { *os << c.name; }

class SilenceRule : public ::testing::TestWithParam<SilenceCase> {};

TEST_P(SilenceRule, LimitAndExpiry) {
  const SilenceCase& c = GetParam();
  SilenceWatch watch;
  watch.reset(at(0));
  size_t next = 0;
  const double end = c.expiredAt ? *c.expiredAt : c.quietUntil;
  for (double t = 0; t <= end + 1e-9; t += 0.5) {
    for (; next < c.arrivals.size() && c.arrivals[next].at <= t; ++next)
      watch.packetReceived(at(c.arrivals[next].at), c.arrivals[next].keepAlive);
    if (t <= c.quietUntil) {
      ASSERT_FALSE(watch.hasExpired(at(t))) << "at " << t << " s";
    }
  }
  if (c.limit) {
    EXPECT_EQ(watch.limit(), std::chrono::duration_cast<SilenceWatch::Duration>(std::chrono::duration<double>(*c.limit)));
  } else {
    EXPECT_EQ(watch.limit(), std::nullopt);
  }
  if (c.expiredAt) {
    EXPECT_TRUE(watch.hasExpired(at(*c.expiredAt)));
  }
}

std::vector<Arrival> keepAlivesEvery(double period, double until) {
  std::vector<Arrival> arrivals;
  for (double t = period; t <= until + 1e-9; t += period) arrivals.push_back({t, true});
  return arrivals;
}

std::vector<Arrival> with(std::vector<Arrival> arrivals, Arrival extra) {
  arrivals.push_back(extra);
  std::sort(arrivals.begin(), arrivals.end(), [](auto& a, auto& b) { return a.at < b.at; });
  return arrivals;
}

std::vector<Arrival> join(std::vector<Arrival> a, const std::vector<Arrival>& b) {
  for (const Arrival& arrival : b) a = with(a, arrival);
  return a;
}

std::vector<Arrival> picturesEverySecond(double from, double until) {
  std::vector<Arrival> arrivals;
  for (double t = from; t <= until + 1e-9; t += 1) arrivals.push_back({t, false});
  return arrivals;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SilenceRule,
    ::testing::Values(
        // Keep-alives every 10 s up to 40 s, then the recorder hangs: cut once 30 s
        // have passed, well within 35 s of the last one.
        SilenceCase{"TenSecondKeepAlivesThenAHang", keepAlivesEvery(10, 40), 30, 70, 70.5},
        // Every 20 s for an hour, nothing else: never cut.
        SilenceCase{"TwentySecondKeepAlivesWhileIdle", keepAlivesEvery(20, 3600), 60, 3600, std::nullopt},
        // Nothing but pictures, then an hour of silence: a recorder that sends no
        // keep-alives is never judged.
        SilenceCase{"NoKeepAlives", {{1, false}, {2, false}, {3, false}}, std::nullopt, 3603, std::nullopt},
        // The first keep-alive teaches the limit: the time since the login is its gap.
        // A hang right after it is cut 15 s on (the least allowed), or three gaps on.
        SilenceCase{"FirstKeepAliveAfterFourSeconds", {{4, true}}, 15, 19, 19.5},
        SilenceCase{"FirstKeepAliveAfterTwelveSeconds", {{12, true}}, 36, 48, 48.5},
        // Frequent keep-alives still leave 15 s.
        SilenceCase{"NeverBelowFifteenSeconds", keepAlivesEvery(2, 10), 15, 25, 25.5},
        SilenceCase{"TwoSecondKeepAlivesThenAHang", keepAlivesEvery(2, 60), 15, 75, 75.5},
        // One late keep-alive (12 s where 2 s is the beat) widens the limit only for
        // the next few.
        SilenceCase{"ALateKeepAliveIsSoonForgotten",
                    join(keepAlivesEvery(2, 20), {{32, true}, {34, true}, {36, true}, {38, true}}), 15, 53, 53.5},
        // Keep-alives stop for 160 s while pictures go on, then come again: a gap
        // longer than the limit in force does not raise it, and the next hang is
        // cut 30 s on.
        SilenceCase{"AStallOf160SecondsSurvivedDoesNotRaiseTheLimit",
                    join(keepAlivesEvery(10, 30), join(picturesEverySecond(31, 189), {{190, true}})), 30, 220, 220.5},
        // A stall before the first keep-alive stretches the first gap; the next few
        // regular ones bring the limit back.
        SilenceCase{"AStallBeforeTheFirstKeepAliveIsSoonForgotten",
                    {{160, true}, {170, true}, {180, true}, {190, true}}, 30, 220, 220.5},
        // Any packet restarts the count.
        SilenceCase{"APictureRestartsTheCount", with(keepAlivesEvery(10, 20), {45, false}), 30, 75, 75.5},
        // The longest of the last gaps sets the limit, not the last one.
        SilenceCase{"TheLongestOfTheLastGapsCounts", {{4, true}, {14, true}, {17, true}}, 30, 47, 47.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SilenceWatch, ANewConnectionForgetsWhatTheLastOneTaught) {
  SilenceWatch watch;
  watch.reset(at(0));
  watch.packetReceived(at(10), true);
  watch.packetReceived(at(20), true);
  ASSERT_TRUE(watch.limit());
  watch.reset(at(100));
  EXPECT_EQ(watch.limit(), std::nullopt);
  EXPECT_FALSE(watch.hasExpired(at(1000)));
  // The first keep-alive of the new connection measures its gap from the new login.
  watch.packetReceived(at(101), true);
  EXPECT_EQ(watch.limit(), SilenceWatch::Duration(15s));
  watch.packetReceived(at(103), true);
  EXPECT_EQ(watch.limit(), SilenceWatch::Duration(15s));
}

}  // namespace
}  // namespace zelvo
