// The site panel and the toolbar strip on the real wall: the video view, its controller
// with real live clients, and the recorder emulator on loopback, the site bound from
// plane 0. What the panel sends is read back byte for byte from the emulator; what the
// strip shows is read from its labels.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>

#include "FakeTimerFactory.h"
#include "GuiInput.h"
#include "Network/MessageType.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/SitePanel/ControlView.h"
#include "ViewControllers/SitePanel/PTZPresetLabelWindow.h"
#include "ViewControllers/SitePanel/LogViewController.h"
#include "ViewControllers/SitePanel/SitePanelController.h"
#include "ViewControllers/MainWindow/ToolbarInfoViewController.h"
#include "ViewControllers/Wall/VideoView.h"
#include "ViewControllers/Wall/VideoViewController.h"
#include "ViewControllers/MainWindow/PanelWallAdapter.h"
#include "WallFakes.h"
#include "RecorderFixture.h"
#include "emulator/LiveRecorder.h"
#include "emulator/RecorderEmulator.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

using Bytes = emulator::Bytes;

// Returns `head` with `tail` appended; used to write a fixed prefix followed by its zero padding.
Bytes concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

using test::Recorder;

// Four cameras on four inputs, with four alarms. Camera 1 inactive and camera 2 hidden,
// both with PTZ: neither may be steered.
emulator::LiveRecorderConfig panelCameras() {
  emulator::LiveRecorderConfig c;
  c.cameras = {{"Front door", 1, 1, 1, 0, {0, 0, 0, 0}},
               {"Parking lot", 2, 1, 1, 0, {0, 0, 0, 0}},
               {"Lobby", 1, 3, 1, 0, {0, 0, 0, 0}},
               {"Loading dock", 1, 1, 1, 0, {0, 0, 0, 0}}};
  return c;
}
// Takes a config so a test can pass one with a fault set and still get four inputs and four
// alarms.
emulator::RecorderConfig panelInputs(emulator::RecorderConfig c = {}) {
  c.videoInCount = 4;
  c.alarmCount = 4;
  return c;
}

// A real `VideoView` and controller with live clients. The panel and the strip see them only
// through `PanelWallAdapter`, as they do in the main window.
class SitePanelWallTest : public testing::Test {
 protected:
  // The view's size; `drop` aims at quarter-width and quarter-height cells of it.
  static constexpr int Width = 800, Height = 600;

  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server (Xvfb)";
    // Frame times in en_US and UTC.
    for (const char* name : {"LC_ALL", "TZ"}) {
      const char* value = std::getenv(name);
      // Each variable's value is kept before it is overwritten, or `std::nullopt` if it was unset,
      // so `TearDown` can restore it or unset it again.
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("LC_ALL", "en_US.UTF-8", 1);
    setenv("TZ", "UTC", 1);
    // `tzset` makes the C library reread `TZ` after the change.
    tzset();
    DateTimeUtility::cleanup();

    view_ = std::make_unique<VideoView>();
    controller_ = std::make_unique<VideoViewController>(
        *view_, VideoViewController::Collaborators{&sharedLiveClientFactory(), &sharedWallDecoders(), &audio_,
                                                   &mainThreadTimerFactory()});
    // The view gets its queries and the controller gets its main window before `awake`. The
    // adapter is built only once the controller is awake.
    view_->setControllerQueries(controller_.get());
    controller_->setMainWindow(&mainWindow_);
    controller_->awake();
    wall_ = std::make_unique<PanelWallAdapter>(*controller_);
    panel_ = std::make_unique<SitePanelController>();
    // No DVR view is given, and PTZ repeats run only when a test advances `panelTimers_`.
    panel_->awake(*wall_, nullptr, panelTimers_);
    strip_ = std::make_unique<ToolbarInfoViewController>();
    strip_->awake(*wall_);
    view_->resize(Width, Height);
    view_->show();
    // The panel and the strip are set up only after the wall has rendered once.
    ASSERT_TRUE(test::waitUntil([&] { return view_->renderCount() > 0; }));
    panel_->resize(213, 551);
    panel_->move(Width + 10, 0);
    panel_->show();
    strip_->view()->resize(420, 40);
    strip_->view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel_.get()));
    // Page 1 holds the PTZ pad and preset menus that every test here uses through `control_`.
    panel_->selectPanel(1);
    control_ = panel_->controlView();
  }

  void TearDown() override {
    // The preset sheet is rejected first, so no completion is left pending when the panel goes.
    // Teardown then runs in reverse of construction, each object before the one it was built on.
    if (panel_) panel_->presetLabelWindow()->reject();
    strip_.reset();
    panel_.reset();
    wall_.reset();
    controller_.reset();
    view_.reset();
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    tzset();
    DateTimeUtility::cleanup();
  }

  void drop(const QByteArray& archive, int64_t plane = 0) {
    QMimeData data;
    data.setData(PasteBoardTypeConnectionTarget, archive);
    // Aims 10 px inside the top-left of the plane's cell in a four-column grid. Plane 3 lands at
    // (610, 10) and plane 5 at (210, 160).
    const QPoint point(int(plane % 4) * Width / 4 + 10, int(plane / 4) * Height / 4 + 10);
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view_.get(), &enter);
    // The drop is sent only after the view has accepted the drag entry, just as a real drag would
    // need.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent event(point, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view_.get(), &event);
  }
  // The site on planes 0 to 3, logged in, its tables in.
  void connectSite(Recorder& recorder) {
    // Ready once PTZ button 0 is enabled and the set-preset menu holds all sixteen presets, which
    // shows the camera tables have arrived.
    drop(recorder.archive(4));
    ASSERT_TRUE(recorder.emulator.waitForLogins(1));
    ASSERT_TRUE(test::waitUntil(
        [&] { return control_->PTZButton(0)->isEnabled() && control_->setPresetMenu()->actions().size() == 16; }));
  }
  // Only the view's selection changes; the panel and the strip follow through the wall adapter's
  // signals.
  void select(int64_t plane) { view_->setSelectedPlane(plane); }

  test::EventLog log_;
  test::FakeAudio audio_{log_};
  test::FakeMainWindow mainWindow_{log_};
  std::unique_ptr<VideoView> view_;
  std::unique_ptr<VideoViewController> controller_;
  std::unique_ptr<PanelWallAdapter> wall_;
  // A held button repeats only when a test says so: on a loaded machine a real 0.2 s
  // repeat could fall between a press and the check of what it sent.
  test::FakeTimerFactory panelTimers_;
  std::unique_ptr<SitePanelController> panel_;
  std::unique_ptr<ToolbarInfoViewController> strip_;
  ControlView* control_ = nullptr;
  // Variable name and prior value, for each variable `SetUp` overrides.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(SitePanelWallTest, HeldAndClickedPTZButtonsReachTheRecorderByteForByte) {
  Recorder recorder(panelCameras(), panelInputs());
  connectSite(recorder);
  QToolButton* up = control_->PTZButton(0);  // command 3
  // Pressing alone sends nothing until the fake clock passes the first delay.
  QTest::mousePress(up, Qt::LeftButton);
  panelTimers_.advance(0.2);  // held past the first delay
  EXPECT_EQ(recorder.nextPTZ(), (Bytes{0x01, 0x00, 0x03, 0x01, 0x00}));  // camera 0, start
  QTest::mouseRelease(up, Qt::LeftButton);
  EXPECT_EQ(recorder.nextPTZ(), (Bytes{0x01, 0x00, 0x03, 0x02, 0x00}));  // stop
  QTest::mouseClick(control_->PTZButton(2), Qt::LeftButton);             // left: command 1
  EXPECT_EQ(recorder.nextPTZ(), (Bytes{0x01, 0x00, 0x01, 0x00, 0x00}));  // one step
  // Plane 3 shows camera 3, which is active and visible, so its pad can be used.
  select(3);
  ASSERT_TRUE(control_->PTZButton(11)->isEnabled());
  QTest::mouseClick(control_->PTZButton(11), Qt::LeftButton);  // focus out: command 11
  EXPECT_EQ(recorder.nextPTZ(), (Bytes{0x01, 0x03, 0x0B, 0x00, 0x00}));
}

TEST_F(SitePanelWallTest, PresetsSavedAndRecalled) {
  Recorder recorder(panelCameras(), panelInputs());
  connectSite(recorder);
  select(3);
  // The recorder's labels follow the camera table; until they come the sixteen are empty.
  ASSERT_TRUE(test::waitUntil([&] {
    const QList<QAction*> items = control_->setPresetMenu()->actions();
    // Menu text is the preset number, a dot, then the recorder's label. The third entry is preset
    // 3.
    return items.size() == 16 && items[2]->text() == QStringLiteral("3.Preset 3");
  }));
  control_->setPresetMenu()->actions()[2]->trigger();
  PTZPresetLabelWindow* sheet = panel_->presetLabelWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("presetTitle"))->text(), QStringLiteral("PTZ Preset 3"));
  QLineEdit* field = sheet->findChild<QLineEdit*>(QStringLiteral("presetLabelField"));
  test::selectAll(field);
  test::typeText(field, QStringLiteral("Dock"));
  // Confirming the sheet sends the save with the typed label, padded with zeros.
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
  EXPECT_EQ(recorder.nextPTZ(), concat(Bytes{0x03, 0x03, 0x01, 0x02, 'D', 'o', 'c', 'k'}, Bytes(12, 0)));
  // The recorder's echo keeps the new label.
  ASSERT_TRUE(
      test::waitUntil([&] { return control_->moveToPresetMenu()->actions()[2]->text() == QStringLiteral("3.Dock"); }));
  // Recalls preset 3 by number alone.
  control_->moveToPresetMenu()->actions()[2]->trigger();
  EXPECT_EQ(recorder.nextPTZ(), (Bytes{0x03, 0x03, 0x02, 0x02}));
}

TEST_F(SitePanelWallTest, AlarmOutputsSwitched) {
  Recorder recorder(panelCameras(), panelInputs());
  connectSite(recorder);
  // Switches alarm output 1 on, and then output 3 off.
  panel_->changeAlarmState(1, true);
  auto on = recorder.emulator.waitForPacket(MessageTypeAlarmCommand);
  ASSERT_TRUE(on);
  EXPECT_EQ(on->payload, concat(Bytes{0x01, 0x01, 0x01, 0x01, 0x00}, Bytes(32, 0)));
  panel_->changeAlarmState(3, false);
  auto off = recorder.emulator.waitForPacket(MessageTypeAlarmCommand);
  ASSERT_TRUE(off);
  EXPECT_EQ(off->payload, concat(Bytes{0x01, 0x03, 0x01, 0x00, 0x00}, Bytes(32, 0)));
}

TEST_F(SitePanelWallTest, APlaneChangeMidHoldStopsTheFirstCamera) {
  Recorder recorder(panelCameras(), panelInputs());
  connectSite(recorder);
  QToolButton* right = control_->PTZButton(6);  // command 2
  QTest::mousePress(right, Qt::LeftButton);
  panelTimers_.advance(0.2);  // held past the first delay
  EXPECT_EQ(recorder.nextPTZ(), (Bytes{0x01, 0x00, 0x02, 0x01, 0x00}));
  // Changing plane mid-hold stops camera 0 at once, before the button is released.
  select(3);
  EXPECT_EQ(recorder.nextPTZ(), (Bytes{0x01, 0x00, 0x02, 0x02, 0x00}));  // camera 0 stops
  // The release then sends no second stop, as the count of two PTZ packets below checks.
  QTest::mouseRelease(right, Qt::LeftButton);
  // Nothing more for either camera: an alarm command is the marker that all before it arrived.
  panel_->changeAlarmState(0, true);
  ASSERT_TRUE(recorder.emulator.waitForPacket(MessageTypeAlarmCommand));
  EXPECT_EQ(recorder.countOf(MessageTypePTZ), 2);
}

TEST_F(SitePanelWallTest, InactiveAndHiddenCamerasKeepPTZOff) {
  Recorder recorder(panelCameras(), panelInputs());
  connectSite(recorder);
  struct Case {
    int64_t plane;
    bool ptz;
  } cases[] = {{1, false}, {2, false}, {3, true}, {0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plane);
    select(c.plane);
    // Every PTZ button, tags 0 to 11, must follow the camera's state.
    for (int tag = 0; tag < 12; ++tag) EXPECT_EQ(control_->PTZButton(tag)->isEnabled(), c.ptz) << tag;
    EXPECT_EQ(control_->setPresetButton()->isEnabled(), c.ptz);
  }
  select(1);
  QTest::mouseClick(control_->PTZButton(0), Qt::LeftButton);  // disabled: no click
  panel_->changeAlarmState(0, true);
  ASSERT_TRUE(recorder.emulator.waitForPacket(MessageTypeAlarmCommand));
  EXPECT_EQ(recorder.countOf(MessageTypePTZ), 0);
}

TEST_F(SitePanelWallTest, UnbindingUnderTheOpenPresetSheetSendsNothing) {
  Recorder recorder(panelCameras(), panelInputs());
  connectSite(recorder);
  // Opens the sheet for preset 1 on plane 0.
  control_->setPresetMenu()->actions()[0]->trigger();
  PTZPresetLabelWindow* sheet = panel_->presetLabelWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  controller_->closeSelectedPlane();  // plane 0 goes; the client stays for planes 1 to 3
  // Confirming after the plane is closed must not send a save.
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
  // Plane 3 still uses the same client, so the alarm packet marks the point by which any PTZ
  // packet would have arrived.
  select(3);
  panel_->changeAlarmState(2, true);
  ASSERT_TRUE(recorder.emulator.waitForPacket(MessageTypeAlarmCommand));
  EXPECT_EQ(recorder.countOf(MessageTypePTZ), 0);
}

TEST_F(SitePanelWallTest, StripConnectingWithItsSpinnerWhileTheSyncAnswerIsHeld) {
  emulator::RecorderConfig silent;
  // With this fault the emulator takes the connection, but the strip must still read
  // "Connecting...".
  silent.fault = emulator::Fault::Silent;
  Recorder recorder(panelCameras(), panelInputs(silent));
  drop(recorder.archive(4));
  ASSERT_TRUE(recorder.emulator.waitForConnections(1));
  ASSERT_TRUE(test::waitUntil([&] { return strip_->textContent()->text() == QStringLiteral("Connecting..."); }));
  EXPECT_TRUE(strip_->connectingIndicator()->isVisible());
  // While connecting, the strip offers Close but not Reconnect.
  EXPECT_FALSE(strip_->btnReconnect()->isVisible());
  EXPECT_TRUE(strip_->btnClose()->isVisible());
}

TEST_F(SitePanelWallTest, StripAfterLoginThenFrameTimesThenDisconnectedAndReconnected) {
  Recorder recorder(panelCameras(), panelInputs());
  // What the strip shows when each state arrives (observed after the strip's own observer).
  std::vector<std::pair<int, QString>> seen;
  std::optional<DateTime> lastFrame;
  QObject watch;
  // Records the numeric state and the strip's text at each state change, plus the time of the last
  // frame seen.
  QObject::connect(wall_.get(), &PanelWallPort::selectedNetworkClientStateChanged, &watch,
                   [&](VideoViewControllerNetworkClientState state, const std::optional<DateTime>& time) {
                     if (time) lastFrame = *time;
                     seen.emplace_back(static_cast<int>(state), strip_->textContent()->text());
                   });
  drop(recorder.archive(4));
  ASSERT_TRUE(test::waitUntil([&] { return lastFrame.has_value(); }));
  // The first record with state 3 must show "--".
  const auto login = std::find_if(seen.begin(), seen.end(), [](const auto& s) { return s.first == 3; });
  ASSERT_NE(login, seen.end());
  EXPECT_EQ(login->second, QStringLiteral("--"));
  // Uses the same locale and zone that `SetUp` set, so it formats the frame time exactly as the
  // strip does.
  const FrameTimeFormatter utc("en_US", QTimeZone::utc());
  ASSERT_TRUE(test::waitUntil([&] { return seen.back().first == 9; }));
  EXPECT_EQ(seen.back().second, utc.dateTimeString(*lastFrame));
  QString shown = strip_->textContent()->text();
  // U+202F (narrow no-break space) is turned into a plain space, so the pattern matches either
  // spacing before AM or PM.
  shown.replace(QChar(0x202F), QLatin1Char(' '));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4}, \\d{1,2}:\\d\\d:\\d\\d [AP]M$"))
                  .match(shown)
                  .hasMatch())
      << shown.toStdString();
  // The site text is rich text, with non-breaking spaces in the recorder's name.
  EXPECT_TRUE(strip_->textSite()->text().contains(QStringLiteral("Emulated&nbsp;recorder&nbsp;")));

  // Exactly the one live connection is dropped.
  ASSERT_EQ(recorder.live.dropConnections(), 1);
  ASSERT_TRUE(
      test::waitUntil([&] { return strip_->textContent()->text() == QStringLiteral("Disconnected by remote site."); }));
  EXPECT_TRUE(strip_->btnReconnect()->isVisible());
  EXPECT_FALSE(strip_->connectingIndicator()->isVisible());
  QTest::mouseClick(strip_->btnReconnect(), Qt::LeftButton);
  // Reconnect must open a second connection and log in a second time.
  ASSERT_TRUE(recorder.emulator.waitForConnections(2));
  ASSERT_TRUE(recorder.emulator.waitForLogins(2));
}

// How the connection ended, in the strip in the event log's words: a recorder that resets
// it, then one no longer listening when the operator reconnects.
TEST_F(SitePanelWallTest, StripSaysHowTheConnectionEndedAsTheLogDoes) {
  // A log with no views still collects entries, so its newest row can be compared with the strip.
  LogViewController log;
  log.loadView(nullptr, nullptr);
  // Held in an optional, so the second case can destroy the recorder before reconnecting.
  std::optional<Recorder> recorder;
  recorder.emplace(panelCameras(), panelInputs());
  drop(recorder->archive(4));
  ASSERT_TRUE(recorder->emulator.waitForLogins(1));
  ASSERT_TRUE(test::waitUntil([&] { return strip_->btnClose()->isVisible() && !strip_->btnReconnect()->isVisible(); }));
  const struct {
    const char* words;
    std::function<void()> end;
  } ends[] = {
      {"Disconnected: connection reset by the recorder", [&] { recorder->cut(); }},
      {"Disconnected: connection refused",
       [&] {
         recorder.reset();
         QTest::mouseClick(strip_->btnReconnect(), Qt::LeftButton);
       }},
  };
  // For each way the connection can end: count the rows, end it, wait for a new row and the
  // strip's words, then check that the newest row's title carries the same words.
  for (const auto& end : ends) {
    SCOPED_TRACE(end.words);
    const size_t rows = log.logItemArray().size();
    end.end();
    ASSERT_TRUE(test::waitUntil([&] { return log.logItemArray().size() > rows; }));
    ASSERT_TRUE(test::waitUntil([&] { return strip_->textContent()->text() == QString::fromLatin1(end.words); }))
        << strip_->textContent()->text().toStdString();
    // `front()` is the newest row.
    EXPECT_EQ(log.logItemArray().front().title(),
              QStringLiteral("Network Disconnected : %1 (Emulated recorder)").arg(QString::fromLatin1(end.words)));
    EXPECT_TRUE(strip_->btnReconnect()->isVisible());
  }
}

TEST_F(SitePanelWallTest, StripCloseEndsTheConnectionOfAPlanesOnlyCamera) {
  Recorder recorder(panelCameras(), panelInputs());
  drop(recorder.archive(4, 1));  // camera 0 alone, on plane 0
  ASSERT_TRUE(recorder.emulator.waitForLogins(1));
  ASSERT_TRUE(test::waitUntil([&] { return strip_->btnClose()->isVisible(); }));
  // Closing the plane's only camera must close the recorder connection as well.
  QTest::mouseClick(strip_->btnClose(), Qt::LeftButton);
  ASSERT_TRUE(recorder.emulator.waitForClosed(0));
  // Once closed, the strip shows neither Close nor the site, and the pad is disabled.
  EXPECT_FALSE(strip_->btnClose()->isVisible());
  EXPECT_FALSE(strip_->textSite()->isVisible());
  EXPECT_FALSE(control_->PTZButton(0)->isEnabled());
}

}  // namespace
}  // namespace zelvo
