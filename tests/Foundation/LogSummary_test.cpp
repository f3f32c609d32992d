// LogSummary on a fake clock: how many lines a stream of events writes, and what
// they say.
#include "Foundation/LogSummary.h"

#include <gtest/gtest.h>

#include <string>

#include "support/Wait.h"

namespace zelvo {
namespace {

struct Stream {
  const char* name;
  int perSecond;
};

class LogSummaryStream : public ::testing::TestWithParam<Stream> {};

// A minute of events of two kinds at any rate: the caller's first line of each, then
// one summary every ten seconds, all of them counted.
TEST_P(LogSummaryStream, AMinuteWritesABoundedNumberOfLines) {
  double now = 0.0;
  test::LogCapture log;
  uint64_t own = 0;
  {
    LogSummary summary("camera 1", 10.0, [&] { return now; });
    const int perSecond = GetParam().perSecond;
    for (int i = 0; i < 60 * perSecond; ++i) {
      now = double(i) / perSecond;
      own += summary.note(i % 3 == 0 ? "bad frame" : "library error");
    }
    EXPECT_EQ(summary.total(), uint64_t(60 * perSecond));
  }
  EXPECT_EQ(own, 2u);
  const size_t summaries = log.count("camera 1: ");
  EXPECT_GE(summaries, 5u);
  EXPECT_LE(summaries, 7u);
}

INSTANTIATE_TEST_SUITE_P(Rates, LogSummaryStream,
                         ::testing::Values(Stream{"OneASecond", 1}, Stream{"HundredASecond", 100},
                                           Stream{"ThousandsASecond", 2300}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogSummary, TheFirstOfEachKindIsTheCallersAtOnceAndTheRestAreCounted) {
  double now = 100.0;
  test::LogCapture log;
  LogSummary summary("decoder", 10.0, [&] { return now; });
  EXPECT_TRUE(summary.note("bad frame"));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(summary.note("bad frame"));
  now = 105.0;
  EXPECT_TRUE(summary.note("library error"));
  EXPECT_FALSE(summary.note("library error"));
  EXPECT_EQ(log.count("decoder: "), 0u);
  now = 111.0;
  EXPECT_FALSE(summary.note("bad frame"));
  ASSERT_EQ(log.count("decoder: "), 1u);
  EXPECT_EQ(log.count("decoder: 4 x bad frame, 1 x library error in the last 11 s (8 in all)"), 1u);
  EXPECT_EQ(summary.total("bad frame"), 6u);
}

TEST(LogSummary, AfterAQuietIntervalTheNextIsTheCallersAgain) {
  double now = 0.0;
  test::LogCapture log;
  LogSummary summary("decoder", 10.0, [&] { return now; });
  EXPECT_TRUE(summary.note("bad frame"));
  now = 1.0;
  EXPECT_FALSE(summary.note("bad frame"));
  now = 40.0;
  // What the last run held back is written first.
  EXPECT_TRUE(summary.note("bad frame"));
  EXPECT_EQ(log.count("decoder: 1 x bad frame"), 1u);
  now = 60.0;
  EXPECT_TRUE(summary.note("bad frame"));
  EXPECT_EQ(log.count("decoder: "), 1u);
}

TEST(LogSummary, FlushWritesWhatIsHeldBackOnce) {
  double now = 0.0;
  test::LogCapture log;
  LogSummary summary("decoder", 10.0, [&] { return now; });
  summary.note("bad frame");
  summary.note("bad frame");
  summary.flush();
  summary.flush();
  EXPECT_EQ(log.count("decoder: 1 x bad frame"), 1u);
}

}  // namespace
}  // namespace zelvo
