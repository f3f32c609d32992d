#include "Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/MainThread.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

TEST(NotificationCenter, DeliversByNameAndSenderInRegistrationOrder) {
  NotificationCenter center;
  int a = 0, b = 0;
  std::vector<std::string> calls;
  center.addObserver("N", &a, [&](const Notification&) { calls.push_back("a-only"); });
  center.addObserver("N", nullptr, [&](const Notification&) { calls.push_back("any"); });
  center.addObserver("Other", nullptr, [&](const Notification&) { calls.push_back("other"); });
  center.post("N", &a);
  center.post("N", &b);
  EXPECT_EQ(calls, (std::vector<std::string>{"a-only", "any", "any"}));
}

TEST(NotificationCenter, ObserverRemovedDuringAPostIsNotCalled) {
  NotificationCenter center;
  NotificationCenter::Token second = 0;
  bool secondCalled = false;
  center.addObserver("N", nullptr, [&](const Notification&) { center.removeObserver(second); });
  second = center.addObserver("N", nullptr, [&](const Notification&) { secondCalled = true; });
  center.post("N", nullptr);
  EXPECT_FALSE(secondCalled);
}

TEST(NotificationCenter, UserInfoCarriesTypedValues) {
  NotificationCenter center;
  int reason = -1;
  center.addObserver("N", nullptr, [&](const Notification& n) {
    ASSERT_NE(n.get<int>("Reason"), nullptr);
    reason = *n.get<int>("Reason");
    EXPECT_EQ(n.get<std::string>("Reason"), nullptr);
  });
  center.post("N", nullptr, {{"Reason", 7}});
  EXPECT_EQ(reason, 7);
}

TEST(NotificationCenter, ObservationRemovesItselfWhenItGoesAway) {
  NotificationCenter center;
  int calls = 0;
  {
    Observation observation(center, "N", nullptr, [&](const Notification&) { ++calls; });
    center.post("N", nullptr);
  }
  center.post("N", nullptr);
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, PostFromAnotherThreadDeliversOnMainBeforeThePosterGoesOn) {
  NotificationCenter center;
  std::atomic<bool> onMain{false};
  std::atomic<bool> observerReturned{false};
  std::atomic<bool> posterSawObserver{false};
  std::atomic<bool> done{false};
  center.addObserver("N", nullptr, [&](const Notification&) {
    onMain = isMainThread();
    observerReturned = true;
  });
  std::thread poster([&] {
    center.postOnMainAndWait("N", nullptr);
    posterSawObserver = observerReturned.load();
    done = true;
  });
  EXPECT_TRUE(test::waitUntil([&] { return done.load(); }));
  poster.join();
  EXPECT_TRUE(onMain.load());
  EXPECT_TRUE(posterSawObserver.load());
}

// The sender's queue: the poster goes on at once; the main loop delivers in order,
// with a newer table in place of one still queued, and past the bound only what may
// be dropped is.
class QueueTest : public ::testing::Test {
 protected:
  QueueTest() {
    for (const char* name : {"event", "table", "connection"})
      center.addObserver(name, nullptr, [this](const Notification& n) {
        delivered.push_back(n.name + " " + std::to_string(*n.get<int>("n")));
      });
  }
  // Posts from another thread, which must come back without the main loop's help.
  void postFromAnotherThread(const std::function<void()>& posts) {
    std::atomic<bool> done{false};
    std::thread poster([&] {
      posts();
      done = true;
    });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    EXPECT_TRUE(done.load()) << "the poster waited for the main thread";
    poster.join();
  }
  void post(const char* name, int n, NotificationQueue::Options options = {}) {
    queue->post(Notification{name, &sender, {{"n", n}}}, std::weak_ptr<const void>(sender), options);
  }

  NotificationCenter center;
  std::shared_ptr<NotificationQueue> queue = NotificationQueue::create(center, 4);
  std::shared_ptr<const int> sender = std::make_shared<const int>(0);
  std::vector<std::string> delivered;
};

TEST_F(QueueTest, DeliversInPostedOrderWithoutThePosterWaiting) {
  postFromAnotherThread([&] {
    for (int n = 0; n < 3; ++n) post("event", n);
  });
  EXPECT_TRUE(delivered.empty()) << "delivered on the main loop, not the poster's thread";
  ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 3; }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"event 0", "event 1", "event 2"}));
}

TEST_F(QueueTest, ANewerTableReplacesOneStillQueuedAndGoesAtTheEnd) {
  postFromAnotherThread([&] {
    post("table", 0, {"table", true});
    post("event", 1);
    post("table", 2, {"table", true});
  });
  ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 2; }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"event 1", "table 2"}));
}

TEST_F(QueueTest, PastTheBoundOnlyWhatMayBeDroppedIsDropped) {
  postFromAnotherThread([&] {
    for (int n = 0; n < 6; ++n) post("event", n);
    post("connection", 6, {{}, false});
  });
  ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 5; }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"event 0", "event 1", "event 2", "event 3", "connection 6"}));
  EXPECT_EQ(queue->droppedCount(), 2u);
}

// Past the bound nothing an observer keeps as state goes stale: a table under its key
// still goes (in place of its older self), and a row's change becomes its whole table,
// which the next such change replaces.
TEST_F(QueueTest, PastTheBoundTablesAreKeptNewestOnly) {
  auto rowChange = [&](int n, int whole) {
    NotificationQueue::Options options;
    options.wholeAtBound = Notification{"table", &sender, {{"n", whole}}};
    options.wholeKey = "table";
    post("table", n, options);
  };
  postFromAnotherThread([&] {
    rowChange(0, 100);  // below the bound: as it is
    for (int n = 1; n < 4; ++n) post("event", n);
    post("table", 4, {"table", true});  // a table under its key at the bound
    rowChange(5, 105);                  // past it: the whole table, in place of table 4
    post("event", 6);                   // dropped
    rowChange(7, 107);                  // the whole table again, in place of 105
  });
  ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 5; }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"table 0", "event 1", "event 2", "event 3", "table 107"}));
  EXPECT_EQ(queue->droppedCount(), 1u);
}

// What the notifications hold counts too: a few large pictures fill the queue long
// before their number would.
TEST_F(QueueTest, PastTheByteBoundOnlyWhatMayBeDroppedIsDropped) {
  queue = NotificationQueue::create(center, 100, 1000);
  auto heavy = [&](const char* name, int n, size_t bytes, bool droppable) {
    NotificationQueue::Options options;
    options.bytes = bytes;
    options.droppable = droppable;
    post(name, n, options);
  };
  postFromAnotherThread([&] {
    heavy("event", 0, 600, true);
    heavy("event", 1, 600, true);        // 1200 bytes: dropped
    heavy("connection", 2, 600, false);  // kept all the same
    heavy("event", 3, 0, true);          // nothing held: over the bytes already, dropped
  });
  ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 2; }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"event 0", "connection 2"}));
  EXPECT_EQ(queue->droppedCount(), 2u);
  // Delivered, they hold nothing any more: the queue takes pictures again.
  delivered.clear();
  postFromAnotherThread([&] { heavy("event", 4, 900, true); });
  ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 1; }));
  EXPECT_EQ(delivered, (std::vector<std::string>{"event 4"}));
}

TEST_F(QueueTest, WhatIsQueuedForASenderThatIsGoneReachesNobody) {
  postFromAnotherThread([&] {
    post("event", 0);
    post("event", 1);
  });
  sender.reset();
  bool after = false;
  runOnMain([&] { after = true; });
  ASSERT_TRUE(test::waitUntil([&] { return after; }));
  EXPECT_TRUE(delivered.empty());
}

}  // namespace
}  // namespace zelvo
