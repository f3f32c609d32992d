// The bounded hand-over of the selected camera's sound to the main thread, with the
// drains it asks for kept by the test and run when the test says the main thread is
// free again.
#include "ViewControllers/Wall/SoundHandOver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/Wait.h"

namespace zelvo {
namespace {

// A main thread that is busy until the test runs what was posted to it.
struct HeldMainThread {
  std::vector<std::function<void()>> posted;
  SoundHandOver::Poster poster() {
    return [this](std::function<void()> fn) { posted.push_back(std::move(fn)); };
  }
  void release() {
    std::vector<std::function<void()>> now;
    now.swap(posted);
    for (auto& fn : now) fn();
  }
};

struct Frame {
  double seconds;
  size_t bytes = 200;
};

struct BoundCase {
  const char* name;
  std::vector<Frame> frames;
  std::vector<int> played;  // indexes of the frames that reach the player, in order
  uint64_t dropped;
};

class SoundHandOverBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(SoundHandOverBound, KeepsTheNewestSoundWithinTheBound) {
  const BoundCase& c = GetParam();
  HeldMainThread main;
  auto handOver = SoundHandOver::create(SoundHandOver::Bound{}, main.poster());
  std::vector<int> played;
  for (size_t i = 0; i < c.frames.size(); ++i)
    handOver->push({c.frames[i].seconds, c.frames[i].bytes, [&played, i] { played.push_back(static_cast<int>(i)); }});
  const SoundHandOver::Counts waiting = handOver->counts();
  if (waiting.waitingFrames > 1) {
    EXPECT_LE(waiting.waitingSeconds, SoundHandOver::MaxWaitingSeconds + 1e-9);
  }
  EXPECT_LE(waiting.waitingFrames, SoundHandOver::MaxWaitingFrames);
  EXPECT_EQ(waiting.droppedFrames, c.dropped);
  EXPECT_EQ(main.posted.size(), 1u) << "one drain on its way, however many sounds wait";
  main.release();
  EXPECT_EQ(played, c.played);
  EXPECT_EQ(handOver->counts().waitingFrames, 0u);
  EXPECT_EQ(handOver->counts().droppedFrames, 0u);
}

std::vector<Frame> frames(int count, double seconds, size_t bytes = 200) {
  return std::vector<Frame>(static_cast<size_t>(count), Frame{seconds, bytes});
}
std::vector<int> range(int from, int to) {
  std::vector<int> r;
  for (int i = from; i < to; ++i) r.push_back(i);
  return r;
}

INSTANTIATE_TEST_SUITE_P(
    SoundHandOver, SoundHandOverBound,
    ::testing::Values(
        // 40 ms frames: twelve make 0.48 s, a thirteenth would pass half a second.
        BoundCase{"TwelveFramesOf40msAllWait", frames(12, 0.04), range(0, 12), 0},
        BoundCase{"FiveSecondsOf40msKeepTheNewestTwelve", frames(125, 0.04), range(113, 125), 113},
        BoundCase{"ExactlyHalfASecondWaits", frames(2, 0.25), range(0, 2), 0},
        // A frame longer than the bound on its own still reaches the player, alone.
        BoundCase{"AFrameLongerThanTheBoundIsKeptAlone", {{0.1}, {0.1}, {0.7}}, {2}, 2},
        BoundCase{"ShortFramesAfterALongOneDropIt", {{0.7}, {0.1}, {0.1}}, {1, 2}, 1},
        // Frames of no sound are bounded by their count, large ones by their bytes.
        BoundCase{"FramesOfNoSoundByTheirCount", frames(100, 0.0), range(36, 100), 36},
        BoundCase{"LargeFramesByTheirBytes", frames(10, 0.0, 300 * 1024), range(7, 10), 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SoundHandOver, DropsAreLoggedOnceWhenTheMainThreadIsFreeAgain) {
  HeldMainThread main;
  auto handOver = SoundHandOver::create(SoundHandOver::Bound{}, main.poster());
  test::LogCapture logs;
  for (int i = 0; i < 125; ++i) handOver->push({0.04, 200, [] {}});
  EXPECT_FALSE(logs.contains("Sound waited")) << "nothing is logged while the main thread is held";
  main.release();
  const auto lines = logs.lines();
  ASSERT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.find("Sound waited") != std::string::npos; }),
            1);
  EXPECT_TRUE(logs.contains("Sound waited too long for the main thread: 113 frames (4.52 s) dropped"));

  // A main thread that keeps up drops and logs nothing.
  for (int i = 0; i < 5; ++i) {
    handOver->push({0.04, 200, [] {}});
    ASSERT_EQ(main.posted.size(), 1u);
    main.release();
  }
  EXPECT_EQ(logs.lines().size(), lines.size());
}

TEST(SoundHandOver, SoundPushedWhileTheDrainPlaysQueuesTheNextDrain) {
  HeldMainThread main;
  auto handOver = SoundHandOver::create(SoundHandOver::Bound{}, main.poster());
  std::vector<int> played;
  handOver->push({0.04, 200, [&] {
                    played.push_back(0);
                    handOver->push({0.04, 200, [&] { played.push_back(1); }});
                  }});
  main.release();
  EXPECT_EQ(played, std::vector<int>{0});
  ASSERT_EQ(main.posted.size(), 1u);
  main.release();
  EXPECT_EQ(played, (std::vector<int>{0, 1}));
}

TEST(SoundHandOver, ADrainAfterTheHandOverWentDoesNothing) {
  HeldMainThread main;
  auto handOver = SoundHandOver::create(SoundHandOver::Bound{}, main.poster());
  bool played = false;
  handOver->push({0.04, 200, [&] { played = true; }});
  handOver.reset();
  main.release();
  EXPECT_FALSE(played);
}

TEST(SoundHandOver, DroppedSoundIsLetGoAtOnce) {
  HeldMainThread main;
  auto handOver = SoundHandOver::create(SoundHandOver::Bound{}, main.poster());
  auto frame = std::make_shared<int>(0);
  std::weak_ptr<int> watch = frame;
  handOver->push({0.4, 200, [frame] {}});
  frame.reset();
  ASSERT_FALSE(watch.expired());
  handOver->push({0.4, 200, [] {}});
  EXPECT_TRUE(watch.expired()) << "a dropped frame's block is not held until the main thread is free";
}

// Decoding queues of several cameras push at once (the selection may change between
// cameras), while the main thread drains now and then.
TEST(SoundHandOver, PushesFromSeveralThreadsStayWithinTheBound) {
  std::mutex postedMutex;
  std::vector<std::function<void()>> posted;
  auto handOver = SoundHandOver::create(SoundHandOver::Bound{}, [&](std::function<void()> fn) {
    std::lock_guard lock(postedMutex);
    posted.push_back(std::move(fn));
  });
  std::atomic<int> played{0};
  std::atomic<bool> overBound{false};
  std::vector<std::thread> queues;
  for (int t = 0; t < 4; ++t)
    queues.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        handOver->push({0.02, 200, [&] { ++played; }});
        if (handOver->counts().waitingSeconds > SoundHandOver::MaxWaitingSeconds + 1e-9) overBound = true;
      }
    });
  auto drainPosted = [&] {
    std::vector<std::function<void()>> now;
    {
      std::lock_guard lock(postedMutex);
      now.swap(posted);
    }
    for (auto& fn : now) fn();
  };
  for (int i = 0; i < 50; ++i) drainPosted();
  for (auto& queue : queues) queue.join();
  drainPosted();
  EXPECT_FALSE(overBound.load());
  EXPECT_EQ(handOver->counts().waitingFrames, 0u);
  EXPECT_GT(played.load(), 0);
  EXPECT_LE(played.load(), 2000);
}

}  // namespace
}  // namespace zelvo
