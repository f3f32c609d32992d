// The application's launch and quit: the volume kept between runs, the store made in its
// folder with private modes or refused with the operator told, one instance at a time, and
// the quit that saves, or asks when the save fails.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <xcb/xcb.h>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUndoStack>
#include <cstdlib>
#include <cstring>

#include <QtGui/qguiapplication_platform.h>

#include "ViewControllers/Controls/NSNumbericTextField.h"
#include "ViewControllers/Dialogs/GeneralView.h"
#include "ViewControllers/Dialogs/PreferenceController.h"
#include "ViewControllers/MainWindow/AddressBookActions.h"
#include "ViewControllers/RemoteSetup/RemoteSetupWindowController.h"
#include "ViewControllers/Wall/VideoViewController.h"
#include "ViewControllers/ZelvoAppDelegate.h"
#include "support/Wait.h"
#include "tests/ViewControllers/MainWindowFixture.h"
#include "ui_MainWindowController.h"

namespace zelvo::test {
namespace {

// Each test gets a temporary home holding the data folder, settings file and preferences file, and
// the Options callbacks record what the delegate presents and asks.
class ZelvoAppDelegateTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    // Every test of this fixture skips unless Qt runs on the xcb platform.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server (Xvfb)";
    ASSERT_TRUE(home_.isValid());
  }
  void TearDown() override {
    // The delegate goes before the base fixture's teardown runs.
    delegate_.reset();
    MainWindowFixture::TearDown();
  }

  QString dataFolder() const { return home_.filePath("share/Zelvo"); }

  // Builds the Options on the temporary home and replaces delegate_. The result of
  // applicationDidFinishLaunching is only an EXPECT, so the delegate is returned even when it does
  // not match expectRunning.
  ZelvoAppDelegate& launch(bool expectRunning = true) {
    ZelvoAppDelegate::Options options;
    options.dataFolder = dataFolder();
    options.settingsFile = home_.filePath("Zelvo.conf");
    options.preferencesFile = home_.filePath("Info.plist");
    // Errors the delegate presents go to launchErrors_, and each quit question is counted and
    // answered with quitAnyway_.
    options.presentError = [this](const StoreError& e) { launchErrors_.push_back(e); };
    options.askQuitAnyway = [this] {
      ++quitQuestions_;
      return quitAnyway_;
    };
    options.components = components();
    if (realRemoteSetup_) {
      // The main window makes its own remote-setup window.
      options.components.showRemoteSetup = nullptr;
      options.components.closeRemoteSetup = nullptr;
    }
    // The new delegate is constructed before the assignment destroys the old one, so for a short
    // time both exist.
    delegate_ = std::make_unique<ZelvoAppDelegate>(std::move(options));
    EXPECT_EQ(delegate_->applicationDidFinishLaunching(), expectRunning);
    return *delegate_;
  }

  // A store made before the launch, with one site the operator has and, when asked, one
  // removed in an earlier run; each with its password.
  void seedStore(bool withRemoved) {
    // Opens the store on the same folder before any delegate exists; its errors are ignored, and a
    // failed save stops the test through ASSERT_TRUE.
    PersistentStack stack([](const StoreError&) {}, dataFolder());
    const std::shared_ptr<ManagedObjectContext> context = stack.managedObjectContext();
    ASSERT_NE(context, nullptr);
    auto add = [&](const QString& name, const QString& password, bool deleted) {
      auto site = context->insertNewObject<Site>();
      site->setName(name);
      site->setAddress(QStringLiteral("10.0.0.5"));
      site->setPort(9000);
      site->setUser(QStringLiteral("admin"));
      site->setPassword(password);
      site->setAutoLogin(true);
      site->setIndex(0);
      site->setCameraCount(4);
      site->setDeleted(deleted);
    };
    // Each password is a distinct string, so storeBytes can look for it in the raw file.
    add(QStringLiteral("Shop"), QStringLiteral("Shop-pw-3k9"), false);
    if (withRemoved) add(QStringLiteral("Gone"), QStringLiteral("Gone-pw-7q2"), true);
    ASSERT_TRUE(context->save());
  }
  // An empty array means the file could not be opened, which is why the quit test asserts that the
  // bytes are not empty before it checks that a password is gone.
  QByteArray storeBytes() const {
    QFile file(dataFolder() + "/Zelvo.storedata");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Site > Remove on the tree's row of that name (the question answered yes).
  void removeThroughTheWindow(const QString& name) {
    MainWindowController* window = delegate_->mainWindow();
    SiteTreeCore& tree = window->siteTreeViewController()->core();
    std::shared_ptr<ChildNode> row;
    // If two rows share the name, the last one wins.
    for (const NodePtr& node : tree.siteNode().children())
      if (node->nodeTitle() == name) row = std::dynamic_pointer_cast<ChildNode>(node);
    ASSERT_NE(row, nullptr) << name.toStdString();
    tree.selectItem(row.get());
    // Events run between selecting and removing, so whatever the selection queued runs before
    // removeSite.
    QApplication::processEvents();
    window->addressBookActions().removeSite();
    // Proves the removal went onto the undo stack as a "Remove Site" command.
    ASSERT_EQ(window->addressBookActions().undoStack()->undoText(), "Remove Site");
  }

  // Only the permission bits, for example 0700 for the data folder; -1 when stat fails.
  static int mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
  }

  QTemporaryDir home_;
  std::unique_ptr<ZelvoAppDelegate> delegate_;
  std::vector<StoreError> launchErrors_;
  int quitQuestions_ = 0;
  // The quit question's answer: false keeps the application open.
  bool quitAnyway_ = false;
  bool realRemoteSetup_ = false;
};

TEST(ZelvoAppDelegate, TheDataFolderIsTheApplicationsOwn) {
  // Test mode and the application name are both put back before the expectation, so a failure
  // leaves neither changed.
  QStandardPaths::setTestModeEnabled(true);
  const QString name = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName(QStringLiteral("Zelvo"));
  const QString directory = ZelvoAppDelegate::applicationFilesDirectory();
  QCoreApplication::setApplicationName(name);
  QStandardPaths::setTestModeEnabled(false);
  EXPECT_TRUE(directory.endsWith(QStringLiteral("/Zelvo"))) << directory.toStdString();
}

TEST_F(ZelvoAppDelegateTest, AFirstLaunchMakesThePrivateFolderAndAnEmptyStore) {
  ZelvoAppDelegate& app = launch();
  EXPECT_TRUE(launchErrors_.empty());
  ASSERT_NE(app.managedObjectContext(), nullptr);
  // The same pointer on two calls shows the context is made once and kept.
  EXPECT_EQ(app.managedObjectContext(), app.managedObjectContext()) << "made once";
  EXPECT_EQ(mode(dataFolder()), 0700);
  EXPECT_EQ(mode(dataFolder() + "/Zelvo.storedata"), 0600);
  ASSERT_NE(app.mainWindow(), nullptr);
  EXPECT_TRUE(app.mainWindow()->isVisible());
  EXPECT_EQ(app.mainWindow()->managedObjectContext(), app.managedObjectContext());
  EXPECT_TRUE(app.mainWindow()->siteTreeViewController()->storeRefusalText().isEmpty());
  EXPECT_EQ(gain_, 1.0f) << "no stored volume: full gain";
}

// A plain file where the folder should be gives error 101 naming the folder, then 9999, and a
// window with no context whose Add Site action is disabled.
TEST_F(ZelvoAppDelegateTest, AFileWhereTheFolderShouldBeIsReportedTwiceAndTheWindowStillOpens) {
  QDir().mkpath(home_.filePath("share"));
  QFile file(dataFolder());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a folder");
  file.close();
  ZelvoAppDelegate& app = launch();
  ASSERT_EQ(launchErrors_.size(), 2u);
  EXPECT_EQ(launchErrors_[0].domain, StoreError::kApplicationDomain);
  EXPECT_EQ(launchErrors_[0].code, 101);
  EXPECT_TRUE(launchErrors_[0].description.contains(dataFolder()));
  EXPECT_EQ(launchErrors_[1].code, 9999);
  EXPECT_EQ(launchErrors_[1].description, "Failed to initialize the store");
  EXPECT_EQ(app.mainWindow()->managedObjectContext(), nullptr);
  EXPECT_TRUE(app.mainWindow()->isVisible());
  EXPECT_FALSE(app.mainWindow()->findChild<QAction*>("actionAddSite")->isEnabled());
  // Once the alerts are gone the tree still says why it holds no sites.
  const QString said = app.mainWindow()->siteTreeViewController()->storeRefusalText();
  EXPECT_TRUE(said.contains(launchErrors_[0].description)) << said.toStdString();
  // With no context there is nothing to save, so quit returns true.
  EXPECT_TRUE(app.applicationShouldTerminate()) << "nothing to save";
}

TEST_F(ZelvoAppDelegateTest, TheGainInForceAtQuitIsTheNextLaunchsGain) {
  launch();
  gain_ = 0.5f;
  EXPECT_TRUE(delegate_->applicationShouldTerminate());
  // Must go before the second launch: launch builds the new delegate while the old one still
  // lives, and a second instance on one folder is refused, as ASecondInstanceIsRefused shows.
  delegate_.reset();
  gain_ = 1.0f;
  launch();
  EXPECT_FLOAT_EQ(gain_, 0.5f);
  // Gain 0.5 read back at launch sets the volume slider to 50.
  EXPECT_EQ(delegate_->mainWindow()->ui()->volumeSlider->value(), 50);
}

TEST_F(ZelvoAppDelegateTest, ADamagedStoredVolumeReadsAsFullGain) {
  {
    QSettings settings(home_.filePath("Zelvo.conf"), QSettings::IniFormat);
    // A value that is not a number under the volume key.
    settings.setValue(UserDefaultVolumeKey, "loud");
  }
  launch();
  EXPECT_EQ(gain_, 1.0f);
}

// The reconnection checkbox announces the interval field's number as it stands, saved or
// not; the wall takes the saved interval, so a number nobody committed never reaches it.
TEST_F(ZelvoAppDelegateTest, TheWallTakesTheSavedReconnectionIntervalNotTheFieldsUncommittedNumber) {
  launch();
  delegate_->showPreference();
  PreferenceController* preferences = delegate_->preferenceController();
  GeneralView* view = preferences->generalView();
  view->autoReconnectCheckBox()->setChecked(true);
  view->autoReconnectIntervalField()->setText(QStringLiteral("30"));
  // Commits 30; the 99 typed next is never committed.
  preferences->setAutoReconnectInterval();
  view->autoReconnectIntervalField()->setText(QStringLiteral("99"));

  std::vector<double> announced;
  // Connected after the commit, so only the announcement from unchecking is recorded.
  QObject::connect(preferences, &PreferenceController::autoReconnectChanged, preferences,
                   [&](const PropertyListValue&, const PropertyListValue& interval) {
                     announced.push_back(interval.toVariant().toDouble());
                   });
  view->autoReconnectCheckBox()->setChecked(false);
  preferences->setAutoReconnect();

  ASSERT_EQ(announced, std::vector<double>{99.0});
  const VideoViewController* wall = delegate_->mainWindow()->videoViewController();
  EXPECT_EQ(wall->reconnectInterval(), 30.0);
  EXPECT_FALSE(wall->autoReconnect());
}

// What a quit does with the store.
TEST_F(ZelvoAppDelegateTest, QuitWithNoChangesSavesNothingAndAsksNothing) {
  launch();
  EXPECT_TRUE(delegate_->applicationShouldTerminate());
  EXPECT_EQ(quitQuestions_, 0);
}

TEST_F(ZelvoAppDelegateTest, QuitSavesPendingChanges) {
  launch();
  auto context = delegate_->managedObjectContext();
  // The new Favorite leaves the context with changes, so quit has something to save.
  context->insertNewObject<Favorite>()->setName(QStringLiteral("Night"));
  EXPECT_TRUE(delegate_->applicationShouldTerminate());
  EXPECT_FALSE(context->hasChanges());
  EXPECT_EQ(quitQuestions_, 0);
}

// refuseFavorites opens the store file through a second SQLite connection named "raw" and adds a
// trigger that aborts every insert into Favorite, so a save holding a new Favorite fails. It is
// called after launch, because SQLite can only put a trigger on a table that already exists.
class ZelvoAppDelegateFailedQuitTest : public ZelvoAppDelegateTest {
 protected:
  void refuseFavorites() {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
    db.setDatabaseName(dataFolder() + "/Zelvo.storedata");
    ASSERT_TRUE(db.open());
    QSqlQuery(db).exec("CREATE TRIGGER refuse BEFORE INSERT ON Favorite BEGIN SELECT RAISE(ABORT, 'refused'); END");
    db.close();
  }
  void TearDown() override {
    ZelvoAppDelegateTest::TearDown();
    // The named connection is dropped only after the base teardown has destroyed the delegate.
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
  }
};

TEST_F(ZelvoAppDelegateFailedQuitTest, CancelKeepsTheApplicationWithItsChangesPending) {
  launch();
  refuseFavorites();
  auto context = delegate_->managedObjectContext();
  context->insertNewObject<Favorite>()->setName(QStringLiteral("Night"));
  quitAnyway_ = false;
  // With quitAnyway_ false, the failed save leads to one question, answered no, and quit returns
  // false.
  EXPECT_FALSE(delegate_->applicationShouldTerminate());
  EXPECT_EQ(quitQuestions_, 1);
  ASSERT_EQ(launchErrors_.size(), 1u) << "the save's error is shown first";
  EXPECT_TRUE(launchErrors_[0].isStoreError(StoreError::SaveFailed));
  EXPECT_TRUE(context->hasChanges());
  // close() returns false and the window stays.
  EXPECT_FALSE(delegate_->mainWindow()->close()) << "closing the window asks the same and keeps it";
  EXPECT_TRUE(delegate_->mainWindow()->isVisible());
}

// The operator who stays after a failed save keeps the undo history: the site removed
// before can still come back.
TEST_F(ZelvoAppDelegateFailedQuitTest, CancelKeepsTheUndoOfARemoval) {
  seedStore(false);
  launch();
  refuseFavorites();
  // A removal put on the undo stack before the failed quit.
  removeThroughTheWindow("Shop");
  delegate_->managedObjectContext()->insertNewObject<Favorite>()->setName(QStringLiteral("Night"));
  quitAnyway_ = false;
  EXPECT_FALSE(delegate_->applicationShouldTerminate());
  EXPECT_EQ(quitQuestions_, 1);
  EXPECT_EQ(launchErrors_.size(), 1u);
  // The one alert for the failed save came through presentError, so the fixture's presentedErrors_
  // stays empty.
  EXPECT_TRUE(presentedErrors_.empty()) << "one alert for one failed quit";
  MainWindowController* window = delegate_->mainWindow();
  ASSERT_TRUE(window->addressBookActions().undoStack()->canUndo());
  // Undo brings Shop back into the tree.
  window->addressBookActions().undo();
  bool back = false;
  for (const NodePtr& node : window->siteTreeViewController()->core().siteNode().children())
    back = back || node->nodeTitle() == "Shop";
  EXPECT_TRUE(back);
}

TEST_F(ZelvoAppDelegateFailedQuitTest, QuitAnywayQuits) {
  launch();
  refuseFavorites();
  delegate_->managedObjectContext()->insertNewObject<Favorite>()->setName(QStringLiteral("Night"));
  quitAnyway_ = true;
  EXPECT_TRUE(delegate_->applicationShouldTerminate());
  EXPECT_EQ(quitQuestions_, 1);
}

TEST_F(ZelvoAppDelegateTest, TheQuitMenuAsksAndEndsTheApplication) {
  launch();
  int terminations = 0;
  QObject::connect(delegate_.get(), &ZelvoAppDelegate::terminate, [&] { ++terminations; });
  // The menu's Quit action sends terminate once and hides the window.
  delegate_->mainWindow()->findChild<QAction*>("actionQuit")->trigger();
  EXPECT_EQ(terminations, 1);
  EXPECT_FALSE(delegate_->mainWindow()->isVisible());
}

// A site removed in this run leaves the file at quit, its password with it, though no
// later start comes to take it.
TEST_F(ZelvoAppDelegateTest, QuitTakesTheSitesRemovedInThisRunOutOfTheFile) {
  seedStore(false);
  launch();
  removeThroughTheWindow("Shop");
  // The password stays in the file after the removal, while undo could still bring the site back.
  ASSERT_TRUE(storeBytes().contains("Shop-pw-3k9")) << "kept while undo can bring it back";
  EXPECT_TRUE(delegate_->applicationShouldTerminate());
  EXPECT_EQ(quitQuestions_, 0);
  EXPECT_FALSE(delegate_->managedObjectContext()->hasChanges());
  const QByteArray bytes = storeBytes();
  ASSERT_FALSE(bytes.isEmpty());
  // After the quit the removed site's password is gone from the file.
  EXPECT_FALSE(bytes.contains("Shop-pw-3k9"));
}

// A store that cannot keep changes shows its sites, removed ones of earlier runs stay in
// it, and a quit without the operator's changes asks nothing.
TEST_F(ZelvoAppDelegateTest, AReadOnlyStoreWithARemovedSiteQuitsWithoutAQuestion) {
  seedStore(true);
  // The file is made read-only after seeding and before launch.
  ASSERT_EQ(::chmod(QFile::encodeName(dataFolder() + "/Zelvo.storedata").constData(), 0400), 0);
  const QByteArray before = storeBytes();
  launch();
  ASSERT_EQ(launchErrors_.size(), 1u);
  EXPECT_TRUE(launchErrors_[0].isStoreError(StoreError::ReadOnlyStore)) << launchErrors_[0].description.toStdString();
  EXPECT_FALSE(delegate_->managedObjectContext()->hasChanges());
  EXPECT_TRUE(delegate_->applicationShouldTerminate());
  EXPECT_EQ(quitQuestions_, 0);
  // Unchanged bytes show that the site "Gone", removed in an earlier run, stays in the file.
  EXPECT_EQ(storeBytes(), before);
}

// The window manager's close button: WM_DELETE_WINDOW sent to the window through the X
// server, as a window manager sends it. libxcb is the one Qt's platform plugin loaded.
bool closeThroughTheXServer(QWidget* window) {
  // Returns false when Qt is not on X11, when libxcb is not already loaded (RTLD_NOLOAD then gives
  // null), or when a needed symbol cannot be found.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!connection || !xcb) return false;
  auto internAtom = reinterpret_cast<decltype(&xcb_intern_atom)>(dlsym(xcb, "xcb_intern_atom"));
  auto internReply = reinterpret_cast<decltype(&xcb_intern_atom_reply)>(dlsym(xcb, "xcb_intern_atom_reply"));
  auto sendEvent = reinterpret_cast<decltype(&xcb_send_event)>(dlsym(xcb, "xcb_send_event"));
  auto flush = reinterpret_cast<decltype(&xcb_flush)>(dlsym(xcb, "xcb_flush"));
  if (!internAtom || !internReply || !sendEvent || !flush) return false;
  // Each atom costs a round trip to the server. xcb allocates the reply with malloc, so free
  // releases it, and a missing reply gives XCB_ATOM_NONE.
  auto atom = [&](const char* name) -> xcb_atom_t {
    xcb_intern_atom_reply_t* reply =
        internReply(connection, internAtom(connection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return result;
  };
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  // A WM_PROTOCOLS client message carries 32-bit data: the protocol atom in the first word and the
  // timestamp in the second.
  message.format = 32;
  message.window = static_cast<xcb_window_t>(window->winId());
  message.type = atom("WM_PROTOCOLS");
  message.data.data32[0] = atom("WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  // If either atom could not be interned, nothing is sent.
  if (message.type == XCB_ATOM_NONE || message.data.data32[0] == XCB_ATOM_NONE) return false;
  // Sent to the window itself with no event mask, as a window manager's close request is.
  sendEvent(connection, 0, message.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  flush(connection);
  // True means only that the message was flushed; callers wait for its effect.
  return true;
}

// Which other window is open when the operator closes the main window.
enum class AlsoOpen { Nothing, Preferences, RemoteSetup };

// Runs once per AlsoOpen value.
class ZelvoAppDelegateCloseTest : public ZelvoAppDelegateTest, public ::testing::WithParamInterface<AlsoOpen> {};

TEST_P(ZelvoAppDelegateCloseTest, ClosingTheMainWindowEndsTheApplication) {
  realRemoteSetup_ = GetParam() == AlsoOpen::RemoteSetup;
  launch();
  // The close message is sent only once the window shows.
  ASSERT_TRUE(waitUntil([&] { return delegate_->mainWindow()->isVisible(); }));
  QWidget* other = nullptr;
  if (GetParam() == AlsoOpen::Preferences) {
    delegate_->showPreference();
    other = delegate_->preferenceController();
  } else if (GetParam() == AlsoOpen::RemoteSetup) {
    other = delegate_->mainWindow()->remoteSetupWindow();
    ASSERT_TRUE(other);
    other->show();
  }
  if (other) {
    ASSERT_TRUE(waitUntil([&] { return other->isVisible(); }));
  }
  int terminations = 0;
  QObject::connect(delegate_.get(), &ZelvoAppDelegate::terminate, [&] { ++terminations; });
  ASSERT_TRUE(closeThroughTheXServer(delegate_->mainWindow()));
  // Fails when no terminate arrives within waitUntil's limit.
  ASSERT_TRUE(waitUntil([&] { return terminations > 0; })) << "the application went on without its window";
  EXPECT_FALSE(delegate_->mainWindow()->isVisible());
  // Events run once more, so a second terminate queued after the first would be counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(terminations, 1);
  // The other window is closed directly.
  if (other) other->close();
}

INSTANTIATE_TEST_SUITE_P(Table, ZelvoAppDelegateCloseTest,
                         ::testing::Values(AlsoOpen::Nothing, AlsoOpen::Preferences, AlsoOpen::RemoteSetup),
                         [](const auto& info) {
                           switch (info.param) {
                             case AlsoOpen::Nothing:
                               return std::string("Alone");
                             case AlsoOpen::Preferences:
                               return std::string("WithThePreferencesOpen");
                             case AlsoOpen::RemoteSetup:
                               return std::string("WithTheRemoteSetupWindowOpen");
                           }
                           return std::string();
                         });

// A close request through the X server while a save fails: one question is asked, the window stays
// and terminate never comes.
TEST_F(ZelvoAppDelegateFailedQuitTest, AClosedWindowThatStaysAfterAFailedSaveEndsNothing) {
  launch();
  refuseFavorites();
  delegate_->managedObjectContext()->insertNewObject<Favorite>()->setName(QStringLiteral("Night"));
  quitAnyway_ = false;
  ASSERT_TRUE(waitUntil([&] { return delegate_->mainWindow()->isVisible(); }));
  int terminations = 0;
  QObject::connect(delegate_.get(), &ZelvoAppDelegate::terminate, [&] { ++terminations; });
  ASSERT_TRUE(closeThroughTheXServer(delegate_->mainWindow()));
  // Waits for the question, which the close request leads to asynchronously.
  ASSERT_TRUE(waitUntil([&] { return quitQuestions_ > 0; }));
  QCoreApplication::processEvents();
  EXPECT_TRUE(delegate_->mainWindow()->isVisible());
  EXPECT_EQ(terminations, 0);
}

// Two processes on one store would overwrite each other's rows: a second start is told so
// and ends.
TEST_F(ZelvoAppDelegateTest, ASecondInstanceIsRefused) {
  // A second delegate starts on the same folder while the first still runs.
  launch();
  ZelvoAppDelegate::Options options;
  options.dataFolder = dataFolder();
  options.settingsFile = home_.filePath("Zelvo.conf");
  options.preferencesFile = home_.filePath("Info.plist");
  std::vector<StoreError> errors;
  options.presentError = [&](const StoreError& e) { errors.push_back(e); };
  options.components = components();
  // Its Options set no askQuitAnyway.
  ZelvoAppDelegate second(std::move(options));
  EXPECT_FALSE(second.applicationDidFinishLaunching());
  EXPECT_TRUE(second.anotherInstanceIsRunning());
  // Only the already-in-use error is presented, nothing about the store.
  ASSERT_EQ(errors.size(), 1u) << "only the one error that says why";
  EXPECT_TRUE(errors[0].isAlreadyInUse());
  EXPECT_FALSE(second.mainWindow()->isVisible());
  EXPECT_NE(delegate_->managedObjectContext(), nullptr) << "the first one goes on";
}

}  // namespace
}  // namespace zelvo::test
