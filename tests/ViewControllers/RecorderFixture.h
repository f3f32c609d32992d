#pragma once
// One emulated recorder on loopback with its live side, for the tests that connect the
// application to it: made from its two configurations (or as so many cameras with sound
// and PTZ), started at once, and read back through what it received.
//
//   test::Recorder recorder(4);
//   drop(recorder.site(4), 0);
//   ASSERT_TRUE(test::waitUntil([&] { return recorder.loggedIn(); }));

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Network/MessageType.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/Store/SiteInfo.h"
#include "emulator/LiveRecorder.h"
#include "emulator/RecorderEmulator.h"

namespace zelvo::test {

class Recorder {
 public:
  Recorder(emulator::LiveRecorderConfig liveConfig, emulator::RecorderConfig config)
      : live(std::move(liveConfig)), emulator(std::move(config)) {
    live.install(emulator);
    EXPECT_TRUE(emulator.start());
  }
  // cameras titled "Camera 1" on, each active, with PTZ and sound, on as many video
  // inputs; eventsPerSecond motion events a second (see LiveRecorderConfig).
  explicit Recorder(int cameras, int eventsPerSecond = 0) : Recorder(withCameras(cameras, eventsPerSecond), inputs(cameras)) {}
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  static emulator::LiveRecorderConfig withCameras(int cameras, int eventsPerSecond = 0) {
    emulator::LiveRecorderConfig config;
    config.eventsPerSecond = eventsPerSecond;
    config.cameras.clear();
    for (int n = 0; n < cameras; ++n) config.cameras.push_back({"Camera " + std::to_string(n + 1), 1, 1, 1, 1, {0, 0, 0, 0}});
    return config;
  }
  static emulator::RecorderConfig inputs(int videoInputs) {
    emulator::RecorderConfig config;
    config.videoInCount = static_cast<uint8_t>(videoInputs);
    return config;
  }

  // The recorder as a stored site reaches it: this address and port, admin/admin, so
  // many cameras, the whole site (index 0) or one camera of it (index = camera + 1).
  std::shared_ptr<SiteInfo> site(qint64 cameras, int64_t index = 0) const {
    auto site = SiteInfo::create();
    site->setAddress(QStringLiteral("127.0.0.1"));
    site->setPort(emulator.port());
    site->setUser(QStringLiteral("admin"));
    site->setPassword(QStringLiteral("admin"));
    site->setCameraCount(cameras);
    site->setIndex(index);
    return site;
  }
  // The same, named "Emulated recorder", as a drag from the site tree carries it.
  QByteArray archive(qint64 cameras, int64_t index = 0) const {
    auto target = site(cameras, index);
    target->setName(QStringLiteral("Emulated recorder"));
    return archivedDataWithRootObject(*target);
  }

  // Cuts the last connection as a network would.
  void cut() {
    if (auto session = emulator.lastSession()) session->reset();
  }
  int logins() const { return emulator.loginCount(); }
  // The last connection is open and logged in.
  bool loggedIn() const {
    auto session = emulator.lastSession();
    return session && session->isLoggedIn() && !session->isClosing();
  }

  // How many packets of the type it has received.
  int countOf(uint16_t type) const {
    int n = 0;
    for (const auto& packet : emulator.received()) n += packet.type == type ? 1 : 0;
    return n;
  }
  // The next PTZ packet's payload, or an empty one when none comes.
  emulator::Bytes nextPTZ() {
    auto packet = emulator.waitForPacket(MessageTypePTZ);
    return packet ? packet->payload : emulator::Bytes();
  }
  // A channel mask's four bytes (0 when the payload is shorter).
  static uint32_t maskOf(const emulator::ReceivedPacket& packet) {
    const auto& p = packet.payload;
    return p.size() < 4 ? 0 : uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  }
  // The video masks received so far, on one connection (counted from 0) or on any.
  std::vector<uint32_t> videoMasks(int connection = -1) const { return masks(MessageTypeVideoChannelMask, connection); }
  // The last video or audio mask of the connection; 0xDEADBEEF before the first.
  uint32_t lastVideoMask(int connection) const { return lastMask(MessageTypeVideoChannelMask, connection); }
  uint32_t lastAudioMask(int connection) const { return lastMask(MessageTypeAudioChannelMask, connection); }

  emulator::LiveRecorder live;  // outlives its emulator
  emulator::RecorderEmulator emulator;

 private:
  std::vector<uint32_t> masks(uint16_t type, int connection) const {
    std::vector<uint32_t> found;
    for (const auto& packet : emulator.received())
      if (packet.type == type && (connection < 0 || packet.connection == connection)) found.push_back(maskOf(packet));
    return found;
  }
  uint32_t lastMask(uint16_t type, int connection) const {
    uint32_t mask = 0xDEADBEEF;
    for (const auto& packet : emulator.received())
      if (packet.type == type && packet.connection == connection && packet.payload.size() >= 4) mask = maskOf(packet);
    return mask;
  }
};

}  // namespace zelvo::test
