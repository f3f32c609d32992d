#include "Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A table that every change of one of its rows carries is queued once: each change
// keeps its own values and its place, every one is handed the newest table as it is
// delivered, older tables are let go at once, and the table's bytes count once.
class SharedTableTest : public QueueTest {
 protected:
  SharedTableTest() {
    for (const char* name : {"change", "whole"})
      center.addObserver(name, nullptr, [this](const Notification& n) {
        const int* number = n.get<int>("n");
        const auto* table = n.get<std::shared_ptr<const int>>("rows");
        seen.push_back(std::string(n.name) + " " + (number ? std::to_string(*number) : "-") + "/" +
                       (table && *table ? std::to_string(**table) : "none"));
      });
  }
  NotificationQueue::Options carrying(int table, size_t bytes, size_t ownBytes = 0) {
    NotificationQueue::Options options;
    auto rows = std::make_shared<const int>(table);
    tables.push_back(rows);
    options.shared = NotificationQueue::Options::Shared{"rows", "rows", rows, bytes};
    options.bytes = ownBytes;
    return options;
  }
  // A change of one row: past the bound, the whole table instead.
  NotificationQueue::Options rowChange(int table, size_t bytes, size_t ownBytes) {
    NotificationQueue::Options options = carrying(table, bytes, ownBytes);
    options.wholeAtBound = Notification{"whole", &sender, {}};
    options.wholeKey = "whole";
    return options;
  }
  NotificationQueue::Options wholeTable(int table, size_t bytes) {
    NotificationQueue::Options options = carrying(table, bytes);
    options.replacesQueued = "whole";
    return options;
  }
  size_t tablesHeld() const {
    return static_cast<size_t>(
        std::count_if(tables.begin(), tables.end(), [](const auto& t) { return !t.expired(); }));
  }

  std::vector<std::string> seen;
  std::vector<std::weak_ptr<const int>> tables;
};

TEST_F(SharedTableTest, ChangesKeepTheirValuesInOrderAndGetTheNewestTable) {
  queue = NotificationQueue::create(center, 100, 10000);
  postFromAnotherThread([&] {
    post("whole", 0, wholeTable(100, 500));
    post("change", 1, rowChange(101, 600, 8));
    post("event", 2, {{}, true, 50});
    post("change", 3, rowChange(102, 700, 8));
  });
  EXPECT_EQ(tablesHeld(), 1u) << "older tables are let go as newer ones come";
  EXPECT_EQ(queue->queuedBytes(), 700u + 8 + 50 + 8) << "the newest table, counted once, and each one's own bytes";
  ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 3 && delivered.size() == 1; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"whole 0/102", "change 1/102", "change 3/102"}));
  EXPECT_EQ(queue->queuedBytes(), 0u);
  EXPECT_EQ(tablesHeld(), 0u) << "delivered, the queue holds no table";

  // On the main thread with nothing queued, delivered at once with its table.
  post("change", 4, rowChange(103, 700, 8));
  EXPECT_EQ(seen.back(), "change 4/103");
}

// Past the bound a change becomes the whole table, which stands for every change still
// queued; the table the queue holds counts against the bytes, so what may be dropped
// goes once the table fills them.
TEST_F(SharedTableTest, PastTheBoundAChangeBecomesTheNewestWholeTable) {
  queue = NotificationQueue::create(center, 3, 1000);
  postFromAnotherThread([&] {
    post("change", 0, rowChange(100, 500, 8));
    post("change", 1, rowChange(101, 500, 8));
    post("event", 2, {{}, true, 600});  // 500 + 16 + 600 bytes: dropped
    post("change", 3, rowChange(102, 500, 8));
    post("change", 4, rowChange(103, 500, 8));  // past the bound: the whole table
    post("change", 5, rowChange(104, 500, 8));  // again, in place of the one before
  });
  EXPECT_EQ(tablesHeld(), 1u);
  ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 4; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"change 0/104", "change 1/104", "change 3/104", "whole -/104"}));
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(queue->droppedCount(), 1u);
  EXPECT_EQ(queue->queuedBytes(), 0u);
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
