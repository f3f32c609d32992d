// The main window's controls: connecting from the tree, the login question, colour and
// volume, the buttons that follow the wall, the sequence timer, the warning in the
// toolbar, remote setup, which menu items may run, and where the keyboard starts and goes.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <string>
#include <vector>

#include "ViewControllers/MainWindow/AddressBookActions.h"
#include "ViewControllers/Dialogs/LoginWindowController.h"
#include "ViewControllers/MainWindow/LayoutMenuController.h"
#include "ViewControllers/MainWindow/MainWindowPanes.h"
#include "ViewControllers/MainWindow/RemoteSetupToggle.h"
#include "ViewControllers/MainWindow/VolumeControl.h"
#include "ViewControllers/SitePanel/ColorControls.h"
#include "ViewControllers/Dialogs/PreferenceController.h"
#include "ViewControllers/Wall/VideoView.h"
#include "tests/ViewControllers/MainWindowFixture.h"
#include "tests/support/Wait.h"
#include "ui_MainWindowController.h"

namespace zelvo::test {
namespace {

using MainWindowTest = MainWindowFixture;

// Returns the index-th child as a ChildNode, or null when the node is null, the index is past the
// end, or the child is some other kind. Callers can then ASSERT_NE on a missing row instead of
// crashing.
std::shared_ptr<ChildNode> child(const std::shared_ptr<ChildNode>& node, size_t index) {
  return node && index < node->children().size() ? std::dynamic_pointer_cast<ChildNode>(node->children()[index])
                                                 : nullptr;
}

TEST_F(MainWindowTest, ConnectOnACameraRowShowsOnlyThatCameraOnPlaneZeroAfterDisconnectingAll) {
  auto lobby = storeSite("Lobby", 4);
  auto gate = storeSite("Gate", 4);
  open();
  // Gate is bound at plane 10 beforehand, so the test can show that connecting drops every other
  // client.
  bindSite(gate, 10);
  ASSERT_EQ(clients_.madeCount(), 1u);
  auto camera = child(siteNode("Lobby"), 2);
  ASSERT_NE(camera, nullptr);
  // The third row under Lobby carries camera index 3, so the row's position and the camera's index
  // differ, and the check on plane 0 proves the row's index was used.
  ASSERT_EQ(camera->index(), 3);
  select(camera);
  window_->connectSelected();
  EXPECT_EQ(toolbarResets_, 1) << "the toolbar information is reset";
  VideoViewController& wall = *window_->videoViewController();
  EXPECT_EQ(wall.boundNetworkClientCount(), 1);
  EXPECT_FALSE(wall.hasNetworkClientForPlane(10)) << "everything else was disconnected first";
  ASSERT_TRUE(wall.hasNetworkClientForPlane(0));
  EXPECT_FALSE(wall.hasNetworkClientForPlane(1));
  EXPECT_EQ(wall.siteInfoForPlane(0)->name(), std::optional<QString>("Lobby"));
  // The row's archived site info carries that same camera index.
  EXPECT_EQ(unarchiveSiteInfo(camera->data())->index(), std::optional<qint64>(3));
}

TEST_F(MainWindowTest, ConnectOnASiteRowShowsTheWholeSite) {
  storeSite("Lobby", 4);
  open();
  select(siteNode("Lobby"));
  window_->connectSelected();
  VideoViewController& wall = *window_->videoViewController();
  // A site of four cameras fills planes 0 through 3 and leaves plane 4 empty.
  for (int64_t plane = 0; plane < 4; ++plane) EXPECT_TRUE(wall.hasNetworkClientForPlane(plane)) << plane;
  EXPECT_FALSE(wall.hasNetworkClientForPlane(4));
}

// A section row stands for no recorder: connecting and remote setup do nothing there.
TEST_F(MainWindowTest, SectionRowsConnectNothing) {
  open();
  // A bare ChildNode, not taken from the store, plays the section row.
  auto section = std::make_shared<ChildNode>();
  tree().setSelectedNode(section);
  window_->validateActions();
  EXPECT_FALSE(window_->findChild<QAction*>("actionConnect")->isEnabled());
  EXPECT_FALSE(window_->findChild<QAction*>("actionRemoteSetup")->isEnabled());
  // The actions are called even though they are disabled, and still nothing is made, opened or
  // reset. So the methods guard themselves, not only the menu.
  window_->connectSelected();
  window_->remoteSetupToggle()->connectSetupFromMenu();
  EXPECT_EQ(clients_.madeCount(), 0u);
  EXPECT_TRUE(remoteSetups_.empty());
  EXPECT_EQ(toolbarResets_, 0);
}

// autoLogin and autoDetect are set on the site, where nullopt leaves them unset. onWall puts a
// client for the same row on the wall in clientState, and asks is the expected answer.
struct LoginCase {
  const char* name;
  std::optional<bool> autoLogin;
  std::optional<bool> autoDetect;
  FakeState clientState;  // of a client already on the wall for the site (Disconnected: none)
  bool onWall;
  bool asks;
};

class MainWindowLoginTest : public MainWindowFixture, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(MainWindowLoginTest, AsksForLoginDetailsOnlyWhenNeeded) {
  const LoginCase& c = GetParam();
  auto row = storeSite("Lobby", 4);
  open();
  auto site = SiteInfo::makeSiteInfo(*row);
  site->setAutoLogin(c.autoLogin);
  site->setAutoDetect(c.autoDetect);
  if (c.onWall) {
    // The wall's client for the same recorder, connected without a question.
    std::shared_ptr<SiteInfo> onWall = SiteInfo::makeSiteInfo(*row);
    window_->videoViewController()->connectToSite(onWall, 20);
    ASSERT_EQ(clients_.madeCount(), 1u);
    // This is the only client made, as asserted above; its state is forced so the check sees a
    // client that is connected or only connecting.
    clients_.client(0)->setState(c.clientState);
  }
  EXPECT_EQ(window_->isLoginRequiredForSiteInfo(*site), c.asks);
}

// Reading the table: auto login without auto detect never asks, and an unset or false auto login
// asks. Auto detect asks too, unless a client for the site is already Connected; one that is only
// Connecting does not count.
INSTANTIATE_TEST_SUITE_P(
    Table, MainWindowLoginTest,
    ::testing::Values(LoginCase{"AutoLoginWithDetails", true, false, FakeState::Disconnected, false, false},
                      LoginCase{"NoAutoLogin", false, false, FakeState::Disconnected, false, true},
                      LoginCase{"AutoLoginUnset", std::nullopt, false, FakeState::Disconnected, false, true},
                      LoginCase{"AutoDetected", true, true, FakeState::Disconnected, false, true},
                      LoginCase{"AutoDetectedConnected", true, true, FakeState::Connected, true, false},
                      LoginCase{"NoAutoLoginConnected", false, false, FakeState::Connected, true, false},
                      LoginCase{"AutoDetectedOnlyBound", true, true, FakeState::Connecting, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, TheLoginSheetFillsTheRecordOrCancels) {
  open();
  auto site = SiteInfo::create();
  site->setName(QString("Lobby"));
  site->setAutoLogin(false);
  // The reject is queued on the event loop, so it reaches the login sheet only after the request
  // has shown it. A cancel makes the call return false and leaves the site without a user.
  QTimer::singleShot(0, window_.get(), [this] { window_->loginWindowController()->reject(); });
  EXPECT_FALSE(window_->requestLoginInfoForSiteInfo(site));
  EXPECT_FALSE(site->user().has_value());
}

TEST_F(MainWindowTest, ColourControlsAreOffAtZeroWithoutAClientAndResetSendsZeros) {
  open();
  ColorControls& colors = window_->ui()->sitePanel->colorControls();
  // Without a client, all four sliders start disabled and at zero.
  for (int i = 0; i < 4; ++i) {
    QSlider* slider = colors.slider(i);
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(slider->isEnabled());
    EXPECT_EQ(slider->value(), 0);
  }
  auto row = storeSite("Lobby", 4);
  bindSite(row);
  // A plane keeps its colours in the wall's screen, made at the wall's first paint.
  ASSERT_TRUE(waitUntil([&] { return window_->videoView()->hasScreen(); }));
  // Plane 1 is selected and the controls are refreshed, because the sliders only enable for a
  // selected plane that has a client.
  window_->videoView()->setSelectedPlane(1);
  window_->updateColorControls();
  EXPECT_TRUE(colors.slider(0)->isEnabled());
  // The slider's value over 100 becomes the brightness, so 40 reads as 0.4. Reset then writes a
  // default configuration and brings slider 2 back to 0.
  colors.slider(2)->setValue(40);
  EXPECT_FLOAT_EQ(window_->videoView()->getCameraConfigurationFromSelectedPlane().brightness, 0.4f);
  colors.reset();
  EXPECT_EQ(window_->videoView()->getCameraConfigurationFromSelectedPlane(), CameraConfiguration{});
  EXPECT_EQ(colors.slider(2)->value(), 0);
}

TEST_F(MainWindowTest, TheVolumeSliderShowsTheGainAndSetsIt) {
  gain_ = 0.5f;
  open();
  QSlider* volume = window_->ui()->volumeSlider;
  // On the 0 to 100 slider, a gain of 0.5 shows as 50; moving the slider to 25 sets the gain to
  // 0.25.
  EXPECT_EQ(volume->maximum(), 100);
  EXPECT_EQ(volume->value(), 50);
  window_->volumeControl()->mute();
  EXPECT_EQ(gain_, 0.0f);
  window_->volumeControl()->maximize();
  EXPECT_EQ(gain_, 1.0f);
  volume->setValue(25);
  EXPECT_FLOAT_EQ(gain_, 0.25f);
}

TEST_F(MainWindowTest, FavouriteAndDisconnectFollowWhetherAnyPlaneIsBound) {
  auto row = storeSite("Lobby", 2);
  open();
  QToolButton* favorite = window_->ui()->favoriteButton;
  QToolButton* disconnect = window_->ui()->disconnectButton;
  // Both buttons stay disabled until some plane is bound, and go disabled again once every plane
  // is unbound.
  EXPECT_FALSE(favorite->isEnabled());
  EXPECT_FALSE(disconnect->isEnabled());
  bindSite(row);
  EXPECT_TRUE(favorite->isEnabled());
  EXPECT_TRUE(disconnect->isEnabled());
  window_->videoViewController()->unbindAllPlanes();
  EXPECT_FALSE(favorite->isEnabled());
  EXPECT_FALSE(disconnect->isEnabled());
}

// The menu item and the toolbar star follow one rule, so neither a shortcut nor a click
// stores an empty wall.
TEST_F(MainWindowTest, AddFavoriteFollowsTheStar) {
  auto row = storeSite("Lobby", 2);
  open();
  QAction* item = window_->ui()->actionAddFavorite;
  QToolButton* star = window_->ui()->favoriteButton;
  window_->validateActions();
  EXPECT_FALSE(item->isEnabled());
  EXPECT_FALSE(star->isEnabled());
  // Triggering the item and clicking the star while they are disabled store no favourite; once a
  // site is bound, one trigger stores one favourite that has cameras.
  item->trigger();
  star->click();
  EXPECT_TRUE(all<Favorite>().empty());
  bindSite(row);
  EXPECT_TRUE(item->isEnabled());
  EXPECT_TRUE(star->isEnabled());
  item->trigger();
  ASSERT_EQ(all<Favorite>().size(), 1u);
  EXPECT_FALSE(all<Favorite>().front()->cameras().empty());
  window_->videoViewController()->unbindAllPlanes();
  EXPECT_FALSE(item->isEnabled());
  EXPECT_FALSE(star->isEnabled());
}

// Qt's timers on the main thread, each period a thousandth of what was asked, so that a
// tour of seconds turns within milliseconds; each timer reports its firings.
class ShortenedQtTimers : public TimerFactory {
 public:
  // The period is divided by 1000, so a 5 s tour fires every 5 ms. The fired hook runs after the
  // tour's own action, so it counts only real firings.
  std::unique_ptr<RepeatingTimer> scheduleRepeating(double seconds, std::function<void()> action) override {
    auto timer = mainThreadTimerFactory().scheduleRepeating(seconds / 1000.0, [this, action = std::move(action)] {
      action();
      if (fired) fired();
    });
    // The Qt timer is wrapped so that interval() reports the seconds asked for, not the shortened
    // period.
    return std::make_unique<Asked>(seconds, std::move(timer));
  }
  std::function<void()> fired;

 private:
  // Says the period that was asked for.
  class Asked : public RepeatingTimer {
   public:
    Asked(double seconds, std::unique_ptr<RepeatingTimer> timer) : seconds_(seconds), timer_(std::move(timer)) {}
    double interval() const override { return seconds_; }

   private:
    double seconds_;
    // The wrapper owns the Qt timer, so the timer lasts exactly as long as the wrapper handed to
    // the sequencer.
    std::unique_ptr<RepeatingTimer> timer_;
  };
};

TEST_F(MainWindowTest, TheSequenceTimerRunsWhileTheToggleIsOnAndFiresWhileAMenuIsOpen) {
  // With 0 stored, the first click below yields 5.0, the shortest tour.
  preferences_.values[PreferenceSequenceIntervalKey] = 0;  // broken: the shortest tour instead
  ShortenedQtTimers timers;
  sequenceTimers_ = &timers;
  open();
  const WallSequencer& sequencer = window_->layoutMenu()->sequencer();
  QToolButton* sequence = window_->ui()->sequenceButton;
  // Changing the interval while the toggle is off leaves no timer, so interval() stays nullopt.
  // While it is on, 9 replaces the 5.
  window_->sequenceIntervalChanged(7);
  EXPECT_EQ(sequencer.interval(), std::nullopt) << "a new interval while off starts nothing";
  sequence->click();
  ASSERT_NE(sequencer.interval(), std::nullopt);
  EXPECT_EQ(sequencer.interval(), 5.0);
  window_->sequenceIntervalChanged(9);
  EXPECT_EQ(sequencer.interval(), 9.0);

  // The timer must fire inside the menu's own loop.
  QMenu* menu = window_->ui()->menuFile;
  int ticks = 0;
  // The hook closes the menu on the second firing, which ends exec; ticks of at least 2 prove the
  // timer ran inside the menu's loop.
  timers.fired = [&] {
    if (++ticks == 2) menu->close();
  };
  // A limit so that a timer that never fires fails instead of hanging.
  QTimer::singleShot(10000, menu, &QMenu::close);
  menu->exec(QPoint(10, 10));
  EXPECT_GE(ticks, 2) << "the timer fired while the menu ran";

  sequence->click();
  EXPECT_EQ(sequencer.interval(), std::nullopt);
  // The hook captures ticks and menu by reference, and ticks is destroyed before timers. Clearing
  // the hook keeps a late firing from reaching a variable that no longer exists.
  timers.fired = nullptr;
}

TEST_F(MainWindowTest, TheToolbarWarningOpensACollapsedPanelOnTheLog) {
  open();
  QToolButton* panelSegment = window_->ui()->panelPaneSegment;
  // Clicking the segment collapses the panel pane; finishing the animations and processing events
  // makes it really hidden before the warning is clicked.
  panelSegment->click();
  window_->panes()->finishAnimations();
  QApplication::processEvents();
  ASSERT_TRUE(window_->ui()->rightSideView->isHidden());
  // One warning click asks the panel for page 2, checks the segment again, and reopens the pane at
  // width 213.
  window_->toolbarInfoViewWarningClicked();
  EXPECT_EQ(panelPages_, std::vector<int>{2});
  EXPECT_TRUE(panelSegment->isChecked());
  window_->panes()->finishAnimations();
  QApplication::processEvents();
  EXPECT_FALSE(window_->ui()->rightSideView->isHidden());
  EXPECT_EQ(window_->ui()->rightSideView->width(), 213);
}

TEST_F(MainWindowTest, RemoteSetupWithNoSiteTurnsTheToggleBackOff) {
  open();
  QToolButton* setup = window_->ui()->remoteSetupButton;
  // Forcing the button on with no site bound shows that the click unchecks itself when no window
  // opens.
  setup->setEnabled(true);
  setup->click();
  EXPECT_FALSE(setup->isChecked()) << "no window opened, so the toggle is off again";
  EXPECT_TRUE(remoteSetups_.empty());

  auto row = storeSite("Lobby", 2);
  bindSite(row);
  EXPECT_TRUE(setup->isEnabled());
  setup->click();
  EXPECT_TRUE(setup->isChecked());
  ASSERT_EQ(remoteSetups_.size(), 1u);
  // The window's closing notice unchecks the toggle. The next click opens a window again, and the
  // one after it closes it, which is the single close counted.
  window_->remoteSetupToggle()->remoteSetupWindowWillClose();
  EXPECT_FALSE(setup->isChecked());
  setup->click();
  setup->click();
  EXPECT_EQ(remoteSetupCloses_, 1);
}

struct MenuCase {
  const char* name;
  int node;  // 0 none, 1 site row, 2 camera row, 3 favourite row
  bool editRemove;
  bool remoteSetup;
  bool connect;
};

class MainWindowMenuTest : public MainWindowFixture, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MainWindowMenuTest, MenuItemsFollowTheSelectedRow) {
  const MenuCase& c = GetParam();
  storeSite("Lobby", 2);
  open();
  // The favourite is added first so that node 3 can find its row under the name it is given.
  window_->addressBookActions().addFavorite();
  std::shared_ptr<ChildNode> node;
  if (c.node == 1) node = siteNode("Lobby");
  if (c.node == 2) node = child(siteNode("Lobby"), 0);
  if (c.node == 3) node = favoriteNode("Untitled Favorite");
  if (node) select(node);
  else tree().setSelectedNode(nullptr);
  window_->validateActions();
  auto enabled = [&](const char* name) { return window_->findChild<QAction*>(name)->isEnabled(); };
  EXPECT_EQ(enabled("actionEditSite"), c.editRemove);
  EXPECT_EQ(enabled("actionRemoveSite"), c.editRemove);
  EXPECT_EQ(enabled("actionRemoteSetup"), c.remoteSetup);
  EXPECT_EQ(enabled("actionConnect"), c.connect);
  EXPECT_TRUE(enabled("actionLayout1x1"));
  EXPECT_TRUE(enabled("actionLayout8x8"));
  EXPECT_TRUE(enabled("actionQuit"));
  // An empty address book has no row to select: adding never waits for a selection.
  EXPECT_TRUE(enabled("actionAddSite"));
  EXPECT_FALSE(enabled("actionAddFavorite")) << "an empty wall is no favourite";
}

// A site row enables every command. A camera row loses edit and remove, a favourite row loses
// remote setup, and no selection leaves none of the four enabled.
INSTANTIATE_TEST_SUITE_P(Table, MainWindowMenuTest,
                         ::testing::Values(MenuCase{"Nothing", 0, false, false, false},
                                           MenuCase{"SiteRow", 1, true, true, true},
                                           MenuCase{"CameraRow", 2, false, true, true},
                                           MenuCase{"FavoriteRow", 3, true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, LayoutsFromTheMenuAndTheSegments) {
  open();
  LayoutMenuController& layouts = *window_->layoutMenu();
  // At tag 0, a one-plane page, the previous segment is disabled and the popup reads "1 x 1".
  // changeLayout(1) turns one page on, so the first plane is 1 and previous enables;
  // changeLayout(0) turns back.
  layouts.handleLayoutMenu(0);
  EXPECT_EQ(window_->videoView()->layout(), 0);
  EXPECT_FALSE(window_->ui()->previousLayoutSegment->isEnabled());
  EXPECT_TRUE(window_->findChild<QAction*>("actionLayout1x1")->isChecked());
  EXPECT_EQ(window_->ui()->layoutPopupButton->text(), "1 x 1");
  layouts.changeLayout(1);
  EXPECT_EQ(window_->videoView()->firstPlaneInCurrentLayout(), 1) << "the next page";
  EXPECT_TRUE(window_->ui()->previousLayoutSegment->isEnabled());
  layouts.changeLayout(0);
  EXPECT_EQ(window_->videoView()->firstPlaneInCurrentLayout(), 0);
  layouts.handleLayoutMenu(9);
  EXPECT_EQ(window_->videoView()->layout(), 0) << "an unknown tag does nothing";
  // Tag 7 is the last valid layout, so the next segment disables there.
  layouts.handleLayoutMenu(7);
  EXPECT_FALSE(window_->ui()->nextLayoutSegment->isEnabled());
}

TEST(MainWindowLayoutTagDeathTest, AnUnknownLayoutIsAProgrammingError) {
  EXPECT_EQ(LayoutMenuController::layoutMenuItemTag(7), 7);
  // Tags 0 through 7 come back unchanged; 8 ends the process with "Invalid Layout".
  EXPECT_DEATH(LayoutMenuController::layoutMenuItemTag(8), "Invalid Layout");
}

TEST_F(MainWindowTest, TheWindowIsNeverNarrowerThanTheDividersNeed) {
  open();
  EXPECT_GE(window_->minimumWidth(), 900);
  // A resize below the minimum is clamped, so the width stays at least 900.
  window_->resize(700, 600);
  QApplication::processEvents();
  EXPECT_GE(window_->width(), 900);
}

TEST_F(MainWindowTest, TheSitePanelFillsItsPaneWhenTheDividerWidensIt) {
  open();
  QWidget* pane = window_->ui()->rightSideView;
  // The pane is widened by 100 to the left; the site panel must then fill it exactly from its
  // origin.
  pane->setGeometry(pane->x() - 100, pane->y(), pane->width() + 100, pane->height());
  QApplication::processEvents();
  EXPECT_EQ(window_->ui()->sitePanel->geometry(), QRect(QPoint(0, 0), pane->size()));
}

TEST_F(MainWindowTest, ACloseThatTheApplicationRefusesKeepsTheWindow) {
  open();
  int asked = 0;
  bool answer = false;
  // The check runs once for each close. A false answer makes close return false and keeps the
  // window visible, and the second close passes, so it was asked twice.
  window_->setTerminationCheck([&] {
    ++asked;
    return answer;
  });
  EXPECT_FALSE(window_->close());
  EXPECT_TRUE(window_->isVisible());
  answer = true;
  EXPECT_TRUE(window_->close());
  EXPECT_EQ(asked, 2);
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

// Copy and Delete act on the wall while it has the focus, else Delete acts on the tree.
TEST_F(MainWindowTest, CopyAndDeleteGoToTheWallWhenItHasTheFocus) {
  storeSite("Lobby", 2);
  open();
  int wallDeletes = 0;
  QObject::connect(&window_->videoView()->viewSignals(), &VideoViewSignals::deleteRequested, window_.get(),
                   [&] { ++wallDeletes; });
  select(siteNode("Lobby"));
  window_->activateWindow();
  window_->videoView()->setFocus();
  // Focus changes arrive through events once the window is active, hence the wait.
  ASSERT_TRUE(waitUntil([&] { return window_->videoView()->hasFocus(); }));
  QAction* remove = window_->findChild<QAction*>("actionDelete");
  // Action states are re-validated after each focus move, since Copy and Delete follow the focus.
  window_->validateActions();
  EXPECT_TRUE(remove->isEnabled());
  EXPECT_FALSE(window_->findChild<QAction*>("actionCopy")->isEnabled()) << "an empty plane has no picture to copy";
  remove->trigger();
  EXPECT_EQ(wallDeletes, 1);
  EXPECT_EQ(removeQuestions_, 0) << "the tree's site stays";

  window_->siteTreeViewController()->outlineView()->setFocus();
  ASSERT_TRUE(waitUntil([&] { return !window_->videoView()->hasFocus(); }));
  window_->validateActions();
  remove->trigger();
  EXPECT_EQ(wallDeletes, 1);
  EXPECT_EQ(removeQuestions_, 1) << "the selected site is asked about";
}

// What the keyboard finds when the window opens: the focus on the tree's outline, and Tab
// walking the window's controls pane by pane, left to right, back round to the outline;
// Shift+Tab walks them the other way.
using MainWindowFocusTest = MainWindowFixture;

// A widget by its name, or by its class inside its nearest named ancestor.
std::string focusName(const QWidget* widget) {
  // A null widget is named "(nothing)". When no ancestor has a name, the text ends after "in ".
  if (!widget) return "(nothing)";
  if (!widget->objectName().isEmpty()) return widget->objectName().toStdString();
  const QWidget* named = widget->parentWidget();
  while (named && named->objectName().isEmpty()) named = named->parentWidget();
  return std::string(widget->metaObject()->className()) + " in " + (named ? named->objectName().toStdString() : "");
}

// Where the focus goes at each press of the key, until it comes back to where it started
// (or stays: a widget that keeps the key).
std::vector<std::string> walkFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  std::vector<std::string> walk;
  QWidget* const start = QApplication::focusWidget();
  // Each step presses the key on the current widget and records where the focus lands. It stops on
  // returning to the start or on staying put, and the cap of 100 ends a cycle that never returns.
  for (QWidget* at = start; walk.size() < 100;) {
    QTest::keyClick(at, key, modifiers);
    QWidget* next = QApplication::focusWidget();
    walk.push_back(focusName(next));
    if (next == start || next == at) break;
    at = next;
  }
  return walk;
}

TEST_F(MainWindowFocusTest, TheWindowOpensOnTheOutlineAndTabWalksThePanesInOrder) {
  storeSite("Lobby", 2);
  MainWindowController& window = open();
  // Activation and the first focus come asynchronously, so both are awaited before reading the
  // focus.
  ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow() && QApplication::focusWidget(); }));
  EXPECT_EQ(focusName(QApplication::focusWidget()), "outlineView");

  // The tree pane, the wall, the site panel, then the toolbar's items, and round again.
  const std::vector<std::string> tabOrder = {
      "treeSearchField",
      "videoView",
      "statusTabButton",
      "nextLayoutSegment", "layoutPopupButton", "sequenceButton", "treePaneSegment", "panelPaneSegment",
      "volumeMute", "volumeSlider", "volumeMaximize",
      "outlineView",
  };
  EXPECT_EQ(walkFocus(Qt::Key_Tab), tabOrder);
  // The back order is the forward order reversed without its last entry, with the outline
  // appended. So Shift+Tab from the outline goes first to volumeMaximize, then back to
  // treeSearchField, and ends on outlineView.
  std::vector<std::string> backTabOrder(tabOrder.rbegin() + 1, tabOrder.rend());
  backTabOrder.push_back(tabOrder.back());
  EXPECT_EQ(walkFocus(Qt::Key_Backtab, Qt::ShiftModifier), backTabOrder);
}

}  // namespace
}  // namespace zelvo::test
