// The sound output against the test sound server (PULSE_SERVER, started by
// scripts/test-services): its calls hand over to the sound thread without waiting, and
// still the pull stops the moment stopNow or dispose returns, and a run of calls ends in
// the state the last ones asked for.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "Decoder/QtAudioOutput.h"
#include "support/SharedDeviceLock.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

class QtAudioOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs a sound server (scripts/test-services)";
  }
  AudioOutput::Pull counting() {
    return [this](uint8_t* data, size_t max) {
      ++pulls;
      std::memset(data, 0, max);
      return max;
    };
  }
  // Spins the loop a while and says whether the output pulled meanwhile.
  bool pullsWithin(std::chrono::milliseconds time) {
    const int before = pulls.load();
    QElapsedTimer clock;
    clock.start();
    return test::waitUntil([&] { return pulls.load() != before || clock.elapsed() >= time.count(); },
                           time + std::chrono::seconds(5)) &&
           pulls.load() != before;
  }

  test::SharedDeviceLock sink{"audio-sink"};
  std::atomic<int> pulls{0};
};

TEST_F(QtAudioOutputTest, NoPullOnceStopNowOrDisposeHasReturned) {
  QtAudioOutput output;
  output.create(8000, 3840, counting());
  EXPECT_FALSE(output.isRunning());
  output.start();
  EXPECT_TRUE(output.isRunning());
  ASSERT_TRUE(test::waitUntil([&] { return pulls.load() > 0; })) << "the output never pulled";

  output.stopNow();
  EXPECT_FALSE(output.isRunning());
  EXPECT_FALSE(pullsWithin(std::chrono::milliseconds(400))) << "pulled after stopNow returned";

  output.start();
  ASSERT_TRUE(pullsWithin(std::chrono::seconds(10))) << "the output did not start again";
  output.dispose();
  EXPECT_FALSE(output.isRunning());
  EXPECT_FALSE(pullsWithin(std::chrono::milliseconds(400))) << "pulled after dispose returned";
}

TEST_F(QtAudioOutputTest, ARunOfCallsEndsInTheStateTheLastAskedFor) {
  {
    QtAudioOutput output;
    for (int i = 0; i < 40; ++i) {
      output.create(i % 2 ? 16000 : 8000, 3840, counting());
      output.setVolume(static_cast<float>(i) / 40.0f);
      output.start();
      output.stopNow();
      output.start();
    }
    EXPECT_TRUE(output.isRunning());
    ASSERT_TRUE(pullsWithin(std::chrono::seconds(10))) << "the last start did not run";
    output.stopNow();
    EXPECT_FALSE(pullsWithin(std::chrono::milliseconds(300)));
    output.start();
    ASSERT_TRUE(pullsWithin(std::chrono::seconds(10)));
  }
  // Destroyed while running: the sound thread ended with it.
  EXPECT_EQ(QtAudioOutput::threadsLeftRunning(), 0);
}

}  // namespace
}  // namespace zelvo
