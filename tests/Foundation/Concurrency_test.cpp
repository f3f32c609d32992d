#include <gtest/gtest.h>

#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Assert.h"
#include "Foundation/MainThread.h"
#include "Foundation/Semaphore.h"
#include "Foundation/SerialQueue.h"
#include "support/TestApplication.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

TEST(Semaphore, CountsSignalsAndTimesOut) {
  Semaphore semaphore;
  EXPECT_FALSE(semaphore.waitFor(1ms));
  semaphore.signal();
  semaphore.signal();
  EXPECT_TRUE(semaphore.waitFor(1ms));
  EXPECT_TRUE(semaphore.wait());
  EXPECT_FALSE(semaphore.waitFor(1ms));
}

TEST(Semaphore, CloseReleasesWaitersAndLaterWaits) {
  Semaphore semaphore;
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i)
    waiters.emplace_back([&] {
      if (!semaphore.wait()) ++released;
    });
  semaphore.close();
  for (auto& t : waiters) t.join();
  EXPECT_EQ(released.load(), 4);
  semaphore.signal();
  EXPECT_FALSE(semaphore.wait());
}

TEST(SerialQueue, RunsTasksInOrderOnOneThread) {
  SerialQueue queue("com.zelvo.test.order");
  std::vector<int> seen;
  std::thread::id first;
  for (int i = 0; i < 100; ++i)
    queue.async([&, i] {
      if (i == 0) first = std::this_thread::get_id();
      EXPECT_EQ(first, std::this_thread::get_id());
      seen.push_back(i);
    });
  queue.sync([] {});
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
  EXPECT_EQ(queue.label(), "com.zelvo.test.order");
}

TEST(SerialQueue, MayBeReleasedFromItsOwnTask) {
  auto queue = std::make_shared<SerialQueue>("com.zelvo.test.self");
  Semaphore done;
  SerialQueue* raw = queue.get();
  raw->async([q = std::move(queue), &done]() mutable {
    q.reset();  // the last owner, on the queue's own thread
    done.signal();
  });
  EXPECT_TRUE(done.waitFor(5s));
}

TEST(SerialQueueDeathTest, SyncFromItsOwnThreadIsAPrecondition) {
  EXPECT_DEATH(
      {
        SerialQueue queue("com.zelvo.test.deadlock");
        queue.sync([&] { queue.sync([] {}); });
      },
      "Invalid parameter not satisfying: !isCurrent\\(\\)");
}

TEST(MainThread, RunOnMainQueuesForTheMainThread) {
  std::atomic<bool> ran{false};
  std::atomic<bool> ranOnMain{false};
  std::thread worker([&] {
    runOnMain([&] {
      ranOnMain = isMainThread();
      ran = true;
    });
  });
  worker.join();
  EXPECT_TRUE(test::waitUntil([&] { return ran.load(); }));
  EXPECT_TRUE(ranOnMain.load());
}

TEST(MainThread, QuitClosesEveryHop) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
  QCoreApplication::exec();  // aboutToQuit comes as the loop ends
  EXPECT_TRUE(mainThreadHopsClosed());

  std::atomic<bool> ran{false};
  std::thread([&] { runOnMain([&] { ran = true; }); }).join();
  runOnMain([&] { ran = true; });
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran.load());
  reopenMainThreadHopsForTesting();
}

TEST(MainThread, HopQueuedBeforeClosingIsDroppedWhenItComesRound) {
  std::atomic<bool> ran{false};
  std::thread([&] { runOnMain([&] { ran = true; }); }).join();
  closeMainThreadHops();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran.load());
  reopenMainThreadHopsForTesting();
}

// A hop from another thread that has found the hops open while the application
// object is being destroyed: the teardown closes the hops before the object goes,
// and waits for the hop to finish its post, so the hop never finds the object gone.
// The probe holds the hop between its look at the hops and its post until the
// teardown either waits for it or has gone past it.
class MainThreadTeardownDeathTest : public ::testing::Test {
 protected:
  static inline std::atomic<bool> inWindow{false};
  static inline std::atomic<bool> closeWaits{false};

  static void holdTheHop(HopProbeStage stage) {
    if (stage == HopProbeStage::CloseWaits) closeWaits = true;
    if (stage != HopProbeStage::Checked) return;
    inWindow = true;
    const auto limit = std::chrono::steady_clock::now() + 20s;
    while (!closeWaits && QCoreApplication::instance() && std::chrono::steady_clock::now() < limit)
      std::this_thread::yield();
  }
};

TEST_F(MainThreadTeardownDeathTest, AHopRacingTheApplicationsTeardownIsDropped) {
  EXPECT_EXIT(
      {
        setHopProbeForTesting(holdTheHop);
        std::atomic<bool> ran{false};
        std::thread hop([&] { runOnMain([&] { ran = true; }); });
        const auto limit = std::chrono::steady_clock::now() + 20s;
        while (!inWindow && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
        test::endTestApplication();
        hop.join();
        // Hops after the teardown are dropped too.
        std::thread([&] { runOnMain([&] { ran = true; }); }).join();
        _exit(inWindow && closeWaits && !ran ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Assert, SourceNameIsRelativeToTheProjectWithoutExtension) {
  struct Case {
    std::string path;
    const char* name;
  };
  const Case cases[] = {
      {std::string(ZELVO_SOURCE_ROOT) + "Network/ByteBuffer.cpp", "Network/ByteBuffer"},
      {"../../Network/ByteBuffer.cpp", "Network/ByteBuffer"},  // as a compiler cache hands it over
      {"./openglkit/Shader.cpp", "openglkit/Shader"},
      {"/elsewhere/v1.2/Header", "/elsewhere/v1.2/Header"},  // a dot in a folder is no extension
  };
  for (const Case& c : cases) {
    char scratch[256];
    EXPECT_STREQ(sourceName(c.path.c_str(), scratch, sizeof scratch), c.name) << c.path;
  }
}

TEST(AssertDeathTest, NamesFileFunctionAndCondition) {
  EXPECT_DEATH(
      {
        int limit = 1;
        ZELVO_PRECONDITION(limit > 2);
      },
      "Foundation/Concurrency_test.*Invalid parameter not satisfying: limit > 2");
  EXPECT_DEATH(ZELVO_ASSERT(1 + 1 == 3, "Failed to link program: %s", "log"), "Failed to link program: log");
}

}  // namespace
}  // namespace zelvo
