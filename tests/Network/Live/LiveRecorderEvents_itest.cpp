// The emulator's steady motion events (LiveRecorderConfig::eventsPerSecond) as a live
// client receives them over loopback: none before the client asks for video, then
// every camera in turn, never ahead of their rate, and every one sent arrives.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>

#include "Foundation/NotificationCenter.h"
#include "Network/Live/LiveClient.h"
#include "emulator/LiveRecorder.h"
#include "emulator/RecorderEmulator.h"
#include "support/Wait.h"

namespace zelvo::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int Cameras = 4;
constexpr int Rate = 40;  // per camera and second

class SteadyMotionEvents : public testing::Test {
 protected:
  void SetUp() override {
    emulator::LiveRecorderConfig config;
    config.eventsPerSecond = Rate;
    recorder_ = std::make_unique<emulator::LiveRecorder>(config);
    emulator::RecorderConfig recorderConfig;
    recorderConfig.videoInCount = Cameras;
    emulator_ = std::make_unique<emulator::RecorderEmulator>(recorderConfig);
    recorder_->install(*emulator_);
    ASSERT_TRUE(emulator_->start());
    client_ = LiveClient::create();
    observations_.emplace_back(NotificationCenter::defaultCenter(), LiveEventReceivedNotification, client_.get(),
                               [this](const Notification& n) {
                                 auto* info = n.get<std::shared_ptr<const EventInfo>>(LiveEventInfoKey);
                                 if (!info || (*info)->type() != EventInfoTypeMotion) return;
                                 ++motion_;
                                 for (int camera = 0; camera < Cameras; ++camera)
                                   if ((*info)->mask() == 1u << camera) ++perCamera_[camera];
                               });
    observations_.emplace_back(NotificationCenter::defaultCenter(), NetworkLoginSucceedNotification, client_.get(),
                               [this](const Notification&) { loggedIn_ = true; });
    client_->connectToHost("127.0.0.1", emulator_->port(), "admin", "admin");
    ASSERT_TRUE(waitUntil([&] { return loggedIn_.load(); }));
  }
  void TearDown() override {
    if (client_) client_->disconnect();
    observations_.clear();
    emulator_.reset();
    recorder_.reset();
  }

  uint64_t sent() const {
    uint64_t n = 0;
    for (int camera = 0; camera < Cameras; ++camera) n += recorder_->motionEventsSent(camera);
    return n;
  }

  std::unique_ptr<emulator::LiveRecorder> recorder_;  // outlives its emulator
  std::unique_ptr<emulator::RecorderEmulator> emulator_;
  std::shared_ptr<LiveClient> client_;
  std::vector<Observation> observations_;
  std::atomic<bool> loggedIn_{false};
  int motion_ = 0;  // main thread
  std::array<int, Cameras> perCamera_{};
};

TEST_F(SteadyMotionEvents, StartWithTheVideoRequestAtTheirRateAndAllArrive) {
  // The login's own report of every kind names camera 0 once; nothing steady yet.
  ASSERT_TRUE(waitUntil([&] { return motion_ == 1; }));
  EXPECT_EQ(sent(), 0u);
  // Audio alone starts the recorder's stream but not its events.
  client_->sendAudioChannelMask(BitMask32(0x1));
  ASSERT_TRUE(emulator_->waitForPacket(MessageTypeAudioChannelMask));
  EXPECT_EQ(sent(), 0u);

  const auto asked = Clock::now();
  client_->sendVideoChannelMask(BitMask32(0x1));
  // A second's worth for every camera, whichever camera was asked for.
  ASSERT_TRUE(waitUntil([&] { return sent() >= uint64_t(Rate * Cameras); }));
  recorder_->stopStreams();
  const double elapsed = std::chrono::duration<double>(Clock::now() - asked).count();
  const uint64_t total = sent();
  // Due on a schedule from the request on: never ahead of it.
  EXPECT_LE(double(total), elapsed * Rate * Cameras + Cameras) << elapsed << " s";
  // The cameras take turns.
  for (int camera = 0; camera < Cameras; ++camera) {
    EXPECT_LE(recorder_->motionEventsSent(camera), total / Cameras + 1) << camera;
    EXPECT_GE(recorder_->motionEventsSent(camera), total / Cameras) << camera;
  }
  // Every one sent arrives, each naming its camera alone.
  ASSERT_TRUE(waitUntil([&] { return uint64_t(motion_) == total + 1; })) << motion_ << " of " << total + 1;
  for (int camera = 0; camera < Cameras; ++camera)
    EXPECT_EQ(uint64_t(perCamera_[camera]), recorder_->motionEventsSent(camera) + (camera == 0 ? 1 : 0)) << camera;
}

}  // namespace
}  // namespace zelvo::test
