// PlaybackRequestCoordinator with a fake delegate: the time-slice cache, stale
// and malformed answers, event-list pages, requests refused before login.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Coordinator_Records.h"
#include "Network/Playback/PlaybackRequestCoordinator.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

using test::playback::eventList;
using test::playback::timeSlices;

// Stands in for the network side: each send records a text line, and sends are refused by
// returning false while loggedIn is off. Calendars and section lists are kept as note strings.
// Time-slice and event lists are kept as the very pointers received, so tests can check that the
// cached object itself, not a copy, is the one shown.
class FakeDelegate : public PlaybackRequestCoordinatorDelegate {
 public:
  // Tests switch this directly. When false, every send* returns false and records nothing, which
  // is how a refused request looks to the coordinator.
  bool loggedIn = true;

  bool sendRecordingCalendarRequest(const Date& from, const Date& to) override {
    // The text fixes what tests compare against, for example "calendar <from> <to>" built from
    // each Date's description().
    return sent("calendar " + from.description() + " " + to.description());
  }
  bool sendRecordingTimeSliceListRequest(const Date& date, const BitMask32& channel) override {
    // The mask is printed as its decimal value, so Mask0 gives "... 1" and Mask1 (0b10) gives "...
    // 2", as TheCacheTellsChannelMasksApart expects.
    return sent("slices " + date.description() + " " + std::to_string(channel.asUint32()));
  }
  bool sendRecordingSectionListRequest(const Interval&, const BitMask32& channel) override {
    return sent("sections " + std::to_string(channel.asUint32()));
  }
  bool sendEventCalendarRequest(const Date&, const Date&) override { return sent("event calendar"); }
  bool sendEventListRequest(const EventListRequest& request) override {
    return sent("events " + std::to_string(request.maxCount()));
  }
  bool sendEventListContinueRequest(uint32_t value, bool direction) override {
    // The direction flag becomes " next" or " prev", so requestEventListContinue(5, true) is
    // recorded as "continue 5 next".
    return sent("continue " + std::to_string(value) + (direction ? " next" : " prev"));
  }
  void notifyRecordingCalendarReceived(const std::vector<Date>& dates) override {
    note("calendar " + std::to_string(dates.size()));
  }
  void notifyRecordingTimeSliceListReceived(const std::shared_ptr<const TimeSliceList>& list) override {
    std::lock_guard lock(mutex_);
    // The shared pointer is stored as given, so EXPECT_EQ against the list a test passed in is a
    // pointer-identity check.
    shownSlices.push_back(list);
  }
  void notifyRecordingSectionListReceived(const std::shared_ptr<const SectionList>& list) override {
    note("sections " + std::to_string(list->sections().size()));
  }
  void notifyEventCalendarReceived(const std::vector<Date>& dates) override {
    note("event calendar " + std::to_string(dates.size()));
  }
  void notifyEventListReceived(const std::shared_ptr<const EventList>& list) override {
    std::lock_guard lock(mutex_);
    shownEvents.push_back(list);
  }

  // Returns a copy taken under the lock, so a caller can iterate while other threads keep
  // appending.
  std::vector<std::string> sends() const {
    std::lock_guard lock(mutex_);
    return sends_;
  }
  std::vector<std::string> notes() const {
    std::lock_guard lock(mutex_);
    return notes_;
  }

  std::vector<std::shared_ptr<const TimeSliceList>> shownSlices;
  std::vector<std::shared_ptr<const EventList>> shownEvents;

 private:
  // Whatever this returns is what the coordinator's send gets back;
  // RequestsRefusedBeforeLoginAreNotCounted depends on false leaving the request unrecorded.
  bool sent(const std::string& what) {
    std::lock_guard lock(mutex_);
    if (!loggedIn) return false;
    sends_.push_back(what);
    return true;
  }
  void note(const std::string& what) {
    std::lock_guard lock(mutex_);
    notes_.push_back(what);
  }
  mutable std::mutex mutex_;
  std::vector<std::string> sends_;
  std::vector<std::string> notes_;
};

// Two consecutive days, so an answer for one day can be told apart from a request for the other.
const Date Day1(2026, 3, 4);
const Date Day2(2026, 3, 5);
// Mask0 selects channel bit 0 (value 1) and Mask1 bit 1 (value 2).
const BitMask32 Mask0(0b1);
const BitMask32 Mask1(0b10);

// delegate is declared before coordinator, so it is constructed first and destroyed last; the
// coordinator's pointer to it stays valid for the fixture's whole life. log captures the lines the
// code logs during the test.
class CoordinatorTest : public ::testing::Test {
 protected:
  // Everything queued so far has run.
  void settle() {
    // Tests call this after a request whose effect they check, because a cache hit is delivered
    // through the queue. Answers fed in through *Received are checked without it.
    coordinator.sync([] {});
  }
  FakeDelegate delegate;
  PlaybackRequestCoordinator coordinator{&delegate};
  test::LogCapture log;
};

TEST_F(CoordinatorTest, TwoDaysBeforeAnyAnswerShowOnlyTheSecondButCacheBoth) {
  // Trace: two sends go out. The Day1 answer is stale because Day2 was asked for after it, so only
  // the Day2 answer is shown. Both answers are still cached, so the later Day1 request is shown
  // from the cache and the send count stays at 2.
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  coordinator.requestRecordingTimeSliceList(Day2, Mask0);
  auto first = timeSlices(2026, 3, 4, {1, 2});
  auto second = timeSlices(2026, 3, 5, {3});
  coordinator.recordingTimeSliceListReceived(first);
  coordinator.recordingTimeSliceListReceived(second);
  ASSERT_EQ(delegate.shownSlices.size(), 1u);
  EXPECT_EQ(delegate.shownSlices[0], second);
  EXPECT_TRUE(log.contains("PlaybackRequestCoordinator::recordingTimeSliceListReceived : reponse ignored"));

  // The answer that was not shown still made its day a hit.
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  settle();
  ASSERT_EQ(delegate.shownSlices.size(), 2u);
  EXPECT_EQ(delegate.shownSlices[1], first);
  EXPECT_EQ(delegate.sends().size(), 2u);
}

TEST_F(CoordinatorTest, HitShowsTheCachedListSendsNothingAndDropsTheAnswerInFlight) {
  // Trace: the Day1 answer is shown and cached (1 shown, 1 send). Day2 goes out (2 sends). Day1 is
  // then a hit and shows the cached list (2 shown). The late Day2 answer is not shown, because the
  // hit is the newest request.
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  auto cached = timeSlices(2026, 3, 4, {1});
  coordinator.recordingTimeSliceListReceived(cached);
  coordinator.requestRecordingTimeSliceList(Day2, Mask0);  // on its way
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);  // hit
  settle();
  EXPECT_EQ(delegate.sends().size(), 2u);
  ASSERT_EQ(delegate.shownSlices.size(), 2u);
  EXPECT_EQ(delegate.shownSlices[1], cached);
  EXPECT_TRUE(log.contains("PlaybackClient::requestRecordingTimeSliceList : hit! : "));

  // Fed after the hit: the test expects it not to be shown, yet cached under Day2.
  coordinator.recordingTimeSliceListReceived(timeSlices(2026, 3, 5, {4}));
  EXPECT_EQ(delegate.shownSlices.size(), 2u);
  // ...but cached under the day it answered.
  coordinator.requestRecordingTimeSliceList(Day2, Mask0);
  settle();
  EXPECT_EQ(delegate.sends().size(), 2u);
  EXPECT_EQ(delegate.shownSlices.size(), 3u);
}

TEST_F(CoordinatorTest, TheCacheTellsChannelMasksApart) {
  // The same day under another mask must miss and go out, so the cache key holds the mask as well
  // as the day.
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  coordinator.recordingTimeSliceListReceived(timeSlices(2026, 3, 4, {1}, Mask0.asUint32()));
  coordinator.requestRecordingTimeSliceList(Day1, Mask1);
  settle();
  EXPECT_EQ(delegate.sends(), (std::vector<std::string>{"slices " + Day1.description() + " 1",
                                                         "slices " + Day1.description() + " 2"}));
}

TEST_F(CoordinatorTest, TheCacheIsKeyedByTheDayAskedForNotTheLastSlice) {
  // The last slice of the answer starts on the next day (a recording over midnight).
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  // The answer's list carries the following day while the request was for Day1. The second Day1
  // request must hit, and the Day2 request must go out, giving exactly 2 sends with Day2 last.
  coordinator.recordingTimeSliceListReceived(timeSlices(2026, 3, 5, {0}));
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  coordinator.requestRecordingTimeSliceList(Day2, Mask0);
  settle();
  EXPECT_EQ(delegate.sends().size(), 2u);
  EXPECT_EQ(delegate.sends().back(), "slices " + Day2.description() + " 1");
}

TEST_F(CoordinatorTest, AnEmptyAnswerIsShownAndCached) {
  // An answer with no slices still counts as a result: the second request sends nothing and shows
  // the same empty object again.
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  auto empty = timeSlices(2026, 3, 4, {});
  coordinator.recordingTimeSliceListReceived(empty);
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  settle();
  EXPECT_EQ(delegate.sends().size(), 1u);
  ASSERT_EQ(delegate.shownSlices.size(), 2u);
  EXPECT_EQ(delegate.shownSlices[0], empty);
  EXPECT_EQ(delegate.shownSlices[1], empty);
}

TEST_F(CoordinatorTest, AnAnswerNobodyAskedForIsNeitherShownNorCached) {
  // No request is outstanding, so this answer is neither shown nor cached: the later request still
  // goes out.
  coordinator.recordingTimeSliceListReceived(timeSlices(2026, 3, 4, {1}));
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  settle();
  EXPECT_TRUE(delegate.shownSlices.empty());
  EXPECT_EQ(delegate.sends().size(), 1u);
}

TEST_F(CoordinatorTest, FlushMakesTheNextRequestForACachedDayGoOut) {
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  coordinator.recordingTimeSliceListReceived(timeSlices(2026, 3, 4, {1}));
  // Empties the cache only; nothing answers the second request here, so the shown count stays 1
  // while sends reach 2.
  coordinator.flush();
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  settle();
  EXPECT_EQ(delegate.sends().size(), 2u);
  EXPECT_EQ(delegate.shownSlices.size(), 1u);
}

TEST_F(CoordinatorTest, AfterCleanupAnOutstandingAnswerIsJudgedByAFreshQueue) {
  // Sends so far: slices and events (2). After cleanup both late answers find no outstanding
  // request, and the emptied cache makes the next Day1 request go out as the third send.
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  coordinator.requestEventList(EventListRequest::eventListRequestOfDate(Day1, 10));
  coordinator.recordingTimeSliceListReceived(timeSlices(2026, 3, 4, {1}));
  coordinator.cleanup();
  // Nothing is outstanding any more: both late answers are dropped, and the
  // cache was emptied with the rest.
  coordinator.recordingTimeSliceListReceived(timeSlices(2026, 3, 4, {2}));
  coordinator.eventListReceived(eventList(1, 2));
  EXPECT_EQ(delegate.shownSlices.size(), 1u);
  EXPECT_TRUE(delegate.shownEvents.empty());
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  settle();
  EXPECT_EQ(delegate.sends().size(), 3u);
}

TEST_F(CoordinatorTest, ANewEventListDropsTheOldAnswerAndShowsEveryLaterPage) {
  // Four requests are outstanding. The first answer pairs with the superseded Day1 list and is
  // dropped. The three pages that follow answer the Day2 list and the two continues, and all three
  // are shown in order.
  coordinator.requestEventList(EventListRequest::eventListRequestOfDate(Day1, 10));
  coordinator.requestEventList(EventListRequest::eventListRequestOfDate(Day2, 20));
  coordinator.requestEventListContinue(5, true);
  coordinator.requestEventListContinue(6, false);
  auto stale = eventList(1, 1);
  auto page1 = eventList(10, 2, false, true);
  auto page2 = eventList(20, 2, true, true);
  auto page3 = eventList(30, 2, true, false);
  for (auto& page : {stale, page1, page2, page3}) coordinator.eventListReceived(page);
  EXPECT_EQ(delegate.sends(), (std::vector<std::string>{"events 10", "events 20", "continue 5 next", "continue 6 prev"}));
  ASSERT_EQ(delegate.shownEvents.size(), 3u);
  EXPECT_EQ(delegate.shownEvents[0], page1);
  EXPECT_EQ(delegate.shownEvents[2], page3);
  EXPECT_TRUE(log.contains("PlaybackRequestCoordinator::eventListReceived : reponse ignored"));
  EXPECT_TRUE(log.contains("PlaybackRequestCoordinator::eventListReceived : reponse"));
}

// A malformed answer still answers its request, so the later answers stay paired.
TEST_F(CoordinatorTest, AMalformedTimeSliceAnswerCountsAsItsRequestsAnswer) {
  // The malformed call consumes the Day1 request without caching anything. The Day2 answer then
  // pairs with its own request, and asking for Day1 again needs a third send.
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  coordinator.requestRecordingTimeSliceList(Day2, Mask0);
  coordinator.recordingTimeSliceListMalformed();
  auto second = timeSlices(2026, 3, 5, {1});
  coordinator.recordingTimeSliceListReceived(second);
  ASSERT_EQ(delegate.shownSlices.size(), 1u);
  EXPECT_EQ(delegate.shownSlices[0], second);
  // Day 1 was never cached.
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  settle();
  EXPECT_EQ(delegate.sends().size(), 3u);
}

TEST_F(CoordinatorTest, AMalformedEventPageCountsAsItsRequestsAnswer) {
  coordinator.requestEventList(EventListRequest::eventListRequestOfDate(Day1, 10));
  coordinator.requestEventList(EventListRequest::eventListRequestOfDate(Day2, 10));
  // Pairs with the superseded first request, so the real page pairs with the second request and is
  // shown.
  coordinator.eventListMalformed();  // the stale answer
  auto page = eventList(1, 1);
  coordinator.eventListReceived(page);
  ASSERT_EQ(delegate.shownEvents.size(), 1u);
  EXPECT_EQ(delegate.shownEvents[0], page);
}

TEST_F(CoordinatorTest, RequestsRefusedBeforeLoginAreNotCounted) {
  // Both sends are refused, so neither request is counted. The Day2 answer therefore pairs with
  // the only counted request, and the later event list has no request to answer.
  delegate.loggedIn = false;
  coordinator.requestRecordingTimeSliceList(Day1, Mask0);
  coordinator.requestEventList(EventListRequest::eventListRequestOfDate(Day1, 10));
  settle();
  delegate.loggedIn = true;
  coordinator.requestRecordingTimeSliceList(Day2, Mask0);
  auto answer = timeSlices(2026, 3, 5, {1});
  coordinator.recordingTimeSliceListReceived(answer);
  ASSERT_EQ(delegate.shownSlices.size(), 1u);
  EXPECT_EQ(delegate.shownSlices[0], answer);
  // The refused event list left nothing outstanding: an answer now is dropped.
  coordinator.eventListReceived(eventList(1, 1));
  EXPECT_TRUE(delegate.shownEvents.empty());
}

// Each kind of answer: one asked for is shown, one nobody asked for (before any
// request, or a second answer to one request) is dropped and counted.
struct AnswerKind {
  // Used as the test-name suffix and by PrintTo.
  const char* name;
  // Issues one request of this kind.
  std::function<void(PlaybackRequestCoordinator&)> ask;
  // Feeds in one well-formed answer of this kind.
  std::function<void(PlaybackRequestCoordinator&)> answer;
  // How many answers of this kind the delegate has been shown so far.
  std::function<size_t(const FakeDelegate&)> shown;
};

// gtest calls this to print the parameter in failure messages instead of dumping its bytes.
void PrintTo(const AnswerKind& kind, std::ostream* os) { *os << kind.name; }

class UnaskedAnswers : public CoordinatorTest, public ::testing::WithParamInterface<AnswerKind> {};

TEST_P(UnaskedAnswers, AreDroppedAndCountedWhileAskedOnesAreShown) {
  const AnswerKind& kind = GetParam();
  // Trace: one unasked answer (count 1). Then ask and answer: it is shown and the count stays 1.
  // Then 50 more unasked answers bring the count to 51 while only one log line is written.
  kind.answer(coordinator);
  EXPECT_EQ(kind.shown(delegate), 0u);
  EXPECT_EQ(coordinator.unaskedAnswers(), 1u);

  kind.ask(coordinator);
  // Lets the request run through the queue before its answer is fed in.
  settle();
  kind.answer(coordinator);
  EXPECT_EQ(kind.shown(delegate), 1u);
  EXPECT_EQ(coordinator.unaskedAnswers(), 1u);

  // The request was answered: what follows is unasked again.
  for (int i = 0; i < 50; ++i) kind.answer(coordinator);
  EXPECT_EQ(kind.shown(delegate), 1u);
  EXPECT_EQ(coordinator.unaskedAnswers(), 51u);
  // Counted, not written one line each.
  EXPECT_EQ(log.count("nobody asked for"), 1u);
}

size_t notesStarting(const FakeDelegate& delegate, const std::string& prefix) {
  size_t n = 0;
  // rfind with position 0 only matches at the start, so "calendar " does not count "event calendar
  // 1" and the two calendar kinds stay apart.
  for (const std::string& note : delegate.notes()) n += note.rfind(prefix, 0) == 0;
  return n;
}

// The last lambda names each instance after AnswerKind::name, for example
// UnaskedAnswers/AreDropped...../TimeSlices.
INSTANTIATE_TEST_SUITE_P(
    Kinds, UnaskedAnswers,
    ::testing::Values(
        AnswerKind{"RecordingCalendar", [](auto& c) { c.requestRecordingCalendar(Day1, Day2); },
                   [](auto& c) { c.recordingCalendarReceived({Day1, Day2}); },
                   [](const FakeDelegate& d) { return notesStarting(d, "calendar "); }},
        AnswerKind{"EventCalendar", [](auto& c) { c.requestEventCalendar(Day1, Day2); },
                   [](auto& c) { c.eventCalendarReceived({Day1}); },
                   [](const FakeDelegate& d) { return notesStarting(d, "event calendar "); }},
        AnswerKind{"SectionList", [](auto& c) { c.requestRecordingSectionList(Interval::intervalOfDate(Day1), Mask1); },
                   [](auto& c) {
                     // Builds the section list by parsing bytes produced by the record helpers,
                     // rather than constructing it directly.
                     c.recordingSectionListRecieved(
                         test::playback::readRecord<SectionList>(test::playback::sectionListBytes(1, {3, 4, 5})));
                   },
                   [](const FakeDelegate& d) { return notesStarting(d, "sections "); }},
        AnswerKind{"TimeSlices", [](auto& c) { c.requestRecordingTimeSliceList(Day1, Mask0); },
                   [](auto& c) { c.recordingTimeSliceListReceived(timeSlices(2026, 3, 4, {1})); },
                   [](const FakeDelegate& d) { return d.shownSlices.size(); }},
        AnswerKind{"EventList", [](auto& c) { c.requestEventList(EventListRequest::eventListRequestOfDate(Day1, 10)); },
                   [](auto& c) { c.eventListReceived(eventList(1, 2)); },
                   [](const FakeDelegate& d) { return d.shownEvents.size(); }}),
    [](const ::testing::TestParamInfo<AnswerKind>& info) { return std::string(info.param.name); });

TEST_F(CoordinatorTest, AMalformedCalendarStillAnswersItsRequest) {
  coordinator.requestRecordingCalendar(Day1, Day2);
  coordinator.requestEventCalendar(Day1, Day2);
  coordinator.requestRecordingSectionList(Interval::intervalOfDate(Day1), Mask1);
  // Registers the three requests before their malformed answers arrive.
  settle();
  // Each malformed call consumes its request. The three well-formed answers after them then have
  // nothing to pair with: no notes, and an unasked count of 3.
  coordinator.recordingCalendarMalformed();
  coordinator.eventCalendarMalformed();
  coordinator.recordingSectionListMalformed();
  // Each request had its answer: these come unasked.
  coordinator.recordingCalendarReceived({Day1});
  coordinator.eventCalendarReceived({Day1});
  coordinator.recordingSectionListRecieved(
      test::playback::readRecord<SectionList>(test::playback::sectionListBytes(1, {3})));
  EXPECT_TRUE(delegate.notes().empty());
  EXPECT_EQ(coordinator.unaskedAnswers(), 3u);
}

TEST_F(CoordinatorTest, RequestsFromTwoThreadsAndAnswersFromAThirdStayPaired) {
  constexpr int PerThread = 50;
  std::thread a([&] {
    for (int i = 0; i < PerThread; ++i) coordinator.requestEventListContinue(uint32_t(i), true);
  });
  std::thread b([&] {
    for (int i = 0; i < PerThread; ++i) coordinator.requestEventListContinue(uint32_t(i), false);
  });
  // Both senders are joined before any answer is fed in, so all 100 requests are outstanding when
  // the network thread starts.
  a.join();
  b.join();
  std::thread network([&] {
    for (int i = 0; i < 2 * PerThread; ++i) coordinator.eventListReceived(eventList(uint64_t(i), 1));
  });
  network.join();
  // 2 × 50 = 100. Equal sends and shown pages mean none was refused and each answer consumed
  // exactly one request, in whatever order the two threads interleaved.
  EXPECT_EQ(delegate.sends().size(), size_t(2 * PerThread));
  EXPECT_EQ(delegate.shownEvents.size(), size_t(2 * PerThread));
  // Every answer consumed one request: one more is dropped.
  coordinator.eventListReceived(eventList(999, 1));
  EXPECT_EQ(delegate.shownEvents.size(), size_t(2 * PerThread));
}

}  // namespace
}  // namespace zelvo
