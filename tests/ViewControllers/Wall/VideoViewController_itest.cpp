// The wall's controller with real live clients and decoders against the recorder
// emulator on loopback; only the view and the sound output are recording fakes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <map>
#include <optional>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <malloc.h>

#include "Decoder/AudioDecoder.h"
#include "Decoder/VideoDecoderGroup.h"
#include "Foundation/MainThread.h"
#include "Foundation/QueuedHandOff.h"
#include "Network/NetworkClient.h"

#include "Network/Live/LiveClient.h"
#include "Network/MessageType.h"
#include "ViewControllers/SitePanel/LogViewController.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/Wall/VideoViewController.h"
#include "ViewControllers/Wall/LiveClientAdapter.h"
#include "ViewControllers/Wall/SoundHandOver.h"
#include "FakeTimerFactory.h"
#include "RecorderFixture.h"
#include "WallDecoderProbe.h"
#include "WallFakes.h"
#include "emulator/LiveMessages.h"
#include "emulator/LiveRecorder.h"
#include "emulator/RecorderEmulator.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

using test::EventLog;

using test::Recorder;

// The shared decoders, with a look at each camera's decoding queue as every video
// frame arrives: how many earlier frames of that camera still wait or decode.
class BacklogAtArrival : public test::WallDecoderProbe {
 public:
  // Main thread; the arrivals are counted on the network thread.
  void restart() {
    for (size_t c = 0; c < 32; ++c) {
      arrivals_[c] = 0;
      largest_[c] = 0;
    }
  }
  uint64_t arrivals(int camera) const { return arrivals_[static_cast<size_t>(camera)]; }
  size_t largest(int camera) const { return largest_[static_cast<size_t>(camera)]; }

 private:
  void arrived(const NetworkClient&, int64_t camera, size_t earlier) override {
    if (camera >= 32) return;
    auto c = static_cast<size_t>(camera);
    ++arrivals_[c];
    if (earlier > largest_[c]) largest_[c] = earlier;
  }

  std::array<std::atomic<uint64_t>, 32> arrivals_{};
  std::array<std::atomic<size_t>, 32> largest_{};
};

class WallLoopback : public ::testing::Test {
 protected:
  WallLoopback() {
    view.drawsEachPicture = true;
    start(timers);
  }
  // The controller, awake, with real clients and decoders and the given timers.
  void start(TimerFactory& timerFactory, WallDecoderPort& decoders = sharedWallDecoders(),
             LiveClientFactory& clients = sharedLiveClientFactory()) {
    observations.clear();
    controller.reset();
    controller = std::make_unique<VideoViewController>(
        view, VideoViewController::Collaborators{&clients, &decoders, &audio, &timerFactory});
    controller->awake();
    QObject::connect(controller.get(), &VideoViewController::selectedNetworkClientStateChanged,
                     [this](VideoViewControllerNetworkClientState changed) {
      const int state = static_cast<int>(changed);
      // The connection's states; the recorder's alarms, events and presets (6, 7, 8, 10)
      // come between them in any order.
      if (state >= 6 && state <= 8) return;
      if (state == 10) return;
      if (states.empty() || states.back() != state) states.push_back(state);
    });
  }
  ~WallLoopback() override {
    observations.clear();
    controller.reset();
  }

  void drop(const std::shared_ptr<SiteInfo>& site, int64_t plane) {
    emit view.viewSignals().connectionTargetDropped(plane, archivedDataWithRootObject(*site));
  }
  // The recorder's site on plane 0, logged in and streaming, retried every interval
  // seconds once lost.
  void streamWithReconnection(Recorder& recorder, double interval) {
    controller->setReconnectInterval(interval);
    controller->setAutoReconnect(true);
    drop(recorder.site(4), 0);
    ASSERT_TRUE(recorder.emulator.waitForLogins(1));
    ASSERT_TRUE(test::waitUntil([&] { return lastConnectionState() == 5; }));
  }
  // The last state but a shown frame's: the first picture after a login can be shown in
  // the same turn of events as the camera information, before a wait looks.
  int lastConnectionState() const {
    for (auto it = states.rbegin(); it != states.rend(); ++it)
      if (*it != static_cast<int>(VideoViewControllerNetworkClientState::VideoFrameShown)) return *it;
    return -1;
  }
  int count(const std::string& fragment) const {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
      return line.find(fragment) != std::string::npos;
    }));
  }
  bool picturesOnPlanes(std::initializer_list<int> planes, int atLeast = 1) const {
    for (int plane : planes)
      if (count("picture(" + std::to_string(plane) + ",352x240") < atLeast) return false;
    return true;
  }

  EventLog log;
  std::vector<int> states;  // 0 to 5 and 9, repeats collapsed
  test::FakeView view{log};
  test::FakeAudio audio{log};
  test::FakeTimers timers;
  // For the tests that look at the decoders: the controller, which unregisters its
  // clients from them as it goes, must go first.
  BacklogAtArrival backlog;
  std::unique_ptr<VideoViewController> controller;
  std::vector<Observation> observations;
};

TEST_F(WallLoopback, ASiteDroppedOnPlane0LogsInAsksForItsFourCamerasAndShowsThem) {
  Recorder recorder(4);
  drop(recorder.site(4), 0);
  ASSERT_TRUE(recorder.emulator.waitForLogins(1));
  auto mask = recorder.emulator.waitForPacket(MessageTypeVideoChannelMask);
  ASSERT_TRUE(mask);
  EXPECT_EQ(Recorder::maskOf(*mask), 0x0Fu);
  auto audioMask = recorder.emulator.waitForPacket(MessageTypeAudioChannelMask);
  ASSERT_TRUE(audioMask);
  EXPECT_EQ(Recorder::maskOf(*audioMask), 0x01u);
  ASSERT_TRUE(test::waitUntil([&] { return picturesOnPlanes({0, 1, 2, 3}, 3) && count("audio.play") > 0; }));
  EXPECT_EQ(states, (std::vector<int>{0, 2, 3, 5, 9}));
  // The camera table painted the planes with the recorder's titles.
  EXPECT_EQ(count("paint(2,Camera 3)"), 1);
  for (int camera = 0; camera < 4; ++camera) EXPECT_GT(recorder.live.videoFramesSent(camera), 0u);
  EXPECT_EQ(recorder.live.audioFramesSent(1), 0u);
}

// The main thread held busy (a long paint, a modal loop, a loaded machine) holds up no
// recorder: its stream is read on, and its frames go on from the network thread
// through the decoding queues to the planes' slots. (The recorder's own count of frames
// sent says nothing here: it goes on filling the socket's buffers either way.)
TEST_F(WallLoopback, PicturesKeepReachingThePlanesWhileTheMainThreadIsBusy) {
  Recorder recorder(4);
  drop(recorder.site(4), 0);
  ASSERT_TRUE(test::waitUntil([&] { return picturesOnPlanes({0, 1, 2, 3}, 3); }));
  // More pictures than a camera's decoding queue holds (MaxBacklogFrames): they cannot
  // all have been on their way before the main thread stopped serving.
  constexpr int More = 30;
  std::map<int64_t, int> wanted;
  for (int64_t plane = 0; plane < 4; ++plane) wanted[plane] = view.moved(plane) + More;
  std::optional<bool> kept;
  // Inside a call posted to the main thread, as a paint would be; the limit only keeps a
  // waiting network thread from hanging the test.
  runOnMain([&] { kept = view.blockUntilMoved(wanted, std::chrono::seconds(20)); });
  ASSERT_TRUE(test::waitUntil([&] { return kept.has_value(); }));
  EXPECT_TRUE(*kept) << "pictures stopped while the main thread was busy";
  // And the wall goes on once the main thread is back.
  const int shown = count("picture(0,352x240");
  ASSERT_TRUE(test::waitUntil([&] { return count("picture(0,352x240") > shown + More; }));
}

// Four recorders stream pictures and send motion events while the main thread is held
// for 2 s in a posted call (a long paint, a first paint compiling shaders): every
// recorder's pictures keep reaching the decoders meanwhile, and afterwards the event
// log holds every event of every recorder, in the order each recorder sent them.
TEST_F(WallLoopback, AMainThreadHeldForTwoSecondsHoldsUpNoRecorderAndLosesNoEvent) {
  constexpr int Recorders = 4, Cameras = 4, Planes = Recorders * Cameras;
  LogViewController eventLog;
  eventLog.loadView(nullptr, nullptr);
  std::vector<std::unique_ptr<Recorder>> recorders;
  for (int r = 0; r < Recorders; ++r) {
    recorders.push_back(std::make_unique<Recorder>(Cameras, 10));
    auto site = recorders.back()->site(Cameras);
    site->setName(QStringLiteral("R%1").arg(r + 1));
    controller->connectToSite(site, r * Cameras);
  }
  ASSERT_TRUE(test::waitUntil([&] {
    for (int plane = 0; plane < Planes; ++plane)
      if (view.moved(plane) < 3) return false;
    return true;
  }));
  ASSERT_TRUE(test::waitUntil([&] { return eventLog.logItemArray().size() > 2u * Planes; }));

  std::array<int, Planes> during{};
  bool held = false;
  runOnMain([&] {
    std::array<int, Planes> before{};
    for (int plane = 0; plane < Planes; ++plane) before[plane] = view.moved(plane);
    // The main thread busy for 2 s, serving nothing.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (int plane = 0; plane < Planes; ++plane) during[plane] = view.moved(plane) - before[plane];
    held = true;
  });
  ASSERT_TRUE(test::waitUntil([&] { return held; }));
  // 50 pictures a camera in 2 s; a recorder held up by the main thread gets a few in.
  for (int plane = 0; plane < Planes; ++plane) EXPECT_GE(during[plane], 25) << "plane " << plane;

  for (auto& recorder : recorders) recorder->live.stopStreams();
  // Each site's rows, oldest first: the login's own (camera 1), then what was sent.
  auto camerasLogged = [&](const QString& site) {
    std::vector<int> cameras;
    const QString suffix = QStringLiteral(" (%1)").arg(site);
    const auto& rows = eventLog.logItemArray();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
      if (row->title().startsWith(QLatin1String("Motion ")) && row->title().endsWith(suffix))
        cameras.push_back(row->title().mid(7, row->title().size() - 7 - suffix.size()).toInt() - 1);
    return cameras;
  };
  for (int r = 0; r < Recorders; ++r) {
    const QString site = QStringLiteral("R%1").arg(r + 1);
    std::vector<int> sent;
    // Settled: the recorder sends no more, and everything it sent is in.
    ASSERT_TRUE(test::waitUntil([&] {
      // The recorder names its cameras in turn, one connection each here.
      sent.assign(1, 0);
      uint64_t total = 0;
      for (int camera = 0; camera < Cameras; ++camera) total += recorders[r]->live.motionEventsSent(camera);
      for (uint64_t k = 0; k < total; ++k) sent.push_back(static_cast<int>(k % Cameras));
      return camerasLogged(site).size() >= sent.size();
    })) << site.toStdString() << ": " << camerasLogged(site).size() << " of " << sent.size();
    EXPECT_GT(sent.size(), 40u) << site.toStdString();
    EXPECT_EQ(camerasLogged(site), sent) << site.toStdString();
  }
}

// An observer of camera information that opens a modal dialog (the failed save's alert
// did) freezes no recorder: inside its modal loop (the event loop a dialog's exec
// runs; this binary has no widgets) every recorder's pictures go on.
TEST_F(WallLoopback, AModalDialogInsideACameraInformationObserverFreezesNoRecorder) {
  Recorder first(4), second(4);
  controller->connectToSite(first.site(4), 0);
  controller->connectToSite(second.site(4), 4);
  ASSERT_TRUE(test::waitUntil([&] { return picturesOnPlanes({0, 1, 2, 3, 4, 5, 6, 7}, 3); }));
  std::optional<bool> kept;
  Observation modal(NotificationCenter::defaultCenter(), LiveCameraInfoUpdatedNotification, nullptr,
                    [&](const Notification&) {
                      if (kept) return;
                      std::map<int64_t, int> wanted;
                      for (int64_t plane = 0; plane < 8; ++plane) wanted[plane] = view.moved(plane) + 30;
                      QEventLoop modalLoop;
                      QElapsedTimer elapsed;
                      elapsed.start();
                      QTimer poll;
                      QObject::connect(&poll, &QTimer::timeout, &modalLoop, [&] {
                        bool all = true;
                        for (const auto& [plane, count] : wanted) all = all && view.moved(plane) >= count;
                        if (all || elapsed.elapsed() > 10000) {
                          kept = all;
                          modalLoop.quit();
                        }
                      });
                      poll.start(20);
                      modalLoop.exec();
                    });
  ASSERT_TRUE(first.emulator.send(MessageTypeCameraInfo, emulator::live::cameraTable(Recorder::withCameras(4).cameras)));
  ASSERT_TRUE(test::waitUntil([&] { return kept.has_value(); }));
  EXPECT_TRUE(*kept) << "pictures stopped while the dialog was open";
}

TEST_F(WallLoopback, PagesNotShownAreNotStreamed) {
  Recorder first(32);
  Recorder second(32);
  controller->connectToSite(first.site(32), 0);    // planes 0..31
  controller->connectToSite(second.site(32), 32);  // planes 32..63
  ASSERT_TRUE(first.emulator.waitForLogins(1));
  ASSERT_TRUE(second.emulator.waitForLogins(1));
  // Layout 3, page 0: planes 0..15, the first recorder's cameras 0..15 only.
  ASSERT_TRUE(test::waitUntil([&] { return first.live.videoFramesSent(15) >= 10; }));
  EXPECT_EQ(first.videoMasks().back(), 0x0000FFFFu);
  // The second recorder's mask may still be on its way on a loaded machine.
  ASSERT_TRUE(test::waitUntil([&] { return !second.videoMasks().empty(); }));
  EXPECT_EQ(second.videoMasks().back(), 0u);
  for (int camera = 16; camera < 32; ++camera) EXPECT_EQ(first.live.videoFramesSent(camera), 0u) << camera;
  for (int camera = 0; camera < 32; ++camera) EXPECT_EQ(second.live.videoFramesSent(camera), 0u) << camera;

  // Page 2 (planes 32..47): the second recorder's cameras 0..15, nothing of the first.
  view.setSelectedPlane(32);
  ASSERT_TRUE(test::waitUntil([&] { return first.videoMasks().back() == 0u && second.videoMasks().back() == 0xFFFFu; }));
  uint64_t before = first.live.videoFramesSent(0);
  ASSERT_TRUE(test::waitUntil([&] { return second.live.videoFramesSent(15) >= 10; }));
  // At most the round that was on its way when the mask arrived.
  EXPECT_LE(first.live.videoFramesSent(0), before + 1);
  for (int camera = 16; camera < 32; ++camera) EXPECT_EQ(second.live.videoFramesSent(camera), 0u) << camera;
}

TEST_F(WallLoopback, EachCamerasDecodingKeepsUpWithinOneFrameInSteadyState) {
#ifdef ZELVO_THREAD_SANITIZER
  GTEST_SKIP() << "decoding at ThreadSanitizer's pace says nothing about keeping up";
#endif
  test::LogCapture captured;
  Recorder recorder(4);
  start(timers, backlog);
  drop(recorder.site(4), 0);
  // Steady state: every plane has been showing pictures for a second.
  ASSERT_TRUE(test::waitUntil([&] { return picturesOnPlanes({0, 1, 2, 3}, 25); }));
  backlog.restart();
  ASSERT_TRUE(test::waitUntil([&] {
    for (int camera = 0; camera < 4; ++camera)
      if (backlog.arrivals(camera) < 50) return false;
    return true;
  }));
  // At each arrival at most one earlier frame of that camera waits or decodes.
  for (int camera = 0; camera < 4; ++camera) EXPECT_LE(backlog.largest(camera), 1u) << "camera " << camera;
  EXPECT_FALSE(captured.contains("Decoder queue full"));
}

TEST_F(WallLoopback, ADroppedConnectionPaintsThePlanesDisconnectedAndIsReconnected) {
  Recorder recorder(4);
  start(mainThreadTimerFactory());  // the reconnecter on real timers, a short period
  controller->setReconnectInterval(0.2);
  controller->setAutoReconnect(true);
  drop(recorder.site(4), 0);
  ASSERT_TRUE(test::waitUntil([&] { return picturesOnPlanes({0, 1, 2, 3}); }));
  log.clear();
  states.clear();
  EXPECT_EQ(recorder.live.dropConnections(), 1);
  ASSERT_TRUE(test::waitUntil([&] { return count("clear([0 1 2 3],gradient,-)") == 1; }));
  ASSERT_TRUE(recorder.emulator.waitForLogins(2));
  ASSERT_TRUE(test::waitUntil([&] { return count("picture(0,352x240") > 0 && states.back() == 9; }));
  // A picture that was on its way as the connection dropped may still be shown before
  // the drop is noticed: only that may come before the disconnection.
  const auto lost = std::find(states.begin(), states.end(), 4);
  EXPECT_TRUE(std::all_of(states.begin(), lost, [](int state) { return state == 9; })) << ::testing::PrintToString(states);
  EXPECT_EQ(std::vector<int>(lost, states.end()), (std::vector<int>{4, 2, 3, 5, 9}));
  EXPECT_EQ(recorder.videoMasks(1).back(), 0x0Fu);

  // Unbinding every plane ends the connection for good: the client leaves the wall
  // and the reconnecter, and nothing holds it any more.
  controller->unbindAllPlanes();
  ASSERT_TRUE(recorder.emulator.waitForClosed(1));
  ASSERT_TRUE(test::waitUntil([&] { return controller->observedClientCount() == 0; }));
  EXPECT_EQ(recorder.emulator.connectionCount(), 2);
}

// The reconnecter's timer fires once, as a tick of the real one would.
void tick(test::FakeTimers& timers) {
  ASSERT_EQ(timers.running_.size(), 1u);
  timers.running_.front()->fire();
}

TEST_F(WallLoopback, ALostConnectionIsRetriedAtTheFirstTickAfterItIsLost) {
  Recorder recorder(4);
  ASSERT_NO_FATAL_FAILURE(streamWithReconnection(recorder, 5));
  for (int cut = 1; cut <= 3; ++cut) {
    states.clear();
    EXPECT_EQ(recorder.live.dropConnections(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !states.empty() && states.back() == 4; }));
    tick(timers);
    ASSERT_TRUE(recorder.emulator.waitForLogins(cut + 1)) << "cut " << cut;
    ASSERT_TRUE(test::waitUntil([&] { return lastConnectionState() == 5; }));
    EXPECT_EQ(recorder.emulator.connectionCount(), cut + 1);
  }
}

// The emulator's own count, which the tests of cuts rely on: a connection it has begun
// to close is not counted again while its client has yet to answer the FIN.
TEST_F(WallLoopback, ADroppedConnectionIsDroppedOnce) {
  Recorder recorder(4);
  ASSERT_NO_FATAL_FAILURE(streamWithReconnection(recorder, 5));
  EXPECT_EQ(recorder.live.dropConnections(), 1);
  EXPECT_EQ(recorder.live.dropConnections(), 0);
  ASSERT_TRUE(test::waitUntil([&] { return !states.empty() && states.back() == 4; }));
  EXPECT_EQ(recorder.live.dropConnections(), 0);
}

// A refusal that the same user and password cannot change is not sent again by
// itself; the operator's connect, or an edit of the site, tries again.
struct RefusalCase {
  const char* name;
  uint8_t code;
  const char* text;
};

class WallLoginRefusal : public WallLoopback, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WallLoginRefusal, IsShownAndNotRetriedUntilTheOperatorActs) {
  Recorder recorder(4);
  emulator::RecorderConfig config = Recorder::inputs(4);
  config.loginCode = GetParam().code;
  recorder.emulator.setConfig(config);
  controller->setReconnectInterval(5);
  controller->setAutoReconnect(true);
  auto site = recorder.site(2);
  site->setSiteID(QUrl(QStringLiteral("x-coredata://store/Site/p1")));
  drop(site, 0);
  ASSERT_TRUE(recorder.emulator.waitForConnections(1));
  ASSERT_TRUE(test::waitUntil([&] { return !states.empty() && states.back() == 4; }));
  ASSERT_TRUE(test::waitUntil([&] { return count(std::string("paint(1,") + GetParam().text + ",type 0)") == 1; }));
  EXPECT_EQ(count(std::string("paint(0,") + GetParam().text + ",type 0)"), 1);
  EXPECT_EQ(controller->loginRefusalForSelectedPlane(), std::optional<std::string>(GetParam().text));
  EXPECT_FALSE(controller->autoReconnecter()->isRegistered(controller->networkClientForPlane(0)->networkClient()));
  for (int i = 0; i < 4; ++i) tick(timers);
  EXPECT_EQ(recorder.emulator.connectionCount(), 1);

  // The operator's reconnect asks again: the recorder counts a second login.
  controller->reconnectSelectedPlane();
  ASSERT_TRUE(recorder.emulator.waitForConnections(2));
  ASSERT_TRUE(test::waitUntil([&] { return count(std::string("paint(0,") + GetParam().text + ",type 0)") == 2; }));
  for (int i = 0; i < 4; ++i) tick(timers);
  EXPECT_EQ(recorder.emulator.connectionCount(), 2);

  // The site edited (the recorder now accepts it): the next tick logs in.
  recorder.emulator.setConfig(Recorder::inputs(4));
  auto edited = recorder.site(2);
  edited->setSiteID(site->siteID());
  edited->setUser(QStringLiteral("admin"));
  controller->siteChanged(test::siteEdit(*edited));
  tick(timers);
  ASSERT_TRUE(recorder.emulator.waitForLogins(1));
  ASSERT_TRUE(test::waitUntil([&] { return lastConnectionState() == 5; }));
  EXPECT_EQ(controller->loginRefusalForSelectedPlane(), std::nullopt);
  EXPECT_EQ(recorder.emulator.connectionCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Reasons, WallLoginRefusal,
                         ::testing::Values(RefusalCase{"UnknownUser", 3, "Unknown user."},
                                           RefusalCase{"InvalidPassword", 4, "Invalid password"},
                                           RefusalCase{"PermissionDenied", 5, "Permission denied."}),
                         [](const auto& info) { return std::string(info.param.name); });

// Real clients whose silence is measured on the test's clock.
class ClientsOnATestClock : public LiveClientFactory {
 public:
  std::shared_ptr<LiveClientPort> makeLiveClient() override {
    auto client = LiveClient::create();
    // The clients may outlive the factory on the network thread.
    client->setSilenceClock(
        [clock = clock_] { return SilenceWatch::TimePoint(std::chrono::milliseconds(clock->load())); });
    client->setSilenceCheckInterval(std::chrono::milliseconds(5));
    return std::make_shared<LiveClientAdapter>(client);
  }
  void set(int64_t ms) { *clock_ = ms; }

 private:
  std::shared_ptr<std::atomic<int64_t>> clock_ = std::make_shared<std::atomic<int64_t>>(0);
};

// A recorder that hangs after two keep-alives is cut; the wall keeps the
// time-out's words for the strip, retries it, and lets the words go once the
// retry begins.
TEST_F(WallLoopback, AHungRecorderIsCutAndItsTimeOutKeptForTheStripUntilTheRetry) {
  ClientsOnATestClock clients;
  start(timers, sharedWallDecoders(), clients);
  Recorder recorder(4);
  streamWithReconnection(recorder, 5);
  // Its pictures stop first: one still on its way when the clock moves on would be
  // handled as news from the recorder. The keep-alives come after the last of them.
  recorder.live.stopStreams();
  for (int64_t at : {3'000, 6'000}) {
    clients.set(at);
    ASSERT_TRUE(recorder.emulator.send(MessageTypeAlive, {}));
    ASSERT_TRUE(recorder.emulator.waitForPacket(MessageTypeAlive));
  }
  recorder.emulator.lastSession()->hang();
  EXPECT_EQ(controller->disconnectionForSelectedPlane(), std::nullopt);
  clients.set(22'500);
  ASSERT_TRUE(test::waitUntil([&] { return states.back() == 4; }));
  EXPECT_EQ(controller->disconnectionForSelectedPlane(),
            std::optional<std::string>("Timed out: nothing received from the recorder for 16 s"));
  EXPECT_EQ(controller->loginRefusalForSelectedPlane(), std::nullopt);
  EXPECT_TRUE(controller->autoReconnecter()->isRegistered(controller->networkClientForPlane(0)->networkClient()));
  tick(timers);
  ASSERT_TRUE(recorder.emulator.waitForLogins(2));
  ASSERT_TRUE(test::waitUntil([&] { return lastConnectionState() == 5; }));
  EXPECT_EQ(controller->disconnectionForSelectedPlane(), std::nullopt);
}

// Other endings of the handshake go on being retried.
TEST_F(WallLoopback, AFailedLoginOfAnotherKindIsRetriedAtTheNextTick) {
  Recorder recorder(4);
  emulator::RecorderConfig config = Recorder::inputs(4);
  config.loginCode = 2;
  recorder.emulator.setConfig(config);
  controller->setAutoReconnect(true);
  drop(recorder.site(1), 0);
  ASSERT_TRUE(recorder.emulator.waitForConnections(1));
  ASSERT_TRUE(test::waitUntil([&] { return !states.empty() && states.back() == 4; }));
  EXPECT_EQ(controller->loginRefusalForSelectedPlane(), std::nullopt);
  tick(timers);
  ASSERT_TRUE(recorder.emulator.waitForConnections(2));
}

TEST_F(WallLoopback, AControllerGoingAwayWhileVideoFlowsDoesNotHang) {
  Recorder recorder(4);
  drop(recorder.site(4), 0);
  ASSERT_TRUE(test::waitUntil([&] { return picturesOnPlanes({0, 1, 2, 3}, 5); }));
  // Decoding queues are in or near their hops to this thread, which is not serving
  // events while the controller goes.
  observations.clear();
  controller.reset();
  int pictures = count("picture(");
  recorder.live.dropConnections();
  ASSERT_TRUE(recorder.emulator.waitForClosed(0));
  QCoreApplication::processEvents();
  EXPECT_EQ(count("picture("), pictures);
}

// Bytes the process has taken from the heap and not given back, in every arena.
size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// Seconds of sound in the frames handed to the player (FakeAudio's "audio.play(n)" lines
// of 3511 frames: an 8-byte header, then two 8000 Hz samples a byte) in log[from, to).
double soundPlayed(const EventLog& lines, size_t from, size_t to) {
  double seconds = 0;
  for (size_t i = from; i < to && i < lines.size(); ++i)
    if (lines[i].rfind("audio.play(", 0) == 0)
      seconds += AudioDecoder::duration(std::stoul(lines[i].substr(11)), AudioDecoder::tag("3511"));
  return seconds;
}

// The main thread held for 5 s (a slow sync of the store, a blocking call) while the
// selected camera's sound flows: the sound waiting for it stays within half a second
// and takes no more memory as the hold goes on, and once the thread is free the player
// gets that half second and then the sound as it comes, not the 5 s backlog.
TEST_F(WallLoopback, SoundDoesNotPileUpBehindAMainThreadHeldForFiveSeconds) {
  Recorder recorder(1);
  drop(recorder.site(1), 0);  // plane 0 selected: camera 0's sound
  ASSERT_TRUE(test::waitUntil([&] { return count("audio.play") >= 10; }));
  test::LogCapture logs;
  struct Hold {
    size_t released = 0;  // the log's length when the thread was free again
    std::ptrdiff_t heapGrowth = 0;
    uint64_t soundSent = 0;
  };
  std::optional<Hold> hold;
  std::optional<size_t> caughtUp;
  runOnMain([&] {
    const size_t heapBefore = heapInUse();
    const uint64_t sentBefore = recorder.live.audioFramesSent(0);
    // Busy for 5 s, serving nothing.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    hold = Hold{log.size(), static_cast<std::ptrdiff_t>(heapInUse()) - static_cast<std::ptrdiff_t>(heapBefore),
                recorder.live.audioFramesSent(0) - sentBefore};
    // Runs after everything handed to this thread while it was held.
    runOnMain([&] { caughtUp = log.size(); });
  });
  ASSERT_TRUE(test::waitUntil([&] { return caughtUp.has_value(); }));
  std::printf("held 5 s: %llu sound frames sent, heap grew by %lld bytes, %.2f s of sound played on release\n",
              static_cast<unsigned long long>(hold->soundSent), static_cast<long long>(hold->heapGrowth),
              soundPlayed(log, hold->released, *caughtUp));
  // Seconds of 40 ms frames were sent meanwhile (125 on a quiet machine; a loaded one
  // may move the recorder's beat).
  EXPECT_GE(hold->soundSent, 50u);
  // 125 frames would have held their 32 KiB receive blocks: 4 MiB.
  EXPECT_LT(hold->heapGrowth, 1 << 20);
  EXPECT_LE(soundPlayed(log, hold->released, *caughtUp), SoundHandOver::MaxWaitingSeconds + 1e-9);
  EXPECT_TRUE(logs.contains("Sound waited too long for the main thread"));
  // And the sound goes on as it comes.
  const int played = count("audio.play");
  ASSERT_TRUE(test::waitUntil([&] { return count("audio.play") >= played + 10; }));
}

// The interval at 5 s and the recorder cut again and again, the reconnection preference
// announced again unchanged a little after each cut (the main window hands it over on
// every announcement; the preferences' interval field makes one each time it loses the
// focus): the recorder counts one login per cut, each at the first tick after the cut.
TEST_F(WallLoopback, ACutIsRetriedAtTheFirstTickAlsoWhenThePreferenceIsAnnouncedAgain) {
  Recorder recorder(4);
  test::FakeTimerFactory clock;
  start(clock);
  ASSERT_NO_FATAL_FAILURE(streamWithReconnection(recorder, 5));
  for (int cut = 1; cut <= 3; ++cut) {
    SCOPED_TRACE(cut);
    clock.advance(1);  // the cut comes 1 s after a tick
    states.clear();
    EXPECT_EQ(recorder.live.dropConnections(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !states.empty() && states.back() == 4; }));
    clock.advance(2);
    controller->setReconnectInterval(5);
    controller->setAutoReconnect(true);
    EXPECT_EQ(recorder.emulator.loginCount(), cut) << "no retry before the tick";
    clock.advance(2);  // the first tick after the cut
    ASSERT_TRUE(recorder.emulator.waitForLogins(cut + 1));
    ASSERT_TRUE(test::waitUntil([&] { return lastConnectionState() == 5; }));
  }
  EXPECT_EQ(recorder.emulator.connectionCount(), 4);
  EXPECT_EQ(clock.scheduledCount(), 1) << "one timer all along";
}

}  // namespace
}  // namespace zelvo
