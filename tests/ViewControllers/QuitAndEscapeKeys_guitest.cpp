// The keys an operator reaches for, typed through the X server with no window manager
// running: Ctrl+Q quits from every window of the program the way the Quit menu does, and
// Escape closes the preferences window as its close button would, keeping what was typed.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QTest>
#include <memory>
#include <string>

#include "ViewControllers/Controls/NSNumbericTextField.h"
#include "ViewControllers/Dialogs/GeneralView.h"
#include "ViewControllers/Dialogs/LoginWindowController.h"
#include "ViewControllers/Dialogs/PreferenceController.h"
#include "ViewControllers/Dialogs/SiteSetupDialog.h"
#include "ViewControllers/RemoteSetup/RemoteSetupWindowController.h"
#include "ViewControllers/SitePanel/PTZPresetLabelWindow.h"
#include "ViewControllers/ZelvoAppDelegate.h"
#include "support/XPointer.h"
#include "tests/ViewControllers/Dialogs/RecordingSiteRow.h"
#include "tests/ViewControllers/MainWindowFixture.h"
#include "tests/support/Wait.h"

namespace zelvo::test {
namespace {

class QuitAndEscapeKeysTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (IsSkipped()) return;
    if (!XPointer::available()) GTEST_SKIP() << "xdotool not installed";
    ASSERT_TRUE(home_.isValid());
    ZelvoAppDelegate::Options options;
    options.dataFolder = home_.filePath("share/Zelvo");
    options.settingsFile = home_.filePath("Zelvo.conf");
    options.preferencesFile = home_.filePath("Info.plist");
    options.presentError = [](const StoreError&) {};
    options.askQuitAnyway = [] { return true; };
    options.components = components();
    // The main window makes its own remote-setup window.
    options.components.showRemoteSetup = nullptr;
    options.components.closeRemoteSetup = nullptr;
    delegate_ = std::make_unique<ZelvoAppDelegate>(std::move(options));
    ASSERT_TRUE(delegate_->applicationDidFinishLaunching());
    QObject::connect(delegate_.get(), &ZelvoAppDelegate::terminate, [this] { ++terminations_; });
    ASSERT_TRUE(waitUntil([&] { return delegate_->mainWindow()->isVisible(); }));
  }
  void TearDown() override {
    delegate_.reset();
    MainWindowFixture::TearDown();
  }

  // The window made the X keyboard's focus (there is no window manager to do it), so
  // that the keys go where an operator's would.
  static bool activate(QWidget* window) {
    window->raise();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
  }
  void key(const char* keys) { ASSERT_TRUE(keyboard_.run({"key", "--clearmodifiers", keys})) << keyboard_.errors(); }

  // The reconnection interval typed into its field and not yet left: only a close
  // commits it.
  GeneralView* typeReconnectionInterval(const QString& seconds) {
    GeneralView* view = delegate_->preferenceController()->generalView();
    view->autoReconnectIntervalField()->setFocus();
    view->autoReconnectIntervalField()->setText(seconds);
    return view;
  }
  double storedReconnectionInterval() const { return delegate_->preferenceController()->autoReconnectInterval(); }

  QTemporaryDir home_;
  std::unique_ptr<ZelvoAppDelegate> delegate_;
  int terminations_ = 0;
  XPointer keyboard_;
};

enum class From { MainWindow, Preferences, RemoteSetup, Login, SiteSetup, PresetLabel };

class CtrlQTest : public QuitAndEscapeKeysTest, public ::testing::WithParamInterface<From> {};

TEST_P(CtrlQTest, QuitsAsTheQuitMenuDoes) {
  MainWindowController* main = delegate_->mainWindow();
  QWidget* window = main;
  switch (GetParam()) {
    case From::MainWindow:
      break;
    case From::Preferences:
      delegate_->showPreference();
      window = delegate_->preferenceController();
      typeReconnectionInterval(QStringLiteral("30"));
      break;
    case From::RemoteSetup:
      window = main->remoteSetupWindow();
      ASSERT_NE(window, nullptr);
      window->show();
      break;
    case From::Login:
      // A sheet over the main window: the main window's own shortcuts are blocked.
      main->loginWindowController()->openLoginWindowWithTitle(QStringLiteral("Shop"), main);
      window = main->loginWindowController();
      break;
    case From::SiteSetup:
      main->siteSetupDialog()->openAdd(std::make_shared<RecordingSiteRow>(), main);
      window = main->siteSetupDialog();
      break;
    case From::PresetLabel:
      window = main->findChild<PTZPresetLabelWindow*>();
      ASSERT_NE(window, nullptr);
      static_cast<PTZPresetLabelWindow*>(window)->openPresetLabelWindow(main, 3, QStringLiteral("Gate"));
      break;
  }
  ASSERT_TRUE(activate(window));
  key("ctrl+q");
  ASSERT_TRUE(waitUntil([&] { return terminations_ > 0; })) << "the program went on";
  QCoreApplication::processEvents();
  EXPECT_EQ(terminations_, 1);
  EXPECT_FALSE(main->isVisible()) << "the quit closes the main window as the menu's does";
  if (GetParam() == From::Preferences) {
    EXPECT_FALSE(delegate_->preferenceController()->isVisible());
    EXPECT_EQ(storedReconnectionInterval(), 30.0) << "the typed interval is kept, as its window's close keeps it";
  }
  if (GetParam() == From::Login) main->loginWindowController()->reject();
  if (GetParam() == From::SiteSetup) main->siteSetupDialog()->reject();
  if (GetParam() == From::PresetLabel) static_cast<QDialog*>(window)->reject();
  if (GetParam() == From::RemoteSetup) window->close();
}

INSTANTIATE_TEST_SUITE_P(Table, CtrlQTest,
                         ::testing::Values(From::MainWindow, From::Preferences, From::RemoteSetup, From::Login,
                                           From::SiteSetup, From::PresetLabel),
                         [](const auto& info) {
                           switch (info.param) {
                             case From::MainWindow:
                               return std::string("FromTheMainWindow");
                             case From::Preferences:
                               return std::string("FromThePreferences");
                             case From::RemoteSetup:
                               return std::string("FromTheRemoteSetupWindow");
                             case From::Login:
                               return std::string("FromTheLoginWindow");
                             case From::SiteSetup:
                               return std::string("FromTheSiteSetupSheet");
                             case From::PresetLabel:
                               return std::string("FromThePresetLabelSheet");
                           }
                           return std::string();
                         });

TEST_F(QuitAndEscapeKeysTest, EscapeClosesThePreferencesKeepingWhatWasTyped) {
  delegate_->showPreference();
  PreferenceController* preferences = delegate_->preferenceController();
  GeneralView* view = typeReconnectionInterval(QStringLiteral("45"));
  ASSERT_TRUE(view->autoReconnectCheckBox()->isEnabled());
  int announced = 0;
  QObject::connect(preferences, &PreferenceController::autoReconnectChanged, preferences, [&] { ++announced; });
  ASSERT_TRUE(activate(preferences));

  key("Escape");
  ASSERT_TRUE(waitUntil([&] { return !preferences->isVisible(); })) << "Escape left the window open";
  EXPECT_EQ(storedReconnectionInterval(), 45.0);
  EXPECT_GE(announced, 1) << "the close announces the values";
  EXPECT_EQ(terminations_, 0) << "Escape closes the window, not the program";
  EXPECT_TRUE(delegate_->mainWindow()->isVisible());

  // Shown again, the window answers again.
  delegate_->showPreference();
  ASSERT_TRUE(activate(preferences));
  key("Escape");
  ASSERT_TRUE(waitUntil([&] { return !preferences->isVisible(); }));

  // The keys went back to the main window: the next one is heard there, with nothing
  // clicked in between.
  ASSERT_TRUE(QTest::qWaitForWindowActive(delegate_->mainWindow())) << "the keys went nowhere";
  key("ctrl+q");
  EXPECT_TRUE(waitUntil([&] { return terminations_ > 0; })) << "Ctrl+Q after Escape went unheard";
}

// The main window's close control ends the program as Quit does, and keeps what was being
// typed in the preferences just the same.
TEST_F(QuitAndEscapeKeysTest, ClosingTheMainWindowKeepsWhatWasTypedInThePreferences) {
  delegate_->showPreference();
  typeReconnectionInterval(QStringLiteral("50"));
  delegate_->mainWindow()->close();
  ASSERT_TRUE(waitUntil([&] { return terminations_ > 0; })) << "the program went on";
  EXPECT_FALSE(delegate_->preferenceController()->isVisible());
  EXPECT_EQ(storedReconnectionInterval(), 50.0) << "the typed interval was lost with the process";
}

}  // namespace
}  // namespace zelvo::test
