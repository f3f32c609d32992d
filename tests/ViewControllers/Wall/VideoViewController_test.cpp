// The wall's controller against recording fakes: connections and bindings, what
// each table notice and client notice does and in which order, the state codes.
#include "ViewControllers/Wall/VideoViewController.h"

#include <gtest/gtest.h>

#include <QAbstractSocket>

#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "FakeTimerFactory.h"
#include "WallControllerFixture.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

using test::EventLog;
using test::FakeClient;
using test::FakeState;

// A second controller with its own view and sound output, both logging into one fresh log, so that
// log holds only what awake itself does: it initializes the sound and nothing else reaches the
// view, and the mapping table comes out with 64 entries.
TEST_F(WallControllerTest, AwakeStartsTheSound) {
  EventLog awakeLog;
  test::FakeView otherView(awakeLog);
  test::FakeAudio otherAudio(awakeLog);
  VideoViewController other(otherView, {&factory, &decoders, &otherAudio, &timers});
  other.awake();
  EXPECT_EQ(awakeLog, (EventLog{"audio.initialize"}));
  EXPECT_EQ(other.cameraMappingTable().size(), 64u);
}

// Each case gives the stored values and what awake should make of them. An invalid QVariant means
// the key is not stored at all. The last three fields are expected results: whether the
// reconnecter runs, its period, and whether the aspect is kept.
struct PreferenceCase {
  const char* name;
  QVariant flag, interval, aspect;
  bool running;
  double timerInterval;  // of the running timer
  bool keepAspect;
};

class Preferences : public WallControllerTest, public ::testing::WithParamInterface<PreferenceCase> {};

TEST_P(Preferences, AreReadAtAwake) {
  const PreferenceCase& c = GetParam();
  EventLog awakeLog;
  test::FakeView otherView(awakeLog);
  test::FakeWallPreferences prefs;
  // Only valid values are written, so the "NothingStored" case reaches awake with an empty store.
  if (c.flag.isValid()) prefs.values[PreferenceAutoReconnectFlagKey] = c.flag;
  if (c.interval.isValid()) prefs.values[PreferenceAutoReconnectIntervalKey] = c.interval;
  if (c.aspect.isValid()) prefs.values[PreferenceAspectRatioKey] = c.aspect;
  test::FakeTimers otherTimers;
  VideoViewController other(otherView, {&factory, &decoders, &audio, &otherTimers});
  other.setPreferences(&prefs);
  other.awake();
  // The flag and the reconnecter's running state must agree. The period is checked even when the
  // reconnecter is off, because the stored interval is kept for a later switch-on.
  EXPECT_EQ(other.autoReconnect(), c.running);
  EXPECT_EQ(other.autoReconnecter()->isRunning(), c.running);
  EXPECT_EQ(other.autoReconnecter()->interval(), c.timerInterval);
  if (c.running) {
    // A running reconnecter is one timer in the fake factory with that same period; an off one has
    // none to look at.
    ASSERT_EQ(otherTimers.running_.size(), 1u);
    EXPECT_EQ(otherTimers.running_[0]->interval(), c.timerInterval);
  }
  EXPECT_EQ(other.keepAspectRatio(), c.keepAspect);
  // The view reads the aspect itself when its GL context is ready.
  EXPECT_EQ(std::count(awakeLog.begin(), awakeLog.end(), "aspect(on)"), 0);
}

// Only 1 counts as on for the flag and the aspect: 2 reads as off ("OnlyOneIsOn"). A missing or
// zero interval keeps the 5 s default instead of making a timer that fires without pause.
INSTANTIATE_TEST_SUITE_P(
    VideoViewController, Preferences,
    ::testing::Values(PreferenceCase{"OnEverySevenSeconds", 1, 7.0, 1, true, 7.0, true},
                      PreferenceCase{"Off", 0, 20.0, 0, false, 20.0, false},
                      PreferenceCase{"OnlyOneIsOn", 2, 10.0, 2, false, 10.0, false},
                      // A missing interval would make a timer without pause: the default stays.
                      PreferenceCase{"MissingInterval", 1, QVariant(), QVariant(), true, 5.0, false},
                      PreferenceCase{"ZeroInterval", 1, 0.0, 0, true, 5.0, false},
                      PreferenceCase{"NothingStored", QVariant(), QVariant(), QVariant(), false, 5.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The interval is set first, so the timer that switching on makes already runs every 12.5 s.
TEST_F(WallControllerTest, PreferenceSettersReachTheReconnecterAndTheView) {
  controller->setReconnectInterval(12.5);
  controller->setAutoReconnect(true);
  ASSERT_EQ(timers.running_.size(), 1u);
  EXPECT_EQ(timers.running_[0]->interval(), 12.5);
  // A negative period is refused and 12.5 stays in place. Switching off leaves no running timer.
  controller->setReconnectInterval(-1);
  EXPECT_EQ(controller->reconnectInterval(), 12.5);
  controller->setAutoReconnect(false);
  EXPECT_TRUE(timers.running_.empty());
  // Unlike awake, the setter hands the aspect straight to the view.
  controller->setKeepAspectRatio(true);
  EXPECT_EQ(take(), (EventLog{"aspect(on)"}));
  EXPECT_TRUE(controller->keepAspectRatio());
}

// The reconnection preference announced again unchanged (the main window hands the
// flag and the period over on every announcement) leaves the running timer alone, so a
// connection lost just before is still retried at the first tick after the loss.
TEST_F(WallControllerTest, ThePreferenceAnnouncedAgainKeepsTheTickThatRetriesALostConnection) {
  // The hand-driven clock lets the test place the loss and the tick exactly. Timeline: the timer
  // starts at 0 with a 5 s period, the loss comes at 1 s, the same values are announced again at 3
  // s, and the first tick after the loss is due at 5 s.
  test::FakeTimerFactory clock;
  EventLog otherLog;
  test::FakeView otherView(otherLog);
  test::FakeAudio otherAudio(otherLog);
  VideoViewController wall(otherView, {&factory, &decoders, &otherAudio, &clock});
  wall.awake();
  wall.setReconnectInterval(5);
  wall.setAutoReconnect(true);
  ASSERT_EQ(clock.runningCount(), 1);
  auto s = site();
  s->setCameraCount(2);
  wall.connectToSite(s, 0);
  // The client logs in before the drop so that the drop is a lost connection the reconnecter takes
  // up.
  A()->logIn(4, 4);
  clock.advance(1);
  A()->drop();  // lost at 1 s
  ASSERT_TRUE(wall.autoReconnecter()->isRegistered(A()->networkClient()));
  clock.advance(2);
  // At 3 s the same values are announced again, as the main window passes them on.
  wall.setReconnectInterval(5);
  wall.setAutoReconnect(true);
  // scheduledCount counts every timer made so far. Still 1 means the re-announcement reused the
  // running timer and did not make a new one.
  EXPECT_EQ(clock.scheduledCount(), 1) << "the running timer was replaced";
  clock.advance(2);
  // The reconnecter's tick at 5 s, the first after the loss, came (a fresh timer made at
  // 3 s would first fire at 8 s).
  int fired = 0;
  // The fires of every timer ever scheduled are summed, so a replacing timer would show up here
  // too. Exactly one fire means the 5 s tick came.
  for (int id = 0; id < clock.scheduledCount(); ++id) fired += clock.timer(id).fired;
  EXPECT_EQ(fired, 1) << "no tick between the loss and 5 s";
  // A changed period still takes effect at once; off and on again starts afresh.
  wall.setReconnectInterval(8);
  EXPECT_EQ(clock.runningInterval(), std::optional<double>(8));
  wall.setAutoReconnect(false);
  EXPECT_EQ(clock.runningCount(), 0);
  wall.setAutoReconnect(true);
  EXPECT_EQ(clock.runningCount(), 1);
}

// ---- Dropping sites and cameras

struct BindCase {
  // plane is where the site lands; cameraCount and index are the site's record, and nullopt means
  // the field is unset. bound is the expected plane-to-camera binding after the drop.
  const char* name;
  int64_t plane;
  std::optional<qint64> cameraCount;
  std::optional<qint64> index;
  std::vector<std::pair<int64_t, int64_t>> bound;  // plane, camera
};

class SiteDrop : public WallControllerTest, public ::testing::WithParamInterface<BindCase> {};

TEST_P(SiteDrop, BindsConsecutivePlanesBelow64) {
  const BindCase& c = GetParam();
  test::LogCapture logs;
  auto s = site();
  s->setName(QStringLiteral("Depot"));
  s->setCameraCount(c.cameraCount);
  s->setIndex(c.index);
  drop(s, c.plane);
  // Every one of the 64 planes is scanned, and a negative camera marks an unbound plane, so the
  // list also catches bindings that should not be there.
  std::vector<std::pair<int64_t, int64_t>> bound;
  for (int64_t plane = 0; plane < 64; ++plane)
    if (controller->cameraForPlane(plane) >= 0) bound.emplace_back(plane, controller->cameraForPlane(plane));
  EXPECT_EQ(bound, c.bound);
  if (c.bound.empty()) {
    // A drop that shows nothing asks nothing and connects nothing, and says why.
    EXPECT_EQ(count("login?"), 0);
    EXPECT_EQ(factory.madeCount(), 0u);
    EXPECT_EQ(controller->observedClientCount(), 0u);
    // The log line names both the site and the plane it was dropped on.
    EXPECT_TRUE(logs.contains("Site \"Depot\" dropped on plane " + std::to_string(c.plane) + " has no camera count"));
  } else {
    EXPECT_EQ(count("login?"), 1);
    ASSERT_EQ(factory.madeCount(), 1u);
    EXPECT_EQ(count("A.connect(127.0.0.1:5000,admin,secret)"), 1);
  }
  // The drop plane becomes the selected one even when nothing gets bound.
  EXPECT_EQ(view.selectedPlane(), c.plane);
}

// A site whose recorder once reported no camera (count 0) is connected again to learn the
// count, and its cameras are bound from the drop plane once it has logged in; one that
// cannot be reached, or still has none, leaves nothing behind. A site without any count
// still connects nothing (the table above).
TEST_F(WallControllerTest, ASiteWhoseCountIsZeroConnectsToLearnItAndBindsOnceLoggedIn) {
  auto s = site();
  s->setName(QStringLiteral("Depot"));
  s->setCameraCount(0);
  // A count of 0 still asks the login question and connects, but binds nothing yet: the number of
  // planes is only known after the recorder answers.
  drop(s, 5);
  EXPECT_EQ(count("login?"), 1);
  ASSERT_EQ(factory.madeCount(), 1u);
  EXPECT_EQ(count("A.connect(127.0.0.1:5000,admin,secret)"), 1);
  EXPECT_EQ(controller->cameraForPlane(5), -1) << "nothing to bind before the count is known";
  EXPECT_EQ(view.selectedPlane(), 5);
  // After a login with three cameras, planes 5, 6 and 7 get cameras 0, 1 and 2, the store's record
  // is updated, and plane 8 stays free. state(0) is posted because plane 5, the selected plane,
  // has just been bound.
  A()->logIn(3, 3);
  EXPECT_EQ(count("updateSite(3,"), 1) << "the store learns the count";
  for (int64_t plane = 5; plane < 8; ++plane) EXPECT_EQ(controller->cameraForPlane(plane), plane - 5);
  EXPECT_EQ(controller->cameraForPlane(8), -1);
  EXPECT_EQ(count("state(0)"), 1) << "the selected plane bound";

  // Unreachable: the client goes when its attempt ends.
  auto unreachable = site(QStringLiteral("10.0.0.9"));
  unreachable->setCameraCount(0);
  drop(unreachable, 20);
  ASSERT_EQ(factory.madeCount(), 2u);
  EXPECT_EQ(controller->observedClientCount(), 2u);
  // B drops before any login, and the controller stops observing it; only A is left.
  B()->drop();
  EXPECT_EQ(controller->observedClientCount(), 1u);

  // Still no camera: disconnected, nothing bound.
  auto empty = site(QStringLiteral("10.0.0.10"));
  empty->setCameraCount(0);
  drop(empty, 30);
  auto third = factory.client(2);
  take();
  // A login with no camera at all disconnects the client and binds nothing on plane 30. Its later
  // disconnection notice releases it, so only A is still observed.
  third->logIn(0, 0);
  EXPECT_EQ(count("C.disconnect"), 1);
  EXPECT_EQ(controller->cameraForPlane(30), -1);
  third->drop();
  EXPECT_EQ(controller->observedClientCount(), 1u);
}

// run(first, n) is n planes in a row from first, with plane first + k showing camera k.
std::vector<std::pair<int64_t, int64_t>> run(int64_t firstPlane, int64_t cameras) {
  std::vector<std::pair<int64_t, int64_t>> planes;
  for (int64_t k = 0; k < cameras; ++k) planes.emplace_back(firstPlane + k, k);
  return planes;
}

INSTANTIATE_TEST_SUITE_P(VideoViewController, SiteDrop,
                         ::testing::Values(BindCase{"SixteenCamerasOnPlane60", 60, 16, 0, run(60, 4)},
                                           BindCase{"CameraNode5OnPlane2", 2, 16, 5, {{2, 4}}},
                                           BindCase{"FortyCamerasOnPlane0", 0, 40, 0, run(0, 40)},
                                           BindCase{"FourCamerasWithoutIndex", 10, 4, std::nullopt, run(10, 4)},
                                           BindCase{"NoCameraCount", 7, std::nullopt, 0, {}},
                                           BindCase{"NoCameraCountNorIndex", 3, std::nullopt, std::nullopt, {}},
                                           BindCase{"ANegativeCameraCount", 5, -4, 0, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ReuseCase {
  const char* name;
  // second edits the second drop's copy of the record. clients is the number of connections
  // expected after both drops: 1 means the second drop reused the first client.
  std::function<void(SiteInfo&)> second;  // changes to the second drop's record
  size_t clients;
};

class Reuse : public WallControllerTest, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(Reuse, OfTheClientOnTheWall) {
  auto first = site();
  first->setCameraCount(1);
  drop(first, 0);
  auto second = site();
  second->setCameraCount(1);
  GetParam().second(*second);
  drop(second, 1);
  EXPECT_EQ(factory.madeCount(), GetParam().clients);
  EXPECT_EQ(controller->boundNetworkClientCount(), static_cast<int64_t>(GetParam().clients));
}

// The address is compared as text, so "localhost" gets its own client next to 127.0.0.1. A
// different port, user or password also gets one, unless the site is auto-detected, in which case
// a different password still reuses the client.
INSTANTIATE_TEST_SUITE_P(
    VideoViewController, Reuse,
    ::testing::Values(ReuseCase{"SameAddressPortUserAndPassword", [](SiteInfo&) {}, 1},
                      ReuseCase{"AnotherPassword", [](SiteInfo& s) { s.setPassword(QString("other")); }, 2},
                      ReuseCase{"AnotherUser", [](SiteInfo& s) { s.setUser(QString("guest")); }, 2},
                      ReuseCase{"AnotherPasswordFoundByDiscovery",
                                [](SiteInfo& s) {
                                  s.setPassword(QString("other"));
                                  s.setAutoDetect(true);
                                },
                                1},
                      ReuseCase{"AnotherPort", [](SiteInfo& s) { s.setPort(5001); }, 2},
                      ReuseCase{"AnotherSpellingOfTheAddress", [](SiteInfo& s) { s.setAddress(QString("localhost")); },
                                2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallControllerTest, AnAbsentUserOrPasswordIsTheEmptyText) {
  auto first = site();
  first->setCameraCount(1);
  // The first drop has no user and an empty password; the second has the reverse. Both count as
  // empty text, so the second drop reuses A.
  first->setUser(std::nullopt);
  first->setPassword(QString(""));
  drop(first, 0);
  // A is put into Connecting so the second drop does not connect it a second time, and the single
  // connect in the log is the first one, with both fields empty.
  A()->setState(FakeState::Connecting);
  auto second = site();
  second->setCameraCount(1);
  second->setUser(QString(""));
  second->setPassword(std::nullopt);
  drop(second, 1);
  EXPECT_EQ(factory.madeCount(), 1u);
  EXPECT_EQ(count("A.connect(127.0.0.1:5000,,)"), 1);
}

TEST_F(WallControllerTest, AttachmentsAreKeptOncePerSiteIdentifierButEmptyIdentifiersNeverMatch) {
  auto withID = [&](std::optional<QUrl> id) {
    auto s = site();
    s->setCameraCount(1);
    s->setSiteID(std::move(id));
    return s;
  };
  // Two drops with the same identifier attach that site to the client once.
  controller->connectToSite(withID(QUrl("x-zelvo://site/1")), 0);
  controller->connectToSite(withID(QUrl("x-zelvo://site/1")), 1);
  EXPECT_EQ(controller->allSiteInfosForPlane(0).size(), 1u);
  // A missing identifier and an empty URL each attach again, because empty identifiers never
  // match: 1 + 2 = 3 attachments. siteInfoForPlane gives the last one attached.
  controller->connectToSite(withID(std::nullopt), 2);
  controller->connectToSite(withID(QUrl()), 3);
  EXPECT_EQ(controller->allSiteInfosForPlane(0).size(), 3u);
  EXPECT_EQ(controller->siteInfoForPlane(0), controller->allSiteInfosForPlane(0).back());
}

// A stored site is served only by a connection attached to it: another stored site with
// the same values today gets its own, which follows that site's edits alone.
TEST_F(WallControllerTest, AStoredSitesConnectionIsFoundByItsIdentity) {
  auto shop = site();
  shop->setCameraCount(1);
  shop->setSiteID(QUrl("x-zelvo://site/1"));
  controller->connectToSite(shop, 0);
  auto depot = site();
  depot->setCameraCount(1);
  depot->setSiteID(QUrl("x-zelvo://site/2"));
  controller->connectToSite(depot, 1);
  ASSERT_EQ(factory.madeCount(), 2u);
  // Same values but different identifiers give two clients, A and B.
  EXPECT_NE(controller->networkClientForPlane(0), controller->networkClientForPlane(1));
  auto again = site();
  again->setCameraCount(1);
  again->setSiteID(QUrl("x-zelvo://site/1"));
  // A third drop with identifier 1 gets A back, so planes 0 and 2 share one client.
  controller->connectToSite(again, 2);
  EXPECT_EQ(factory.madeCount(), 2u);
  EXPECT_EQ(controller->networkClientForPlane(2), controller->networkClientForPlane(0));

  // The first one's port edited while it is up: its planes go to a new connection with
  // the new port; the other site keeps its own.
  A()->logIn(4, 4);
  take();
  // The edit changes only the port, and it comes from an undo, for site 1 while A is logged in.
  AddressBook::SiteChange change;
  change.siteID = QUrl("x-zelvo://site/1");
  change.fields = AddressBook::SiteChange::Port;
  change.origin = AddressBook::SiteChange::Origin::Undo;
  auto stored = site();
  stored->setSiteID(change.siteID);
  stored->setPort(5001);
  stored->setCameraCount(4);
  change.site = stored;
  controller->siteChanged(change);
  // Planes 0 and 2 move together to the third client, C, on port 5001, and A is disconnected.
  // Plane 1's client B is untouched.
  ASSERT_EQ(factory.madeCount(), 3u);
  EXPECT_EQ(controller->networkClientForPlane(0), controller->networkClientForPlane(2));
  EXPECT_EQ(controller->networkClientForPlane(0).get(), factory.client(2).get());
  EXPECT_EQ(controller->networkClientForPlane(1).get(), B().get());
  EXPECT_EQ(count("A.disconnect"), 1);
  EXPECT_EQ(count("C.connect(127.0.0.1:5001,admin,secret)"), 1);
  EXPECT_EQ(count("B.disconnect"), 0);
}

TEST_F(WallControllerTest, ASiteDroppedOnItsConnectedClientUpdatesTheRecordFirstAndDoesNotConnect) {
  auto first = site();
  first->setCameraCount(2);
  controller->connectToSite(first, 0);
  // The recorder reports 8 inputs, more than the record's count of 2.
  A()->logIn(8, 8);
  take();
  auto again = site();
  again->setCameraCount(2);
  controller->connectToSite(again, 4);
  EventLog log = take();
  ASSERT_GE(log.size(), 3u);
  // Order of steps: the login question; then the record is rewritten with the recorder's counts
  // (cameras, alarms, sensors, sound all change); then the bindings start at plane 4. A connected
  // client is not connected again.
  EXPECT_EQ(log[0], "login?");
  // The recorder's eight inputs became the record's count before anything was bound.
  EXPECT_EQ(log[1], "updateSite(8,8)");
  EXPECT_EQ(again->cameraCount(), 8);
  EXPECT_EQ(again->alarmCount(), 4);
  EXPECT_EQ(again->sensorCount(), 16);
  EXPECT_EQ(again->audioCount(), 4);
  EXPECT_EQ(log[2], "clear(4,-,-)");
  EXPECT_EQ(count("A.connect", log), 0);
  // With 8 cameras from plane 4, cameras 0 to 7 fill planes 4 to 11, so plane 11 shows camera 7.
  EXPECT_EQ(controller->cameraForPlane(11), 7);
}

TEST_F(WallControllerTest, ARecorderWithoutSystemInformationLeavesTheCountsWithALogLine) {
  auto first = site();
  first->setCameraCount(2);
  controller->connectToSite(first, 0);
  // The peer information has 8 inputs but, unlike logIn's, no system information part. The second
  // drop then keeps the record's count of 3 and logs why.
  A()->setPeerInfo(test::syncInfoWithVideoInputs(8, false));
  A()->setState(FakeState::Connected);
  test::LogCapture logs;
  auto again = site();
  again->setCameraCount(3);
  controller->connectToSite(again, 4);
  EXPECT_EQ(again->cameraCount(), 3);
  EXPECT_TRUE(logs.contains("no system information"));
}

TEST_F(WallControllerTest, ALoginRefusedConnectsNothing) {
  // The operator answers no to the login question, so nothing after the question happens.
  mainWindow.setAnswer(false);
  drop(site(), 0);
  EXPECT_EQ(take(), (EventLog{"login?"}));
  EXPECT_EQ(factory.madeCount(), 0u);
}

TEST_F(WallControllerTest, AConnectingClientIsLeftAlone) {
  controller->connectToSite(site(), 0);
  // A stays in Connecting, and a second drop of the same site reuses A without calling connect
  // again.
  A()->setState(FakeState::Connecting);
  auto again = site();
  controller->connectToSite(again, 8);
  EXPECT_EQ(A()->connects(), 1);
}

TEST_F(WallControllerTest, AnUndecodableDropIsOnlyALogLine) {
  test::LogCapture logs;
  // Bytes that do not decode as an archive: nothing reaches the view, and the selection stays on
  // plane 0.
  emit view.viewSignals().connectionTargetDropped(3, QByteArray("not an archive"));
  EXPECT_TRUE(take().empty());
  EXPECT_TRUE(logs.contains("could not be read"));
  EXPECT_EQ(view.selectedPlane(), 0);
}

// ---- What a bound plane shows

TEST_F(WallControllerTest, ThePlanesOfADisconnectedClientShowTheDisconnectedGradientUntilLogin) {
  auto s = site();
  s->setCameraCount(2);
  controller->connectToSite(s, 0);
  EventLog log = take();
  // Per plane: a gradient clear, then the binding. The selected plane 0 also stops the sound and
  // posts state(0). The connect comes only after both planes are bound.
  EXPECT_EQ(log, (EventLog{"login?", "make(A)", "clear(0,gradient,-)", "bound(0)", "audio.stop", "state(0)",
                           "clear(1,gradient,-)", "bound(1)", "A.connect(127.0.0.1:5000,admin,secret)"}));
  A()->setState(FakeState::Connecting);
  A()->post(NetworkWillConnectNotification);
  A()->setPeerInfo(test::syncInfoWithVideoInputs(4));
  A()->setState(FakeState::Connected);
  A()->post(NetworkLoginSucceedNotification);
  // At login: state 2 on the will-connect notice, then decoders for the 4 inputs, video mask 0x3
  // for cameras 0 and 1, audio mask 0x1 for the selected plane's camera 0, then the planes cleared
  // and state 3.
  EXPECT_EQ(take(), (EventLog{"state(2)", "decoders(A,4)", "reset(A)", "A.video(0x3)", "A.audio(0x1)",
                              "clear([0 1],-,-)", "state(3)"}));
}

TEST_F(WallControllerTest, BindingTheSelectedPlaneOfAConnectedClient) {
  auto s = site();
  s->setCameraCount(1);
  controller->connectToSite(s, 5);
  A()->logIn(4, 4);
  // Selects plane 0 without the view's notice, so only the drop below gets logged.
  view.selectQuietly(0);
  take();
  auto camera = site();
  camera->setIndex(3);
  controller->connectToSite(camera, 0);
  // Index 3 puts camera 2 on plane 0. The video mask becomes 0x5: camera 0 (bit 0, plane 5) plus
  // camera 2 (bit 2). The audio mask 0x4 follows the selected plane's camera 2. The record is
  // updated first because A is connected.
  EXPECT_EQ(take(), (EventLog{"login?", "updateSite(4,4)", "clear(0,-,-)", "reset(A)", "A.video(0x5)", "paint(0,Camera 2)",
                              "bound(0)", "A.audio(0x4)", "audio.stop", "state(0)"}));
}

TEST_F(WallControllerTest, UnbindingTheSelectedPlaneOfAConnectedClient) {
  auto s = site();
  s->setCameraCount(2);
  controller->connectToSite(s, 0);
  A()->logIn(4, 4);
  take();
  controller->closeSelectedPlane();
  // Closing plane 0 leaves camera 1: video mask 0x2. The selected plane is empty now, so the sound
  // stops and the audio mask drops to 0 before state(1).
  EXPECT_EQ(take(), (EventLog{"clear(0,-,title)", "resetColour(0)", "reset(A)", "A.video(0x2)", "unbound(0)",
                              "audio.stop", "A.audio(0x0)", "state(1)"}));
}

TEST_F(WallControllerTest, UnbindingTheSelectedPlaneOfADisconnectedClientStillStopsTheSound) {
  auto s = site();
  s->setCameraCount(1);
  controller->connectToSite(s, 0);
  take();
  emit view.viewSignals().deleteRequested();
  // A disconnected client gets no mask messages. Its only plane went, so it is disconnected last.
  EXPECT_EQ(take(), (EventLog{"clear(0,-,title)", "resetColour(0)", "unbound(0)", "audio.stop", "state(1)",
                              "A.disconnect"}));
}

TEST_F(WallControllerTest, UnbindingAPlaneThatIsNotSelectedPostsNoState) {
  auto s = site();
  s->setCameraCount(2);
  controller->connectToSite(s, 0);
  take();
  // Plane 40 is selected, away from the plane being replaced.
  view.selectQuietly(40);
  controller->connectToSite(site(), 1);  // replaces plane 1 with the same client's camera 0
  EXPECT_EQ(count("state("), 0);
}

TEST_F(WallControllerTest, DraggingAPlaneMovesItsCameraAndColoursAndDropsTheClientItReplaced) {
  auto a = site();
  a->setCameraCount(3);
  // Cameras 0, 1 and 2 land on planes 1, 2 and 3.
  controller->connectToSite(a, 1);  // plane 3 shows camera 2 of A
  auto b = site("10.0.0.2");
  b->setCameraCount(1);
  controller->connectToSite(b, 9);  // camera 0 of B, B's only plane
  // The colour settings of plane 3 must travel with its camera.
  view.configuration(3) = CameraConfiguration{0.25f, 0.5f, -0.25f, 0.1f};
  take();
  emit view.viewSignals().planeDragged(3, 9);
  EventLog log = take();
  // B loses its only plane to the drag and is disconnected. A keeps planes 1 and 2, and now has
  // plane 9 too.
  EXPECT_EQ(count("B.disconnect", log), 1);
  EXPECT_EQ(count("A.disconnect", log), 0);
  EXPECT_EQ(controller->networkClientForPlane(9), controller->networkClientForPlane(1));
  EXPECT_EQ(controller->cameraForPlane(9), 2);
  EXPECT_EQ(controller->networkClientForPlane(3), nullptr);
  EXPECT_EQ(view.selectedPlane(), 9);
  EXPECT_EQ(view.configuration(9), (CameraConfiguration{0.25f, 0.5f, -0.25f, 0.1f}));
  EXPECT_EQ(view.configuration(3), CameraConfiguration{});
  // The drag selects plane 9, leaves plane 3 empty with default settings, and repaints plane 9's
  // colours as its last step.
  EXPECT_EQ(log.back(), "colour(9)");
}

TEST_F(WallControllerTest, DraggingOntoItselfOrFromAnEmptyPlaneDoesNothing) {
  auto s = site();
  s->setCameraCount(1);
  controller->connectToSite(s, 0);
  take();
  emit view.viewSignals().planeDragged(0, 0);
  // Dragging a plane onto itself, or from the unbound plane 5, logs nothing at all.
  emit view.viewSignals().planeDragged(5, 0);
  EXPECT_TRUE(take().empty());
}

// ---- Camera information

TEST_F(WallControllerTest, AShrinkingCameraListUnbindsThePlanesOfTheCamerasThatWent) {
  auto s = site();
  s->setCameraCount(16);
  controller->connectToSite(s, 0);
  A()->logIn(16, 16);
  take();
  // The list shrinks from 16 cameras to 8.
  A()->post(LiveCameraInfoUpdatedNotification, {{LiveCameraInfoArrayKey, test::cameraTable(8)}});
  // Planes 8 to 15 lose their cameras; planes 0 to 7 are repainted, 8 paints. The client stays
  // connected, and state(5) comes last.
  for (int64_t plane = 0; plane < 16; ++plane)
    EXPECT_EQ(controller->cameraForPlane(plane), plane < 8 ? plane : -1) << plane;
  EXPECT_EQ(count("A.disconnect"), 0);
  EXPECT_EQ(count("paint("), 8);
  EXPECT_EQ(take().back(), "state(5)");
}

TEST_F(WallControllerTest, AnEmptyCameraListLeavesThePlanesBound) {
  auto s = site();
  s->setCameraCount(4);
  controller->connectToSite(s, 0);
  A()->logIn(4, 4);
  take();
  // An empty list is ignored: all bindings stay and only the state is posted.
  A()->post(LiveCameraInfoUpdatedNotification,
            {{LiveCameraInfoArrayKey, CameraInfoArray(std::make_shared<const std::vector<CameraInfo>>())}});
  EXPECT_EQ(take(), (EventLog{"state(5)"}));
  EXPECT_EQ(controller->cameraForPlane(3), 3);
}

TEST_F(WallControllerTest, OneChangedCameraRepaintsItsPlanesWithTheUpdateType) {
  auto s = site();
  s->setCameraCount(4);
  controller->connectToSite(s, 0);
  // The same site on plane 9 puts cameras 0 to 3 on planes 9 to 12, so camera 2 is shown on planes
  // 2 and 11.
  controller->connectToSite(s, 9);  // cameras 0..3 again on 9..12
  A()->logIn(4, 4);
  take();
  auto cameras = std::make_shared<std::vector<CameraInfo>>(*test::cameraTable(4));
  (*cameras)[2] = test::liveCameraInfo(2, 3, 1, "Gate");
  A()->post(LiveCameraInfoUpdatedNotification,
            {{LiveCameraInfoArrayKey, CameraInfoArray(cameras)}, {LiveDeviceIDKey, int64_t{2}},
             {LiveCameraInfoUpdatedTypeKey, 3}});
  // The device ID limits the repaint to camera 2's two planes, and each paint carries update type
  // 3.
  EXPECT_EQ(take(), (EventLog{"paint(2,Gate,type 3)", "paint(11,Gate,type 3)", "state(5)"}));
}

TEST_F(WallControllerTest, ACameraTheListDoesNotHoldIsNotPainted) {
  auto s = site();
  s->setCameraCount(1);
  controller->connectToSite(s, 5);
  A()->logIn(16, 2);
  take();
  auto camera = site();
  // Index 10 binds camera 9 on plane 6; the login's list does not hold camera 9, so nothing is
  // painted and plane 6 has no camera information, while plane 5's camera 0 has.
  camera->setIndex(10);
  controller->connectToSite(camera, 6);
  EXPECT_EQ(count("paint("), 0);
  EXPECT_EQ(controller->cameraInfoForPlane(6), std::nullopt);
  EXPECT_EQ(controller->cameraInfoForPlane(5)->number(), 0);
}

// ---- State codes

struct StateCase {
  // notification is the notice a client posts; state is the code the selected plane's client must
  // post for it.
  const char* name;
  std::string notification;
  int state;
};

class StateCodes : public WallControllerTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateCodes, ArePostedOnlyForTheSelectedPlanesClient) {
  auto a = site();
  a->setCameraCount(1);
  controller->connectToSite(a, 0);  // selected
  auto b = site("10.0.0.2");
  b->setCameraCount(1);
  controller->connectToSite(b, 1);
  A()->setState(FakeState::Connected);
  B()->setState(FakeState::Connected);
  A()->setCameras(test::cameraTable(1));
  B()->setCameras(test::cameraTable(1));
  take();
  UserInfo info;
  // Only the camera-information notice carries a payload, the camera list.
  if (GetParam().notification == LiveCameraInfoUpdatedNotification) info[LiveCameraInfoArrayKey] = test::cameraTable(1);
  // B serves plane 1, not the selected plane 0, so its notice posts nothing.
  B()->post(GetParam().notification, info);
  EXPECT_EQ(count("state("), 0);
  A()->post(GetParam().notification, info);
  // A's notice posts exactly its own code, once.
  EXPECT_EQ(count("state(" + std::to_string(GetParam().state) + ")"), 1);
  EXPECT_EQ(count("state("), 1);
}

INSTANTIATE_TEST_SUITE_P(
    VideoViewController, StateCodes,
    ::testing::Values(StateCase{"WillConnect", NetworkWillConnectNotification, 2},
                      StateCase{"LoginSucceed", NetworkLoginSucceedNotification, 3},
                      StateCase{"Disconnected", NetworkDisconnectedNotification, 4},
                      StateCase{"CameraInfo", LiveCameraInfoUpdatedNotification, 5},
                      StateCase{"AlarmStatus", LiveAlarmStatusUpdatedNotification, 6},
                      StateCase{"Event", LiveEventReceivedNotification, 7},
                      StateCase{"SystemEvent", LiveSystemEventReceivedNotification, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallControllerTest, PresetLabelsArePostedOnlyForTheSelectedCamera) {
  auto s = site();
  s->setCameraCount(2);
  controller->connectToSite(s, 0);
  take();
  // Device 1 is not the camera on the selected plane 0, which shows camera 0, so nothing is
  // posted. Device 0 gives state 10.
  A()->post(LivePTZPresetLabelsReceivedNotification, {{LiveDeviceIDKey, int64_t{1}}});
  EXPECT_EQ(count("state("), 0);
  A()->post(LivePTZPresetLabelsReceivedNotification, {{LiveDeviceIDKey, int64_t{0}}});
  EXPECT_EQ(take(), (EventLog{"state(10)"}));
}

TEST_F(WallControllerTest, ASiteDroppedOnPlane0GoesThroughTheStatesInOrder) {
  auto s = site();
  s->setCameraCount(4);
  drop(s, 0);
  A()->logIn(4, 4);
  // A frame of camera 0 is delivered and then drawn on plane 0, and that drawing adds the last
  // state, 9.
  A()->deliver(test::videoFrameOfCamera(0));
  view.drew({0});
  EventLog states;
  for (const std::string& line : take())
    if (line.rfind("state(", 0) == 0) states.push_back(line);
  // Bound, will connect, logged in, camera information, frame shown: in that order.
  EXPECT_EQ(states, (EventLog{"state(0)", "state(2)", "state(3)", "state(5)", "state(9)"}));
}

// ---- Favourites

TEST_F(WallControllerTest, AFavouriteReplacesTheWallAndConnectsEachRecorderOnceWithoutAsking) {
  auto old = site("10.9.9.9");
  old->setCameraCount(1);
  controller->connectToSite(old, 0);
  take();
  auto first = site("10.0.0.1");
  auto second = site("10.0.0.2");
  FavoriteTarget favorite;
  // Builds a favourite's entry: a site and the camera to show from it.
  auto entry = [](std::shared_ptr<SiteInfo> s, qint64 camera) {
    auto target = FavoriteCameraTarget::create();
    target->setSiteInfo(std::move(s));
    target->setCamera(camera);
    return target;
  };
  // Entries are listed out of plane order. Plane 7 has no entry and plane 8's entry names no site;
  // both are skipped, the latter with a log line.
  favorite.favoriteCameras() = {{6, entry(first, 2)}, {0, entry(first, 0)}, {5, entry(second, 1)},
                                {1, entry(first, 1)}, {7, nullptr}, {8, entry(nullptr, 0)}};
  test::LogCapture logs;
  controller->connectToFavorite(favorite);
  EventLog log = take();
  EXPECT_EQ(count("login?", log), 0);
  EXPECT_EQ(count("A.disconnect", log), 1);
  EXPECT_EQ(count("B.connect(10.0.0.1", log), 1);
  EXPECT_EQ(count("C.connect(10.0.0.2", log), 1);
  EventLog bound;
  for (const std::string& line : log)
    if (line.rfind("bound(", 0) == 0) bound.push_back(line);
  // The bindings come in plane order, 0, 1, 5, 6, whatever the order of the list.
  EXPECT_EQ(bound, (EventLog{"bound(0)", "bound(1)", "bound(5)", "bound(6)"}));
  EXPECT_EQ(controller->cameraForPlane(6), 2);
  EXPECT_EQ(controller->cameraForPlane(7), -1);
  EXPECT_TRUE(logs.contains("names no site"));
}

// ---- Client lifetime

TEST_F(WallControllerTest, AClientLeavingTheWallIsObservedUntilItsDisconnectionNotice) {
  auto s = site();
  s->setCameraCount(1);
  controller->connectToSite(s, 0);
  A()->logIn(4, 4);
  // The weak pointer tells when the controller lets go of A.
  std::weak_ptr<FakeClient> weak = factory.weak(0);
  controller->closeSelectedPlane();
  EXPECT_EQ(count("A.disconnect"), 1);
  // A was told to disconnect but is still alive and observed while its disconnection notice is
  // pending.
  EXPECT_FALSE(weak.expired());
  EXPECT_EQ(controller->observedClientCount(), 1u);
  take();
  weak.lock()->drop();
  // Its decoders go with the notice; then its observations, and with them the client.
  EXPECT_EQ(take(), (EventLog{"noDecoders(A)"}));
  EXPECT_EQ(controller->observedClientCount(), 0u);
  EXPECT_TRUE(weak.expired());
}

TEST_F(WallControllerTest, ADisconnectedClientLeavingTheWallIsReleasedAtOnce) {
  auto s = site();
  s->setCameraCount(1);
  controller->connectToSite(s, 0);
  // A never connected, so removing its only plane releases it at once.
  controller->unbindAllPlanes();
  EXPECT_EQ(controller->observedClientCount(), 0u);
  EXPECT_TRUE(factory.weak(0).expired());
}

TEST_F(WallControllerTest, TheReconnecterHoldsDisconnectedClientsThatStillHavePlanes) {
  auto s = site();
  s->setCameraCount(2);
  controller->connectToSite(s, 0);
  A()->logIn(4, 4);
  auto connection = A()->networkClient();
  take();
  A()->drop();
  // A drop of a client that still has planes logs the state, removes its decoders, paints its
  // planes with the gradient, and registers it for reconnection.
  EXPECT_EQ(take(), (EventLog{"state(4)", "noDecoders(A)", "clear([0 1],gradient,-)"}));
  EXPECT_TRUE(controller->autoReconnecter()->isRegistered(connection));
  // A new attempt takes it off the reconnecter, and the next drop puts it back. Unbinding all
  // planes takes it off for good.
  A()->post(NetworkWillConnectNotification);
  EXPECT_FALSE(controller->autoReconnecter()->isRegistered(connection));
  A()->drop();
  EXPECT_TRUE(controller->autoReconnecter()->isRegistered(connection));
  controller->unbindAllPlanes();
  EXPECT_FALSE(controller->autoReconnecter()->isRegistered(connection));
}

// Refusals that the same user and password cannot change leave the reconnecter and
// are painted on the planes; the client's next connect, or an edit of its site,
// starts again. Lost connections and other failures stay with the reconnecter.
struct EndCase {
  const char* name;
  // reason is the disconnection reason code; refusal is the text painted on the planes, or null
  // when the end is retried.
  int reason;
  const char* refusal;  // null: retried
};

class WallControllerEnd : public WallControllerTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(WallControllerEnd, IsRetriedUnlessTheLoginWasRefused) {
  controller->setAutoReconnect(true);
  auto s = site();
  s->setCameraCount(2);
  s->setSiteID(QUrl("x-zelvo://7"));
  controller->connectToSite(s, 0);
  A()->logIn(4, 4);
  auto connection = A()->networkClient();
  take();
  A()->drop(GetParam().reason);
  const bool refused = GetParam().refusal != nullptr;
  // Only refusals, reasons 3 to 5, take the client off the reconnecter.
  EXPECT_EQ(controller->autoReconnecter()->isRegistered(connection), !refused);
  if (!refused) {
    EXPECT_EQ(take(), (EventLog{"state(4)", "noDecoders(A)", "clear([0 1],gradient,-)"}));
    EXPECT_EQ(controller->loginRefusalForSelectedPlane(), std::nullopt);
    return;
  }
  const std::string text = GetParam().refusal;
  // A refusal is painted, with its text and type 0, on both of the client's planes after the
  // gradient clear.
  EXPECT_EQ(take(), (EventLog{"state(4)", "noDecoders(A)", "clear([0 1],gradient,-)", "paint(0," + text + ",type 0)",
                              "paint(1," + text + ",type 0)"}));
  EXPECT_EQ(controller->loginRefusalForSelectedPlane(), std::optional<std::string>(text));
  // The reconnecter's ticks leave it alone.
  timers.running_.front()->fire();
  EXPECT_FALSE(controller->autoReconnecter()->isRegistered(connection));

  // An edit of another site changes nothing; an edit of this one brings it back.
  auto other = site();
  other->setSiteID(QUrl("x-zelvo://8"));
  // An edit of site 8 leaves the refused client alone. An edit of its own site 7 registers it
  // again, and reconnecting uses the edited password "right".
  controller->siteChanged(test::siteEdit(*other));
  EXPECT_FALSE(controller->autoReconnecter()->isRegistered(connection));
  auto edited = site();
  edited->setSiteID(QUrl("x-zelvo://7"));
  edited->setPassword(QStringLiteral("right"));
  controller->siteChanged(test::siteEdit(*edited));
  EXPECT_TRUE(controller->autoReconnecter()->isRegistered(connection));
  controller->reconnectSelectedPlane();
  EXPECT_EQ(take(), (EventLog{"A.connect(127.0.0.1:5000,admin,right)"}));

  // Connecting again takes the refusal's text off the planes.
  A()->setState(test::FakeState::Connecting);
  A()->post(NetworkWillConnectNotification);
  // A new attempt clears the titles with the gradient and posts state(2), and the refusal is
  // forgotten. A later remote close (reason 7) is retried.
  EXPECT_EQ(take(), (EventLog{"clear([0 1],gradient,title)", "state(2)"}));
  EXPECT_EQ(controller->loginRefusalForSelectedPlane(), std::nullopt);
  A()->drop(NetworkDisconnectionReasonRemoteClosed);
  EXPECT_TRUE(controller->autoReconnecter()->isRegistered(connection));
}

INSTANTIATE_TEST_SUITE_P(Reasons, WallControllerEnd,
                         ::testing::Values(EndCase{"UnknownUser", 3, "Unknown user."},
                                           EndCase{"InvalidPassword", 4, "Invalid password"},
                                           EndCase{"PermissionDenied", 5, "Permission denied."},
                                           EndCase{"Busy", 1, nullptr}, EndCase{"LoginFailed", 6, nullptr},
                                           EndCase{"RemoteClosed", 7, nullptr}, EndCase{"StreamError", 8, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// A lost connection is retried whatever ended it, and the words of its end (the event
// log's) stand for the strip until the client connects again.
TEST_F(WallControllerTest, AnEndIsRetriedAndItsWordsKeptUntilTheNextConnect) {
  controller->setAutoReconnect(true);
  auto s = site();
  s->setCameraCount(2);
  controller->connectToSite(s, 0);
  A()->logIn(4, 4);
  auto connection = A()->networkClient();
  EXPECT_EQ(controller->disconnectionForSelectedPlane(), std::nullopt);
  // Each end is a reason, an optional stream error, and the words expected for the strip. A
  // time-out keeps its message as it stands; socket errors are reworded; no error gives the plain
  // word.
  const struct {
    int reason;
    std::optional<StreamError> error;
    const char* words;
  } ends[] = {
      {NetworkDisconnectionReasonStreamError,
       StreamError{NetworkClientErrorReceiveTimedOut, "Timed out: nothing received from the recorder for 16 s"},
       "Timed out: nothing received from the recorder for 16 s"},
      {NetworkDisconnectionReasonStreamError, StreamError{QAbstractSocket::ConnectionRefusedError, "Connection refused"},
       "Disconnected: connection refused"},
      {NetworkDisconnectionReasonStreamError, StreamError{QAbstractSocket::RemoteHostClosedError, "Connection reset"},
       "Disconnected: connection reset by the recorder"},
      {NetworkDisconnectionReasonStreamError, std::nullopt, "Disconnected"},
      {NetworkDisconnectionReasonRemoteClosed, std::nullopt, "Disconnected by remote site."},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.words);
    // The client's state is set before each notice, as a real client's would be when it posts.
    A()->setState(test::FakeState::Disconnected);
    UserInfo info{{NetworkDisconnectionReasonKey, end.reason}};
    if (end.error) info[NetworkDisconnectionErrorKey] = *end.error;
    A()->post(NetworkDisconnectedNotification, info);
    // The words hold after each disconnection, and a will-connect notice takes them away again.
    // None of these ends is a refusal, and each one stays with the reconnecter.
    EXPECT_EQ(controller->disconnectionForSelectedPlane(), std::optional<std::string>(end.words));
    EXPECT_EQ(controller->loginRefusalForSelectedPlane(), std::nullopt);
    EXPECT_TRUE(controller->autoReconnecter()->isRegistered(connection));
    A()->setState(test::FakeState::Connecting);
    A()->post(NetworkWillConnectNotification);
    EXPECT_EQ(controller->disconnectionForSelectedPlane(), std::nullopt);
  }
}

TEST_F(WallControllerTest, ReconnectingTheSelectedPlaneUsesTheLastAttachedSite) {
  auto s = site();
  s->setCameraCount(1);
  s->setSiteID(QUrl("x-zelvo://1"));
  controller->connectToSite(s, 0);
  auto renamed = site();
  renamed->setCameraCount(1);
  renamed->setSiteID(QUrl("x-zelvo://2"));
  renamed->setPassword(QString("secret"));
  controller->connectToSite(renamed, 1);
  take();
  // Plane 0 is selected, so its client A connects again, as admin with secret.
  controller->reconnectSelectedPlane();
  EXPECT_EQ(take(), (EventLog{"A.connect(127.0.0.1:5000,admin,secret)"}));
  view.selectQuietly(30);
  // Plane 30 has no client, so reconnecting logs nothing.
  controller->reconnectSelectedPlane();
  EXPECT_TRUE(take().empty());
}

TEST_F(WallControllerTest, AClientWithoutAttachmentsHasNoSiteAndOnlyALogLine) {
  auto s = site();
  s->setCameraCount(1);
  controller->connectToSite(s, 0);
  // A is left with no site attached.
  A()->setAttachedSites({});
  test::LogCapture logs;
  EXPECT_EQ(controller->siteInfoForSelectedPlane(), nullptr);
  controller->reconnectSelectedPlane();
  // The only connect counted is the one made when the site was first connected, since the log was
  // never taken: the reconnect adds none, only a log line.
  EXPECT_EQ(count("A.connect"), 1);
  EXPECT_TRUE(logs.contains("no site attached"));
}

}  // namespace
}  // namespace zelvo
