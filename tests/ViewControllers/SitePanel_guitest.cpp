// The site panel and its control page as the operator uses them: the real form, tab
// clicks, PTZ buttons pressed and released with the mouse (their repeat on a fake clock),
// preset menus and the real preset sheet, window deactivation, and the control page's
// layout and pictures at two sizes. The wall and the client are fakes.
// With ZELVO_SCREENSHOT_DIR set, the control page is saved there at both sizes:
//   ZELVO_SCREENSHOT_DIR=$PWD/docs xvfb-run -a -s "-screen 0 1280x1024x24"
//     build/default/tests/viewcontrollers_gui_tests --gtest_filter='SitePanel*:ControlView*'
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "FakeTimerFactory.h"
#include "GuiInput.h"
#include "Resources/Resources.h"
#include "SitePanel/SitePanelFakes.h"
#include "ViewControllers/SitePanel/ControlView.h"
#include "ViewControllers/SitePanel/PTZPresetLabelWindow.h"
#include "ViewControllers/SitePanel/SitePanelController.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

using test::camera;
using test::FakePanelClient;
using Sent = FakePanelClient::Sent;


// Writes nothing unless ZELVO_SCREENSHOT_DIR is set and non-empty. Otherwise it grabs the widget
// as it is now painted and saves it as name inside that directory. A failed save fails the running
// test.
void saveScreenshot(QWidget& widget, const QString& name) {
  const QByteArray dir = qgetenv("ZELVO_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  ASSERT_TRUE(widget.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name)));
}

// Each test starts with the site panel in a 213x551 window that has been shown and exposed, so
// mouse clicks reach real widgets. The fake client has three cameras. Camera 1 is the one whose
// selection leaves the PTZ buttons disabled. The client's labels hold one preset label list per
// camera: camera 0 has "door", an empty label and "gate".
class SitePanelTest : public testing::Test {
 protected:
  // The panel is awakened with the fakes before the window is shown. The client's cameras and
  // labels are filled in before any test selects a camera, because the panel reads them only when
  // a selection or state change is announced.
  void SetUp() override {
    window_.resize(213, 551);
    panel_ = new SitePanelController(&window_);
    panel_->resize(213, 551);
    panel_->awake(wall_, &dvr_, timers_);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    control_ = panel_->controlView();
    client_->cameras = {camera(0, "Entrance"), camera(1, "Yard", 1, 1, false), camera(2, "Store & Dock")};
    client_->labels = {{"door", "", "gate"}, {}, {"dock"}};
    site_->setDvrInfo(QStringLiteral("Warehouse DVR"));
  }
  // Closes the preset sheet that the preset tests open, so no sheet is left showing when the
  // fixture goes away.
  void TearDown() override { panel_->presetLabelWindow()->reject(); }

  // Casts a raw number to the client state enum and announces it with no further detail. Later
  // tests check only what each number does to the panel. For example, after 10 the set-preset menu
  // holds camera 0's three labels.
  void postState(int state) {
    emit wall_.selectedNetworkClientStateChanged(static_cast<VideoViewControllerNetworkClientState>(state), std::nullopt);
  }
  // Selecting a camera takes two steps. The fake wall's selection is pointed at the fixture client
  // and site, and then selectedPlaneChanged is emitted so that the panel takes up the new
  // selection.
  void selectCamera(int64_t cam) {
    wall_.select(client_, cam, {site_});
    emit wall_.viewSignals().selectedPlaneChanged();
  }
  // Finds a tab button by object name; gives null if the form has no child of that name.
  QToolButton* button(const char* name) { return panel_->findChild<QToolButton*>(QLatin1String(name)); }

  QWidget window_;
  test::FakePanelWall wall_;
  test::FakeDVRInfoView dvr_;
  // Button repeats run on this fake clock, so time passes only when a test calls advance with a
  // number of seconds.
  test::FakeTimerFactory timers_;
  // panel_ and control_ do not own their widgets; panel_ is a child of window_, and control_ is
  // the panel's own control page.
  SitePanelController* panel_ = nullptr;
  ControlView* control_ = nullptr;
  std::shared_ptr<FakePanelClient> client_ = std::make_shared<FakePanelClient>();
  std::shared_ptr<SiteInfo> site_ = test::site(QStringLiteral("Depot"));
};

// A tab click emits panelSelected with the page index, while selectPanel only switches the page
// and the checked tab button. For example, clicking the control tab posts 1, selectPanel(2) posts
// nothing, and clicking the status tab then posts 0.
TEST_F(SitePanelTest, OnlyTheUsersTabClickPostsThePanelSelection) {
  std::vector<int> posted;
  QObject::connect(panel_, &SitePanelController::panelSelected, [&](int panel) { posted.push_back(panel); });
  QTest::mouseClick(button("controlTabButton"), Qt::LeftButton);
  EXPECT_EQ(posted, std::vector<int>{1});
  EXPECT_EQ(panel_->tabView()->currentIndex(), 1);
  EXPECT_EQ(panel_->tabView()->currentWidget(), control_);
  // The warning button's way to the log: page and tab, and no notification.
  panel_->selectPanel(2);
  EXPECT_EQ(posted, std::vector<int>{1});
  EXPECT_EQ(panel_->tabView()->currentIndex(), 2);
  EXPECT_TRUE(button("logTabButton")->isChecked());
  EXPECT_FALSE(button("controlTabButton")->isChecked());
  QTest::mouseClick(button("statusTabButton"), Qt::LeftButton);
  EXPECT_EQ(posted, (std::vector<int>{1, 0}));
  panel_->selectPanelView(7);  // no such page
  // An index with no page is ignored: nothing is posted and page 0 stays current.
  EXPECT_EQ(posted, (std::vector<int>{1, 0}));
  EXPECT_EQ(panel_->tabView()->currentIndex(), 0);
}

// PTZButton(2) is the left button. It is disabled until a camera is selected, and after each
// selection or state change it follows the camera's fields.
TEST_F(SitePanelTest, PTZControlsFollowTheSelectedCamera) {
  QToolButton* left = control_->PTZButton(2);
  ASSERT_NE(left, nullptr);
  EXPECT_FALSE(left->isEnabled());
  selectCamera(0);
  EXPECT_TRUE(left->isEnabled());
  EXPECT_TRUE(control_->setPresetButton()->isEnabled());
  EXPECT_EQ(control_->cameraTitleField()->text(), QStringLiteral("Entrance"));
  EXPECT_EQ(control_->siteInfoField()->text(), QStringLiteral("Warehouse DVR"));
  selectCamera(1);  // no PTZ
  EXPECT_FALSE(left->isEnabled());
  EXPECT_FALSE(control_->movePresetButton()->isEnabled());
  client_->cameras[0] = camera(0, "Entrance", 2);  // inactive
  selectCamera(0);
  EXPECT_FALSE(left->isEnabled());
  client_->cameras[0] = camera(0, "Entrance", 1, 3);  // hidden
  // A state notification alone, with no new selection, makes the panel read the camera again.
  postState(5);
  EXPECT_FALSE(left->isEnabled());
}

// The three values given to ptz are the command, the camera and the phase. A held button sends
// phase 1 on press and phase 2 on release. A whole second on the fake clock adds nothing in
// between. A click sends a single phase 0.
TEST_F(SitePanelTest, HeldAndClickedButtonsWithTheMouse) {
  selectCamera(2);
  panel_->selectPanel(1);
  QToolButton* left = control_->PTZButton(2);
  QTest::mousePress(left, Qt::LeftButton);
  timers_.advance(1.0);
  QTest::mouseRelease(left, Qt::LeftButton);
  EXPECT_EQ(client_->sent, (std::vector<Sent>{FakePanelClient::ptz(1, 2, 1), FakePanelClient::ptz(1, 2, 2)}));
  client_->sent.clear();
  QTest::mouseClick(control_->PTZButton(8), Qt::LeftButton);  // zoom in
  EXPECT_EQ(client_->sent, (std::vector<Sent>{FakePanelClient::ptz(8, 2, 0)}));
  // Every button in the form's order, each a step of its own command.
  client_->sent.clear();
  for (int tag = 0; tag < 12; ++tag) QTest::mouseClick(control_->PTZButton(tag), Qt::LeftButton);
  // Maps each button tag to its command. For example, tag 0 (up) sends 3, tag 2 (left) sends 1 and
  // tag 6 sends 2, matching the holds in the other tests.
  const int commands[] = {3, 4, 1, 6, 0, 5, 2, 7, 8, 9, 10, 11};
  ASSERT_EQ(client_->sent.size(), 12u);
  for (int tag = 0; tag < 12; ++tag)
    EXPECT_EQ(client_->sent[static_cast<size_t>(tag)], FakePanelClient::ptz(commands[tag], 2, 0));
}

// The stop for a held button goes to the client and camera its start went to, even after the
// selection moves to another client in mid-hold. The new client sees nothing from that hold.
TEST_F(SitePanelTest, PlaneChangeAndDisconnectionMidHoldStopTheFirstCamera) {
  selectCamera(0);
  panel_->selectPanel(1);
  QToolButton* up = control_->PTZButton(0);
  QTest::mousePress(up, Qt::LeftButton);
  timers_.advance(0.4);
  auto other = std::make_shared<FakePanelClient>();
  other->cameras = client_->cameras;
  wall_.select(other, 2, {site_});
  emit wall_.viewSignals().selectedPlaneChanged();
  timers_.advance(0.4);
  QTest::mouseRelease(up, Qt::LeftButton);
  EXPECT_EQ(client_->sent, (std::vector<Sent>{FakePanelClient::ptz(3, 0, 1), FakePanelClient::ptz(3, 0, 2)}));
  EXPECT_TRUE(other->sent.empty());
  // A disconnection disables the buttons under the held one: its stop goes first.
  QTest::mousePress(up, Qt::LeftButton);
  timers_.advance(0.2);
  other->connected = false;
  other->disconnected = true;
  // After this state the other client reports disconnected. Its start and stop are both sent at
  // once, before the button is released.
  postState(4);
  EXPECT_FALSE(up->isEnabled());
  EXPECT_EQ(other->sent, (std::vector<Sent>{FakePanelClient::ptz(3, 2, 1), FakePanelClient::ptz(3, 2, 2)}));
  QTest::mouseRelease(up, Qt::LeftButton);
  // Releasing the now disabled button sends no second stop.
  EXPECT_EQ(other->sent.size(), 2u);
}

TEST_F(SitePanelTest, WindowDeactivationStopsAHeldButton) {
  selectCamera(0);
  panel_->selectPanel(1);
  QTest::mousePress(control_->PTZButton(6), Qt::LeftButton);
  timers_.advance(0.2);
  // The press alone must already have sent its start, so the stop checked below comes from the
  // deactivation.
  ASSERT_EQ(client_->sent.size(), 1u);
  QEvent deactivate(QEvent::WindowDeactivate);
  // The event goes to the top-level window, not to the button.
  QApplication::sendEvent(&window_, &deactivate);
  EXPECT_EQ(client_->sent, (std::vector<Sent>{FakePanelClient::ptz(2, 0, 1), FakePanelClient::ptz(2, 0, 2)}));
  // The core no longer counts the hold as continued after the deactivation.
  EXPECT_FALSE(panel_->core()->isContinued());
}

TEST_F(SitePanelTest, PresetMenusCarryTheirIndexAndLabel) {
  selectCamera(0);
  std::vector<QString> labels;
  // Label 1 is made empty and label 2 holds an ampersand, to test both the "index." prefix with no
  // label and the escaping.
  for (int i = 0; i < 16; ++i) labels.push_back(i == 2 ? QStringLiteral("R&D") : QStringLiteral("p%1").arg(i));
  labels[1] = QString();
  control_->updatePresetLabelArray(labels);
  // Both menus are built from the same label array and must agree item for item. Each item's text
  // is its 1-based index plus the label, with "&" doubled so Qt shows it rather than using it as a
  // shortcut. Each item's data list holds the 0-based index first.
  for (QMenu* menu : {control_->setPresetMenu(), control_->moveToPresetMenu()}) {
    SCOPED_TRACE(menu->objectName().toStdString());
    // 16 items under the pop-up's fixed title.
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 16);
    EXPECT_EQ(items[0]->text(), QStringLiteral("1.p0"));
    EXPECT_EQ(items[0]->data().toList().value(0).toInt(), 0);
    EXPECT_EQ(items[1]->text(), QStringLiteral("2."));
    EXPECT_EQ(items[2]->text(), QStringLiteral("3.R&&D"));  // shows "3.R&D"
    EXPECT_EQ(items[15]->data().toList().value(0).toInt(), 15);
  }
  EXPECT_EQ(control_->setPresetButton()->text(), QStringLiteral("Set Preset"));
  // The tool tip holds the plain label, with no index and no escaping.
  EXPECT_EQ(control_->setPresetMenu()->actions()[0]->toolTip(), QStringLiteral("p0"));
  // The chosen item's label travels in the item, not through its tool tip.
  std::vector<std::pair<int, QString>> chosen;
  QObject::connect(control_, &ControlView::setPresetChosen,
                   [&](int tag, const QString& l) { chosen.emplace_back(tag, l); });
  control_->setPresetMenu()->actions()[1]->trigger();
  ASSERT_EQ(chosen.size(), 1u);
  // The empty label reaches the slot as an empty string together with its 0-based index.
  EXPECT_EQ(chosen[0], std::make_pair(1, QString()));
  // Triggering the set-preset item also opens the sheet, which is closed here before the test goes
  // on.
  panel_->presetLabelWindow()->reject();
  // Updating one label by its 0-based index rewrites that item in both menus and its tool tip. For
  // example, index 4 becomes "5.Loading bay".
  control_->updatePresetLabel(QStringLiteral("Loading bay"), 4);
  EXPECT_EQ(control_->setPresetMenu()->actions()[4]->text(), QStringLiteral("5.Loading bay"));
  EXPECT_EQ(control_->moveToPresetMenu()->actions()[4]->text(), QStringLiteral("5.Loading bay"));
  EXPECT_EQ(control_->setPresetMenu()->actions()[4]->toolTip(), QStringLiteral("Loading bay"));
  control_->clearPresetMenu();
  EXPECT_TRUE(control_->setPresetMenu()->actions().isEmpty());
  EXPECT_TRUE(control_->moveToPresetMenu()->actions().isEmpty());
}

TEST_F(SitePanelTest, SavingAPresetThroughTheSheet) {
  selectCamera(0);
  // This state makes the panel load camera 0's three labels, so the menu holds exactly three
  // items.
  postState(10);
  ASSERT_EQ(control_->setPresetMenu()->actions().size(), 3);
  control_->setPresetMenu()->actions()[2]->trigger();  // "3.gate"
  PTZPresetLabelWindow* sheet = panel_->presetLabelWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  // The sheet's title counts from 1 and its field starts with the chosen item's current label.
  EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("presetTitle"))->text(), QStringLiteral("PTZ Preset 3"));
  QLineEdit* field = sheet->findChild<QLineEdit*>(QStringLiteral("presetLabelField"));
  EXPECT_EQ(field->text(), QStringLiteral("gate"));
  // Selects the whole field first, so the typed text replaces "gate" rather than adding to it.
  test::selectAll(field);
  test::typeText(field, QStringLiteral("Gate 2"));
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
  // The save carries camera 0, the 0-based preset index 2 and the new label. The menu item then
  // shows the new label without any further state change.
  EXPECT_EQ(client_->sent, (std::vector<Sent>{FakePanelClient::save(0, 2, "Gate 2")}));
  EXPECT_EQ(control_->setPresetMenu()->actions()[2]->text(), QStringLiteral("3.Gate 2"));
  control_->moveToPresetMenu()->actions()[2]->trigger();
  EXPECT_EQ(client_->sent.back(), FakePanelClient::move(0, 2));
}

// The wall is unbound while the sheet is open. Pressing Done then sends nothing, leaves the label
// as it was, and logs that the preset was not saved.
TEST_F(SitePanelTest, UnbindingUnderTheOpenSheetSendsNothing) {
  selectCamera(0);
  postState(10);
  control_->setPresetMenu()->actions()[0]->trigger();
  PTZPresetLabelWindow* sheet = panel_->presetLabelWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
  wall_.unbind();
  postState(1);
  test::LogCapture log;
  QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
  EXPECT_TRUE(client_->sent.empty());
  EXPECT_EQ(control_->setPresetMenu()->actions()[0]->text(), QStringLiteral("1.door"));
  EXPECT_TRUE(log.contains("not saved"));
}

TEST_F(SitePanelTest, AlarmTogglesGoToTheSelectedClient) {
  selectCamera(0);
  // The alarm toggle goes to the client of the selected camera, carrying the given number and
  // state.
  panel_->changeAlarmState(3, true);
  EXPECT_EQ(client_->sent, (std::vector<Sent>{FakePanelClient::alarm(3, true)}));
}

// Uses a panel with no wall. The site name is shown as plain text, so HTML tags appear literally.
// An auto-detected site shows "Auto Detection" instead of its address, and a site with no
// description leaves the info field empty.
TEST(ControlViewTest, ShowsTheSitePlainlyAndAutoDetectedAddressesAsSuch) {
  SitePanelController panel;
  ControlView* view = panel.controlView();
  auto site = test::site(QStringLiteral("<b>Depot</b>"));
  site->setAutoDetect(true);
  view->showSiteStatus(site, QStringLiteral("CAM1"));
  EXPECT_EQ(view->siteNameField()->text(), QStringLiteral("<b>Depot</b>"));
  EXPECT_EQ(view->siteNameField()->textFormat(), Qt::PlainText);
  EXPECT_EQ(view->addressField()->text(), QStringLiteral("Auto Detection"));
  EXPECT_EQ(view->siteInfoField()->text(), QString());  // no description
  EXPECT_EQ(view->cameraTitleField()->text(), QStringLiteral("CAM1"));
  site->setAutoDetect(false);
  view->showSiteStatus(site, std::nullopt);
  EXPECT_EQ(view->addressField()->text(), QStringLiteral("192.0.2.7"));
  EXPECT_EQ(view->cameraTitleField()->text(), QString());
  // With no site, all four fields are cleared, even though a camera title is given.
  view->showSiteStatus(nullptr, QStringLiteral("CAM1"));
  for (QLabel* field : {view->siteNameField(), view->addressField(), view->siteInfoField(), view->cameraTitleField()})
    EXPECT_EQ(field->text(), QString());
}

// Row r of the site box has its middle from x 44 at 8 + 21 r from the top; the bars are
// 20 high at 101 from the top and 103 + 20 above the bottom.
void expectPainted(const QImage& page, int width, int height) {
  // Width of the site box's text fields, as checked in the layout test: 125 at width 213 and 162
  // at width 250.
  const int fields = width - 88;
  // Needs more than four pixels so that both sample points lie inside the stretched middle. The
  // first point is at x 45 and the last at x 44 + fields - 2, for example x 167 at width 213.
  ASSERT_GT(fields, 4);
  // Expected colours are read from the same images the page is painted with, not written in as
  // numbers.
  const QColor rowMiddle =
      QColor(imageResource(QStringLiteral("right_dvr_info_bg_2"), QStringLiteral("png")).pixel(1, 5));
  const QColor bar =
      QColor(imageResource(QStringLiteral("color_control_title_bg"), QStringLiteral("png")).pixel(1, 10));
  for (int r = 0; r < 4; ++r) {
    // Above the row's text field, at both ends of the stretched middle.
    EXPECT_EQ(QColor(page.pixel(45, 8 + 21 * r + 1)), rowMiddle) << r;
    EXPECT_EQ(QColor(page.pixel(44 + fields - 2, 8 + 21 * r + 1)), rowMiddle) << r;
  }
  EXPECT_EQ(QColor(page.pixel(3, 95)), QColor(Qt::white));  // the white box below the rows
  // Samples the upper bar at y 111, and the lower bar at height - 113, for example y 406 at height
  // 519.
  EXPECT_EQ(QColor(page.pixel(width - 2, 101 + 10)), bar);
  EXPECT_EQ(QColor(page.pixel(width - 2, height - 103 - 10)), bar);
  // Fifteen pixels above the lower bar, at y 391 for height 519, only the page's own background
  // shows.
  EXPECT_EQ(QColor(page.pixel(width - 2, height - 103 - 25)), QColor(242, 242, 242));  // the page's grey
}

TEST(ControlViewTest, PageAtTheDesignSizeAndTaller) {
  // Registers the resources before the page is painted and before expectPainted loads its
  // reference images.
  registerResources();
  struct Case {
    int width, height;
    const char* screenshot;
  } cases[] = {{213, 519, "control-213x519.png"}, {250, 600, "control-250x600.png"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenshot);
    SitePanelController panel;
    test::FakePanelWall wall;
    test::FakeDVRInfoView dvr;
    test::FakeTimerFactory timers;
    panel.awake(wall, &dvr, timers);
    auto client = std::make_shared<FakePanelClient>();
    client->cameras = {camera(0, "Loading Dock East")};
    client->labels = {{"Gate", "Ramp", "", "Office"}};
    auto site = test::site(QStringLiteral("Warehouse North"));
    site->setDvrInfo(QStringLiteral("16-channel recorder"));
    wall.select(client, 0, {site});
    emit wall.viewSignals().selectedPlaneChanged();
    panel.selectPanel(1);
    // The panel is 32 pixels taller than the case because the control page is given exactly the
    // case's height, which the check below asserts.
    panel.resize(c.width, c.height + 32);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    ControlView* view = panel.controlView();
    ASSERT_EQ(view->size(), QSize(c.width, c.height));
    // Both values are the design size minus the actual size. For example, at 250x600 the width
    // value is -37 and the height value is -81.
    EXPECT_EQ(view->changedViewWidthValue(), 213 - c.width);
    EXPECT_EQ(view->changedViewHeightValue(), 519 - c.height);
    for (QLabel* field : {view->siteNameField(), view->addressField(), view->siteInfoField(), view->cameraTitleField()})
      EXPECT_EQ(field->width(), c.width - 88);
    // The colour section keeps its place above the bottom edge, inside the view.
    for (QWidget* control : view->findChildren<QSlider*>()) {
      // Every slider stays in the bottom 103 pixels of the page: y 416 or lower at height 519, and
      // y 497 or lower at height 600.
      EXPECT_GE(control->y(), c.height - 103);
      EXPECT_LE(control->geometry().right(), c.width - 1);
    }
    QPushButton* reset = view->findChild<QPushButton*>(QStringLiteral("resetColorControlsButton"));
    // The reset button must lie wholly inside the view at both sizes.
    EXPECT_LE(reset->geometry().bottom(), c.height - 1);
    EXPECT_LE(reset->geometry().right(), c.width - 1);
    const QImage page = view->grab().toImage();
    expectPainted(page, c.width, c.height);
    // The screenshot is taken after the checks, so a failed layout check is reported before any
    // image is saved.
    saveScreenshot(*view, QString::fromLatin1(c.screenshot));
  }
}

}  // namespace
}  // namespace zelvo
