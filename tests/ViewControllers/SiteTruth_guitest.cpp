// One truth for a site, tried as an operator would: the main window over a real store,
// real live clients and two recorder emulators on loopback (A and B, on ports of their
// own, with other camera counts), Edit > Undo and Redo on the window's stack. Each test
// counts the logins at each recorder, reads which recorder each plane shows, what the
// toolbar strip, the site panel and the event log say, and the store after a new start.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "Network/MessageType.h"
#include "ViewControllers/SitePanel/DVRInfoView.h"
#include "ViewControllers/SitePanel/LogViewController.h"
#include "ViewControllers/Dialogs/LoginWindowController.h"
#include "ViewControllers/Dialogs/SiteSetupDialog.h"
#include "ViewControllers/MainWindow/AddressBookActions.h"
#include "ViewControllers/MainWindow/ToolbarInfoViewController.h"
#include "ViewControllers/Wall/VideoView.h"
#include "emulator/LiveRecorder.h"
#include "emulator/RecorderEmulator.h"
#include "tests/ViewControllers/RecorderFixture.h"
#include "tests/ViewControllers/MainWindowFixture.h"
#include "tests/ViewControllers/Store/StoreFixture.h"
#include "tests/support/Wait.h"

namespace zelvo::test {
namespace {

// So many cameras, titled "Cam 1" on.
emulator::LiveRecorderConfig truthCameras(int cameras) {
  emulator::LiveRecorderConfig c;
  c.cameras.clear();
  for (int i = 0; i < cameras; ++i) c.cameras.push_back({"Cam " + std::to_string(i + 1), 1, 1, 0, 0, {0, 0, 0, 0}});
  // Pictures are not what these tests look at.
  c.framePause = std::chrono::milliseconds(500);
  return c;
}
// So many video inputs announced, and one user, admin, with this password.
emulator::RecorderConfig truthInputs(int announced, const std::string& password) {
  emulator::RecorderConfig c = Recorder::inputs(announced);
  c.users = {{"admin", password, 0xFFFFFFFF}};
  return c;
}

class SiteTruthTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (IsSkipped()) return;
    preferences_.values[PreferenceAutoReconnectFlagKey] = 1;
    preferences_.values[PreferenceAutoReconnectIntervalKey] = 5.0;
  }
  // The window goes before the recorders: its clients end their connections first.
  void TearDown() override {
    MainWindowFixture::TearDown();
    recorders_.clear();
  }

  Recorder& recorder(int cameras, const std::string& password, int announced = -1) {
    recorders_.push_back(
        std::make_unique<Recorder>(truthCameras(cameras), truthInputs(announced < 0 ? cameras : announced, password)));
    return *recorders_.back();
  }

  // The window with live clients on the shared network thread.
  MainWindowController& openLive() {
    MainWindowComponents parts = components();
    parts.wall.clients = &sharedLiveClientFactory();
    window_ = std::make_unique<MainWindowController>(std::move(parts));
    window_->setManagedObjectContext(context_);
    window_->setManagedObjectModel(context_->managedObjectModel());
    window_->resize(1280, 720);
    window_->showWindow();
    QApplication::processEvents();
    return *window_;
  }

  std::shared_ptr<Site> storeAt(const QString& name, const Recorder& recorder, const QString& password, int cameras) {
    auto site = context_->insertNewObject<Site>();
    site->setName(name);
    site->setAddress(QStringLiteral("127.0.0.1"));
    site->setPort(recorder.emulator.port());
    site->setUser(QStringLiteral("admin"));
    site->setPassword(password);
    site->setAutoLogin(true);
    site->setIndex(0);
    site->setCameraCount(cameras);
    for (int i = 1; i <= 16; ++i) {
      auto camera = context_->insertNewObject<SiteCamera>();
      camera->setTitle(QStringLiteral("CAM%1").arg(i));
      camera->setCameraIndex(i);
      camera->setSite(site);
    }
    EXPECT_TRUE(context_->save());
    return site;
  }

  // Site > Connect on the tree's row.
  void connect(const QString& name) {
    select(siteNode(name));
    window_->connectSelected();
  }

  // The tree's row dragged onto the wall and dropped over that plane.
  void drop(const QString& name, int64_t plane) {
    VideoView* view = window_->videoView();
    std::optional<QPoint> point;
    for (int y = 2; y < view->height() && !point; y += 8)
      for (int x = 2; x < view->width() && !point; x += 8)
        if (view->planeAtPoint(QPointF(x, y)) == plane) point = QPoint(x, y);
    ASSERT_TRUE(point) << "plane " << plane << " is not on the page";
    QMimeData data;
    data.setData(PasteBoardTypeConnectionTarget, siteNode(name)->data());
    QDragEnterEvent enter(*point, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent event(*point, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &event);
  }

  // The site dialog on the tree's row, its fields changed and OK pressed.
  void edit(const QString& name, std::map<QString, QString> fields) {
    select(siteNode(name));
    QTimer::singleShot(0, window_.get(), [this, fields] {
      SiteSetupDialog* dialog = window_->siteSetupDialog();
      for (const auto& [field, value] : fields) {
        QLineEdit* line = dialog->findChild<QLineEdit*>(field);
        ASSERT_NE(line, nullptr) << field.toStdString();
        line->setText(value);
      }
      dialog->accept();
    });
    window_->addressBookActions().editSite();
  }

  // Answers every login window while it lives, with that user and password; counts them.
  struct LoginAnswers {
    LoginAnswers(MainWindowController& window, QString user, QString password)
        : user_(std::move(user)), password_(std::move(password)) {
      timer_.setInterval(10);
      // The window may go first (a new start).
      QObject::connect(&timer_, &QTimer::timeout, [this, window = QPointer<MainWindowController>(&window)] {
        LoginWindowController* login = window ? window->loginWindowController() : nullptr;
        if (!login || !login->isVisible()) return;
        login->findChild<QComboBox*>("userComboBox")->lineEdit()->setText(user_);
        login->findChild<QLineEdit*>("passwordField")->setText(password_);
        login->accept();
        ++asked;
      });
      timer_.start();
    }
    void answer(QString user, QString password) {
      user_ = std::move(user);
      password_ = std::move(password);
    }
    int asked = 0;

   private:
    QString user_, password_;
    QTimer timer_;
  };

  // The port of the recorder the plane's connection goes to; 0 when unbound.
  qint64 portOf(int64_t plane) const {
    auto site = window_->videoViewController()->siteInfoForPlane(plane);
    return site ? site->port().value_or(0) : 0;
  }
  bool showsAll(int64_t planes, const Recorder& recorder) const {
    for (int64_t p = 0; p < planes; ++p)
      if (portOf(p) != recorder.emulator.port()) return false;
    return true;
  }
  QString strip() const { return window_->toolbarInfoViewController()->shownSiteText().sites.trimmed(); }
  QString panel() const { return window_->dvrInfoView()->siteNameField()->text(); }
  // Log rows that hold the text (a site's name in its brackets, say).
  int logRowsNaming(const QString& text) const {
    const auto& rows = window_->logViewController()->logItemArray();
    return static_cast<int>(
        std::count_if(rows.begin(), rows.end(), [&](const LogCellInfo& row) { return row.title().contains(text); }));
  }
  // Disconnection rows of the site of that name.
  int cutsLogged(const QString& name) const {
    const auto& rows = window_->logViewController()->logItemArray();
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [&](const LogCellInfo& row) {
      return row.title().startsWith("Network Disconnected") && row.title().endsWith("(" + name + ")");
    }));
  }
  std::string logText() const {
    std::string text;
    for (const LogCellInfo& row : window_->logViewController()->logItemArray()) text += row.title().toStdString() + "\n";
    return text;
  }
  // One tick of the automatic reconnection.
  void tick() {
    const auto timers = timers_.running_;
    for (FakeTimers::Timer* timer : timers) timer->fire();
  }
  // The reconnection's ticks, until the recorder has counted that many logins and the
  // last one stands (the client hears of its cut some time after the recorder made it).
  bool reconnected(const Recorder& recorder, int logins) {
    return waitUntil([&] {
      tick();
      return recorder.logins() == logins && recorder.loggedIn();
    });
  }
  std::shared_ptr<Site> storedSite(const QString& name) {
    for (const auto& site : all<Site>())
      if (site->name() == std::optional<QString>(name) && !site->deleted().value_or(false)) return site;
    return nullptr;
  }
  // The stored camera titles of the site, in camera order.
  QStringList storedTitles(const QString& name) {
    const auto site = storedSite(name);
    std::map<qint64, QString> byIndex;
    if (site)
      for (const auto& camera : site->cameras())
        byIndex[camera->cameraIndex().value_or(0)] = camera->title().value_or("");
    QStringList titles;
    for (const auto& [index, title] : byIndex) titles << title;
    return titles;
  }
  std::optional<qint64> storedCount(const QString& name) {
    const auto site = storedSite(name);
    return site ? site->cameraCount() : std::nullopt;
  }

  // The site's dialog opens on the tree's row; while it is open the site is connected and
  // its recorder reports its cameras; then the dialog ends, with OK and that new name or
  // (none) cancelled.
  void recorderReportsWhileEditing(const QString& name, const Recorder& recorder, std::optional<QString> newName) {
    select(siteNode(name));
    bool reported = false;
    QTimer::singleShot(0, window_.get(), [&] {
      SiteSetupDialog* dialog = window_->siteSetupDialog();
      ASSERT_TRUE(waitUntil([&] { return dialog->isVisible(); }));
      window_->connectSelected();
      reported = waitUntil([&] { return recorder.loggedIn() && storedCount(name) == 4; });
      if (newName) {
        dialog->findChild<QLineEdit*>("name")->setText(*newName);
        dialog->accept();
      } else {
        dialog->reject();
      }
    });
    window_->addressBookActions().editSite();
    EXPECT_TRUE(reported);
  }
  QStringList childTitles(const QString& name) {
    QStringList titles;
    if (const auto node = siteNode(name))
      for (const auto& child : node->children()) titles << child->nodeTitle();
    return titles;
  }
  QStringList panelTitles() const {
    QStringList titles;
    const DVRInfoView* view = window_->dvrInfoView();
    for (int i = 0; i < view->cameraCount() && i < static_cast<int>(view->cameraTextArray().size()); ++i)
      titles << view->cameraTextArray()[static_cast<size_t>(i)]->text();
    return titles;
  }

  std::vector<std::unique_ptr<Recorder>> recorders_;
};

// 1. An edit of a live site's port moves its planes to the recorder the store now names;
// a drop after it reaches that recorder; an edit of the name alone reconnects nothing.
TEST_F(SiteTruthTest, EditingALiveSiteReachesTheWall) {
  Recorder& a = recorder(4, "admin");
  Recorder& b = recorder(8, "admin");
  storeAt("Shop", a, "admin", 4);
  openLive();
  connect("Shop");
  ASSERT_TRUE(waitUntil([&] { return a.loggedIn() && showsAll(4, a); }));

  edit("Shop", {{"port", QString::number(b.emulator.port())}});
  ASSERT_TRUE(waitUntil([&] { return b.loggedIn(); }));
  ASSERT_TRUE(waitUntil([&] { return !a.loggedIn(); })) << "A's connection ended";
  EXPECT_TRUE(showsAll(4, b));
  EXPECT_EQ(a.logins(), 1);
  EXPECT_EQ(b.logins(), 1);

  // A drop after the edit reaches B.
  connect("Shop");
  ASSERT_TRUE(waitUntil([&] { return b.logins() == 2 && b.loggedIn(); }));
  EXPECT_EQ(a.logins(), 1);
  EXPECT_TRUE(showsAll(4, b));

  // Back to A: the video requests go to A, none to B.
  edit("Shop", {{"port", QString::number(a.emulator.port())}});
  ASSERT_TRUE(waitUntil([&] { return a.logins() == 2 && a.loggedIn() && !b.loggedIn(); }));
  const int masksAtB = b.countOf(MessageTypeVideoChannelMask);
  connect("Shop");
  ASSERT_TRUE(waitUntil([&] { return a.logins() == 3 && a.loggedIn(); }));
  EXPECT_TRUE(showsAll(4, a));
  EXPECT_EQ(b.countOf(MessageTypeVideoChannelMask), masksAtB);
  EXPECT_EQ(b.logins(), 2);

  // The name alone: nobody reconnects.
  edit("Shop", {{"name", "Store"}});
  QApplication::processEvents();
  EXPECT_TRUE(a.loggedIn());
  EXPECT_EQ(a.logins(), 3);
  EXPECT_EQ(b.logins(), 2);
  EXPECT_EQ(strip(), "Store");

  reopen();
  auto stored = storedSite("Store");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->port(), std::optional<qint64>(a.emulator.port()));
}

// 1, for a site that does not log in by itself: the login is asked where the connection
// must move to another recorder, not for a new name, and the new connection logs in with
// what the operator typed.
TEST_F(SiteTruthTest, AnEditedSiteWithoutItsOwnLoginAsksForItOnlyWhereItMoves) {
  Recorder& a = recorder(4, "apass");
  Recorder& b = recorder(8, "bpass");
  auto row = storeAt("Shop", a, "", 4);
  row->setAutoLogin(false);
  ASSERT_TRUE(context_->save());
  openLive();
  LoginAnswers logins(*window_, "admin", "apass");
  connect("Shop");
  ASSERT_TRUE(waitUntil([&] { return a.loggedIn() && showsAll(4, a); }));
  EXPECT_EQ(logins.asked, 1);

  edit("Shop", {{"name", "Corner"}});
  QApplication::processEvents();
  EXPECT_EQ(logins.asked, 1) << "a name reconnects nothing";
  EXPECT_EQ(strip(), "Corner");
  EXPECT_EQ(panel(), "Corner");

  logins.answer("admin", "bpass");
  edit("Corner", {{"port", QString::number(b.emulator.port())}});
  EXPECT_EQ(logins.asked, 2);
  ASSERT_TRUE(waitUntil([&] { return b.loggedIn() && !a.loggedIn(); }));
  EXPECT_TRUE(showsAll(4, b));
  EXPECT_EQ(a.logins(), 1);
  EXPECT_EQ(b.logins(), 1);
  EXPECT_EQ(logRowsNaming("Invalid password"), 0);
  EXPECT_EQ(strip(), "Corner");

  reopen();
  auto stored = storedSite("Corner");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->port(), std::optional<qint64>(b.emulator.port()));
}

// 2. A rename shows at once in the tree, the strip and the panel, and after Undo too; log
// rows written after each change carry the name the site has then.
TEST_F(SiteTruthTest, NamesFollowAtOnceEverywhere) {
  Recorder& a = recorder(4, "admin");
  storeAt("Shop", a, "admin", 4);
  openLive();
  connect("Shop");
  ASSERT_TRUE(waitUntil([&] { return a.loggedIn() && strip() == "Shop"; }));
  EXPECT_EQ(panel(), "Shop");

  edit("Shop", {{"name", "Corner"}});
  EXPECT_NE(siteNode("Corner"), nullptr);
  EXPECT_EQ(strip(), "Corner");
  EXPECT_EQ(panel(), "Corner");
  a.cut();
  ASSERT_TRUE(waitUntil([&] { return cutsLogged("Corner") == 1; })) << logText();
  ASSERT_TRUE(reconnected(a, 2));

  window_->addressBookActions().undo();
  EXPECT_NE(siteNode("Shop"), nullptr);
  EXPECT_EQ(strip(), "Shop");
  EXPECT_EQ(panel(), "Shop");
  EXPECT_EQ(a.logins(), 2) << "a name reconnects nothing";
  a.cut();
  ASSERT_TRUE(waitUntil([&] { return cutsLogged("Shop") == 1; })) << logText();
  EXPECT_EQ(cutsLogged("Corner"), 1) << "the earlier row keeps the name it was written with\n" << logText();

  window_->addressBookActions().redo();
  EXPECT_EQ(strip(), "Corner");
  EXPECT_EQ(panel(), "Corner");
  reopen();
  EXPECT_NE(storedSite("Corner"), nullptr);
}

// 3. Undo and Redo of an edit (name, port and password) while live take the dialog's road:
// the connection follows each, and a cut is reconnected to what the store holds then.
TEST_F(SiteTruthTest, UndoAndRedoTakeTheDialogsRoad) {
  Recorder& a = recorder(4, "apass");
  Recorder& b = recorder(8, "bpass");
  storeAt("Shop", a, "apass", 4);
  openLive();
  connect("Shop");
  ASSERT_TRUE(waitUntil([&] { return a.loggedIn(); }));

  edit("Shop", {{"name", "Depot"}, {"port", QString::number(b.emulator.port())}, {"password", "bpass"}});
  ASSERT_TRUE(waitUntil([&] { return b.loggedIn() && !a.loggedIn(); }));
  EXPECT_EQ(window_->addressBookActions().undoStack()->undoText(), "Edit Site");

  window_->addressBookActions().undo();
  ASSERT_TRUE(waitUntil([&] { return a.logins() == 2 && a.loggedIn() && !b.loggedIn(); }));
  EXPECT_TRUE(showsAll(4, a));
  EXPECT_EQ(strip(), "Shop");
  a.cut();
  ASSERT_TRUE(reconnected(a, 3)) << "reconnected to A with A's password";
  EXPECT_EQ(b.logins(), 1);

  window_->addressBookActions().redo();
  ASSERT_TRUE(waitUntil([&] { return b.logins() == 2 && b.loggedIn() && !a.loggedIn(); }));
  b.cut();
  ASSERT_TRUE(reconnected(b, 3));
  EXPECT_EQ(a.logins(), 3);
  EXPECT_EQ(logRowsNaming("Invalid password"), 0);
  EXPECT_TRUE(showsAll(4, b));
  EXPECT_EQ(strip(), "Depot");

  reopen();
  auto stored = storedSite("Depot");
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->port(), std::optional<qint64>(b.emulator.port()));
  EXPECT_EQ(stored->password(), std::optional<QString>("bpass"));
}

// 4. What the recorder reports outlives Undo and Redo, and the camera rows and the tree's
// node follow it both ways.
TEST_F(SiteTruthTest, WhatTheRecorderReportsIsNoEdit) {
  Recorder& a = recorder(4, "admin");
  Recorder& b = recorder(8, "admin");
  storeAt("Shop", a, "admin", 16);
  openLive();
  edit("Shop", {{"name", "Corner"}});
  connect("Corner");
  ASSERT_TRUE(waitUntil([&] { return a.loggedIn() && storedCount("Corner") == 4; }));
  EXPECT_EQ(siteNode("Corner")->children().size(), 4u);
  EXPECT_TRUE(showsAll(4, a));
  EXPECT_TRUE(waitUntil([&] { return portOf(4) == 0; })) << "the recorder's four, not the dialog's sixteen";

  // The recorder titled its cameras after the tree's row was made: an edit of the name
  // from that row keeps the titles and the count, and so does its undo.
  const QStringList titles{"Cam 1", "Cam 2", "Cam 3", "Cam 4"};
  ASSERT_TRUE(waitUntil([&] { return storedTitles("Corner") == titles; }))
      << storedTitles("Corner").join(",").toStdString();
  edit("Corner", {{"name", "Till"}});
  EXPECT_EQ(storedTitles("Till"), titles);
  EXPECT_EQ(storedCount("Till"), 4);
  window_->addressBookActions().undo();
  EXPECT_EQ(storedTitles("Corner"), titles);
  window_->addressBookActions().undo();
  ASSERT_NE(siteNode("Shop"), nullptr);
  EXPECT_EQ(storedSite("Shop")->cameraCount(), std::optional<qint64>(4));
  EXPECT_EQ(siteNode("Shop")->children().size(), 4u);
  window_->addressBookActions().redo();
  EXPECT_EQ(storedSite("Corner")->cameraCount(), std::optional<qint64>(4));
  EXPECT_EQ(storedSite("Corner")->cameras().size(), 4u);

  // To the 8-camera recorder: the node grows, the rows follow.
  edit("Corner", {{"port", QString::number(b.emulator.port())}});
  ASSERT_TRUE(waitUntil([&] { return b.loggedIn() && storedCount("Corner") == 8; }));
  EXPECT_EQ(siteNode("Corner")->children().size(), 8u);
  EXPECT_EQ(storedSite("Corner")->cameras().size(), 8u);
  window_->addressBookActions().undo();
  ASSERT_TRUE(waitUntil([&] { return a.loggedIn() && storedCount("Corner") == 4; }));
  EXPECT_EQ(siteNode("Corner")->children().size(), 4u);
  EXPECT_EQ(storedSite("Corner")->cameras().size(), 4u);
  EXPECT_EQ(a.logins(), 2);
  EXPECT_EQ(b.logins(), 1);
  EXPECT_TRUE(showsAll(4, a));
  EXPECT_EQ(strip(), "Corner");

  reopen();
  ASSERT_NE(siteNode("Corner"), nullptr);
  EXPECT_EQ(siteNode("Corner")->children().size(), 4u);
  EXPECT_EQ(storedSite("Corner")->cameraCount(), std::optional<qint64>(4));
  EXPECT_EQ(storedSite("Corner")->cameras().size(), 4u);
}

// 5. A site whose recorder once announced no camera is connected again and learns its
// count at login; its planes are bound then.
TEST_F(SiteTruthTest, ASiteThatOnceReportedNoCamerasCanBeConnectedAgain) {
  Recorder& a = recorder(4, "admin", /*announced=*/0);
  storeAt("Shop", a, "admin", 16);
  openLive();
  connect("Shop");
  ASSERT_TRUE(waitUntil([&] { return a.loggedIn() && storedCount("Shop") == 0; }));
  window_->disconnectAll();
  ASSERT_TRUE(waitUntil([&] { return !a.loggedIn(); }));

  a.emulator.setConfig(truthInputs(4, "admin"));
  connect("Shop");
  ASSERT_TRUE(waitUntil([&] { return a.logins() == 2 && a.loggedIn(); }));
  ASSERT_TRUE(waitUntil([&] { return showsAll(4, a); }));
  EXPECT_EQ(portOf(4), 0);
  ASSERT_TRUE(waitUntil([&] { return storedCount("Shop") == 4; }));
  EXPECT_EQ(siteNode("Shop")->children().size(), 4u);
  EXPECT_EQ(strip(), "Shop");

  EXPECT_EQ(panel(), "Shop");

  // No camera again, and then four: a drop on plane 6 binds 6 to 9 once the count is in.
  window_->disconnectAll();
  ASSERT_TRUE(waitUntil([&] { return !a.loggedIn(); }));
  a.emulator.setConfig(truthInputs(0, "admin"));
  connect("Shop");
  ASSERT_TRUE(waitUntil([&] { return a.logins() == 3 && storedCount("Shop") == 0; }));
  EXPECT_EQ(siteNode("Shop")->children().size(), 0u);
  EXPECT_TRUE(storedSite("Shop")->cameras().empty());
  window_->disconnectAll();
  ASSERT_TRUE(waitUntil([&] { return !a.loggedIn(); }));
  a.emulator.setConfig(truthInputs(4, "admin"));
  drop("Shop", 6);
  ASSERT_TRUE(waitUntil([&] { return a.logins() == 4 && a.loggedIn() && storedCount("Shop") == 4; }));
  ASSERT_TRUE(waitUntil([&] { return portOf(6) == a.emulator.port() && portOf(9) == a.emulator.port(); }));
  EXPECT_EQ(portOf(5), 0);
  EXPECT_EQ(portOf(10), 0);
  EXPECT_EQ(siteNode("Shop")->children().size(), 4u);

  reopen();
  EXPECT_EQ(storedSite("Shop")->cameraCount(), std::optional<qint64>(4));
  EXPECT_EQ(storedSite("Shop")->cameras().size(), 4u);
}

// 6. A removed site's connection ends and its planes clear; Undo brings the site back, not
// the connection; once no undo can reach it, its row and password leave the store.
TEST_F(SiteTruthTest, ARemovedSiteTakesItsPasswordWithIt) {
  Recorder& a = recorder(4, "Rm-pass-9");
  storeAt("Shop", a, "Rm-pass-9", 4);
  openLive();
  connect("Shop");
  ASSERT_TRUE(waitUntil([&] { return a.loggedIn() && strip() == "Shop"; }));

  select(siteNode("Shop"));
  window_->addressBookActions().removeSite();
  ASSERT_TRUE(waitUntil([&] { return !a.loggedIn(); }));
  for (int64_t p = 0; p < 4; ++p) EXPECT_EQ(portOf(p), 0) << p;
  EXPECT_FALSE(window_->toolbarInfoViewController()->textSite()->isVisible());
  EXPECT_NE(panel(), "Shop");

  window_->addressBookActions().undo();
  EXPECT_NE(siteNode("Shop"), nullptr);
  tick();
  QApplication::processEvents();
  EXPECT_EQ(a.logins(), 1) << "the site comes back, not its connection";
  EXPECT_EQ(portOf(0), 0);

  window_->addressBookActions().redo();
  EXPECT_EQ(siteNode("Shop"), nullptr);
  reopen();
  EXPECT_EQ(siteNode("Shop"), nullptr);
  EXPECT_TRUE(all<Site>().empty());
  window_.reset();
  context_.reset();
  stack_.reset();
  EXPECT_FALSE(readFile(folder_.filePath("Zelvo.storedata")).contains("Rm-pass-9"));
}

// 7. A site stored with sixteen cameras whose recorder reports four while the site's
// dialog is open: Cancel, and OK with a new name, keep the recorder's count and titles in
// the store, the tree and the panel, also after a new start.
TEST_F(SiteTruthTest, WhatTheRecorderReportsWhileTheDialogIsOpenIsKept) {
  struct Case {
    const char* name;
    std::optional<QString> newName;
  } cases[] = {{"cancel", std::nullopt}, {"ok with a new name", QStringLiteral("Corner")}};
  const QStringList reported{"Cam 1", "Cam 2", "Cam 3", "Cam 4"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_.reset();
    recorders_.clear();
    for (const auto& site : all<Site>()) site->setDeleted(true);
    ASSERT_TRUE(context_->save());
    Recorder& a = recorder(4, "admin");
    storeAt("Shop", a, "admin", 16);
    openLive();
    ASSERT_EQ(childTitles("Shop").size(), 16);

    recorderReportsWhileEditing("Shop", a, c.newName);
    const QString name = c.newName.value_or(QStringLiteral("Shop"));
    EXPECT_EQ(storedCount(name), 4);
    EXPECT_EQ(storedTitles(name), reported);
    EXPECT_EQ(childTitles(name), reported);
    EXPECT_TRUE(waitUntil([&] { return panelTitles() == reported; })) << panelTitles().join(",").toStdString();
    EXPECT_EQ(panel(), name);
    EXPECT_TRUE(waitUntil([&] { return portOf(3) == a.emulator.port() && portOf(4) == 0; }))
        << "the wall shows the recorder's four";

    reopen();
    EXPECT_EQ(storedCount(name), 4);
    EXPECT_EQ(storedTitles(name), reported);
    EXPECT_EQ(childTitles(name), reported);
  }
}

}  // namespace
}  // namespace zelvo::test
