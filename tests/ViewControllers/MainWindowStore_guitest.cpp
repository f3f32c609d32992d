// The main window's address book on a real store file: sites added, edited and removed,
// the wall saved as a favourite, unique names, and what recorders report written back.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "ViewControllers/SitePanel/DVRInfoView.h"
#include "ViewControllers/Dialogs/SiteSetupDialog.h"
#include "ViewControllers/MainWindow/AddressBookActions.h"
#include "ViewControllers/MainWindow/ToolbarInfoViewController.h"
#include "ViewControllers/Wall/VideoView.h"
#include "tests/ViewControllers/MainWindowFixture.h"
#include "tests/support/Wait.h"

namespace zelvo::test {
namespace {

using MainWindowStoreTest = MainWindowFixture;

// Of three stored sites, the one flagged deleted and the one flagged autoDetect are both left out
// of the site section.
TEST_F(MainWindowStoreTest, TheFormLoadsWithTheStatusPageAndTheStoredSites) {
  storeSite("Lobby");
  storeSite("Old", 4, /*deleted=*/true);
  storeSite("Hidden", 4, false, /*autoDetect=*/true);
  open();
  EXPECT_NE(siteNode("Lobby"), nullptr);
  EXPECT_EQ(siteNode("Old"), nullptr) << "a removed site stays out";
  EXPECT_EQ(siteNode("Hidden"), nullptr) << "a favourite's hidden site stays out";
  auto* status = window_->findChild<DVRInfoView*>();
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->isVisible());
  EXPECT_GE(status->width(), 200);
}

TEST_F(MainWindowStoreTest, TwoFavouritesInARowGetUniqueNamesAndARemovedNameIsFreeAgain) {
  open();
  window_->addressBookActions().addFavorite();
  window_->addressBookActions().addFavorite();
  // The second favourite takes the first free suffix, "(2)".
  EXPECT_EQ(favoriteNames(), (std::vector<QString>{"Untitled Favorite", "Untitled Favorite(2)"}));
  select(favoriteNode("Untitled Favorite"));
  window_->addressBookActions().removeSite();
  EXPECT_FALSE(context_->hasChanges()) << "the removal is saved";
  window_->addressBookActions().addFavorite();
  // The freed base name is reused and listed after the survivor, so fetch order follows insertion
  // rather than name.
  EXPECT_EQ(favoriteNames(), (std::vector<QString>{"Untitled Favorite(2)", "Untitled Favorite"}));
}

TEST_F(MainWindowStoreTest, AnEmptyWallStoresAFavouriteWithoutCameras) {
  open();
  window_->addressBookActions().addFavorite();
  ASSERT_EQ(all<Favorite>().size(), 1u);
  EXPECT_TRUE(all<Favorite>().front()->cameras().empty());
  EXPECT_NE(favoriteNode("Untitled Favorite"), nullptr);
  EXPECT_FALSE(context_->hasChanges());
}

// name labels the generated test. stored, deleted and autoDetect describe the saved site. asked is
// the name looked up, and clash is the expected answer.
struct NameCase {
  const char* name;
  const char* stored;
  bool deleted;
  bool autoDetect;
  const char* asked;
  bool clash;
};

class MainWindowNameTest : public MainWindowFixture, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MainWindowNameTest, OnlyLiveSitesHoldTheirNames) {
  const NameCase& c = GetParam();
  auto row = storeSite(c.stored, 4, c.deleted, c.autoDetect);
  open();
  // The URI of a freshly created object stands for a row other than the stored one, so the stored
  // site is free to clash.
  const QUrl newRow = context_->createObject<Site>()->objectURI();
  EXPECT_EQ(window_->hasSameSiteName(c.asked, newRow), c.clash);
  // Passing the stored row's own URI must never clash, even in the LiveSite case.
  EXPECT_FALSE(window_->hasSameSiteName(c.asked, row->objectURI())) << "the row itself never clashes";
}

// Only a live, not auto-detected site with exactly the same spelling holds the name. "lobby"
// against "Lobby" does not clash.
INSTANTIATE_TEST_SUITE_P(
    Table, MainWindowNameTest,
    ::testing::Values(NameCase{"LiveSite", "Lobby", false, false, "Lobby", true},
                      NameCase{"OtherCase", "Lobby", false, false, "lobby", false},
                      NameCase{"SoftDeleted", "Lobby", true, false, "Lobby", false},
                      NameCase{"AutoSite", "Lobby", true, true, "Lobby", false},
                      NameCase{"AutoDetectedOnly", "Lobby", false, true, "Lobby", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowStoreTest, AnUnsavedSoftDeleteFreesTheNameAtOnce) {
  auto row = storeSite("Lobby");
  open();
  // The flag is set but not saved, and the name check already ignores the site.
  row->setDeleted(true);
  // An unrelated URI, so the stored row is not excluded as the row being edited.
  EXPECT_FALSE(window_->hasSameSiteName("Lobby", QUrl("zelvo-store://x/Site/p999")));
}

// Four planes of one recorder: one hidden site named by four favourite cameras, the wall's
// own record untouched, and after a new start one connection for the whole favourite.
TEST_F(MainWindowStoreTest, AFavouriteOfFourPlanesOfOneRecorder) {
  auto row = storeSite("Lobby", 4);
  open();
  std::shared_ptr<SiteInfo> wallSite = bindSite(row);
  ASSERT_EQ(clients_.madeCount(), 1u);
  // Logs in with four cameras, matching the site's four planes.
  clients_.client(0)->logIn(4, 4);
  const std::optional<QUrl> wallID = wallSite->siteID();
  ASSERT_EQ(window_->videoViewController()->boundNetworkClientCount(), 1);

  // Set to false only on the wall's record, to show that the favourite's hidden site gets true
  // while the wall's record keeps false.
  wallSite->setAutoLogin(false);
  window_->addressBookActions().addFavorite();
  EXPECT_EQ(wallSite->autoLogin(), std::optional<bool>(false)) << "the wall's record keeps its login choice";
  EXPECT_EQ(wallSite->siteID(), wallID) << "and its stored identity";
  EXPECT_FALSE(context_->hasChanges());

  const auto favorites = all<Favorite>();
  ASSERT_EQ(favorites.size(), 1u);
  const auto cameras = favorites.front()->cameras();
  ASSERT_EQ(cameras.size(), 4u);
  int hidden = 0;
  // Counts sites flagged deleted: saving the favourite must have added exactly one hidden site.
  for (const auto& site : all<Site>())
    if (site->deleted().value_or(false)) {
      ++hidden;
      EXPECT_EQ(site->autoLogin(), std::optional<bool>(true));
      EXPECT_EQ(site->dvrInfo(), std::optional<QString>(""));
      // The expected "Cam1" differs from storeSite's "CAM1", so the hidden site's camera titles
      // are not copied from the stored row's cameras.
      EXPECT_EQ(site->cameras().front()->title(), std::optional<QString>("Cam1"));
    }
  EXPECT_EQ(hidden, 1);
  // Favourite camera i sits on plane i. All four name the same hidden site.
  for (size_t i = 0; i < cameras.size(); ++i) {
    EXPECT_EQ(cameras[i]->planeNumber(), std::optional<qint64>(static_cast<qint64>(i)));
    EXPECT_EQ(cameras[i]->siteID(), cameras[0]->siteID());
    auto site = context_->objectWithURI<Site>(QUrl(cameras[i]->siteID().value_or("")));
    ASSERT_NE(site, nullptr);
    EXPECT_TRUE(site->deleted().value_or(false));
  }

  reopen();
  auto node = favoriteNode("Untitled Favorite");
  ASSERT_NE(node, nullptr);
  auto favorite = unarchiveFavoriteTarget(node->data());
  ASSERT_NE(favorite, nullptr);
  EXPECT_EQ(favorite->favoriteCameras().size(), 4u);
  select(node);
  const size_t before = clients_.madeCount();
  window_->connectSelected();
  // The four cameras share one site, so connecting the favourite opens one client, not four.
  EXPECT_EQ(clients_.madeCount(), before + 1) << "one connection for the recorder";
  EXPECT_EQ(window_->videoViewController()->boundNetworkClientCount(), 1);
}

// A favourite of four cameras of one recorder dropped on the wall: every plane names its
// site once, and so does the strip above the wall. The same for a favourite stored with a
// hidden site per plane, as favourites once were.
TEST_F(MainWindowStoreTest, AFavouriteDroppedOnTheWallNamesItsSiteOnce) {
  auto row = storeSite("Lobby", 4);
  open();
  bindSite(row);
  clients_.client(0)->logIn(4, 4);
  window_->addressBookActions().addFavorite();

  // Built by hand: four hidden sites with the same recorder details, one per plane, each named by
  // one favourite camera.
  auto old = context_->insertNewObject<Favorite>();
  old->setName(QStringLiteral("Stored a row per plane"));
  for (qint64 plane = 0; plane < 4; ++plane) {
    auto hidden = context_->insertNewObject<Site>();
    hidden->setName(QStringLiteral("Lobby"));
    hidden->setAddress(QStringLiteral("10.0.0.5"));
    hidden->setPort(9000);
    hidden->setUser(QStringLiteral("admin"));
    hidden->setPassword(QStringLiteral("secret"));
    hidden->setAutoLogin(true);
    hidden->setCameraCount(4);
    hidden->setDeleted(true);
    auto camera = context_->insertNewObject<FavoriteCamera>();
    camera->setPlaneNumber(plane);
    camera->setCameraNumber(plane);
    camera->setSiteID(hidden->objectURI().toString());
    camera->setFavorite(old);
  }
  ASSERT_TRUE(context_->save());
  reopen();

  // Both the new single-site favourite and the hand-built one must end with one client and one
  // name per plane.
  for (const char* name : {"Untitled Favorite", "Stored a row per plane"}) {
    SCOPED_TRACE(name);
    auto node = favoriteNode(QString::fromLatin1(name));
    ASSERT_NE(node, nullptr);
    // Dropped over plane 9: a favourite puts its cameras on its own planes.
    VideoView* view = window_->videoView();
    // The drop point is the centre of the plane under a point 30% across and 60% down. It is
    // asserted to be plane 9, a plane the favourite's cameras do not use.
    view->setSelectedPlane(9);
    const QPointF over = view->planeBoundsAtPoint(QPointF(view->width() * 0.3, view->height() * 0.6)).center();
    ASSERT_EQ(view->planeAtPoint(over), 9);
    QMimeData data;
    data.setData(PasteBoardTypeConnectionTarget, node->data());
    QDragEnterEvent enter(over.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &enter);
    // Without an accepted enter, the view would not be expected to take the drop.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(over, Qt::CopyAction, &data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view, &drop);
    // Plane 3 is the last of the favourite's planes, so waiting for its client covers all four.
    ASSERT_TRUE(waitUntil([&] { return window_->videoViewController()->networkClientForPlane(3) != nullptr; }));
    EXPECT_EQ(window_->videoViewController()->boundNetworkClientCount(), 1);

    ToolbarInfoViewController* strip = window_->toolbarInfoViewController();
    for (int64_t plane = 0; plane < 4; ++plane) {
      SCOPED_TRACE(plane);
      view->setSelectedPlane(plane);
      // Selecting each favourite plane in turn, the wall reports one SiteInfo and the strip shows
      // "Lobby" once.
      EXPECT_EQ(window_->videoViewController()->allSiteInfosForSelectedPlane().size(), 1u);
      EXPECT_EQ(strip->shownSiteText(), (ToolbarInfoViewController::SiteText{"Lobby ", "admin"}));
      EXPECT_EQ(strip->textSite()->text().count(QStringLiteral("Lobby")), 1) << strip->textSite()->text().toStdString();
    }
  }
}

TEST_F(MainWindowStoreTest, AFavouriteCameraWhoseSiteIsGoneIsSkipped) {
  auto favorite = context_->insertNewObject<Favorite>();
  favorite->setName(QStringLiteral("Broken"));
  // None of the three IDs resolves to a stored site, so each camera should be dropped when the
  // tree loads.
  const char* ids[] = {"not a uri", "zelvo-store://00000000-0000-0000-0000-000000000000/Site/p1", ""};
  for (int i = 0; i < 3; ++i) {
    auto camera = context_->insertNewObject<FavoriteCamera>();
    camera->setPlaneNumber(i);
    camera->setCameraNumber(1);
    camera->setSiteID(QString(ids[i]));
    camera->setFavorite(favorite);
  }
  ASSERT_TRUE(context_->save());
  // Started before open() so the messages written while the tree loads favourites are captured.
  LogCapture log;
  open();
  auto node = favoriteNode("Broken");
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(unarchiveFavoriteTarget(node->data())->favoriteCameras().empty());
  EXPECT_TRUE(log.contains("its site is not in the store"));
}

TEST_F(MainWindowStoreTest, CancellingTheRemoveQuestionChangesNothing) {
  storeSite("Lobby");
  open();
  select(siteNode("Lobby"));
  // confirmRemove now returns false. The question is still asked once, and the site stays in the
  // tree, unflagged and unsaved.
  removeAnswer_ = false;
  window_->addressBookActions().removeSite();
  EXPECT_EQ(removeQuestions_, 1);
  EXPECT_NE(siteNode("Lobby"), nullptr);
  EXPECT_FALSE(context_->hasChanges());
  EXPECT_FALSE(all<Site>().front()->deleted().value_or(false));
}

TEST_F(MainWindowStoreTest, ARemovedSiteLeavesTheTreeAtOnceIsSavedAndStaysOut) {
  storeSite("Lobby");
  open();
  select(siteNode("Lobby"));
  // Removing a site flags it deleted and saves at once; the row itself is kept.
  window_->addressBookActions().removeSite();
  EXPECT_EQ(siteNode("Lobby"), nullptr);
  EXPECT_FALSE(context_->hasChanges()) << "a removal a crash could undo is no removal";
  EXPECT_TRUE(all<Site>().front()->deleted().value_or(false)) << "kept, flagged, while undo can bring it back";
  reopen();
  EXPECT_EQ(siteNode("Lobby"), nullptr);
  // After the new start the flagged row and its sixteen cameras are gone from the store, so the
  // start itself must delete flagged sites.
  EXPECT_TRUE(all<Site>().empty()) << "no undo of the new start reaches it: it went with its cameras";
  EXPECT_TRUE(all<SiteCamera>().empty());
}

TEST_F(MainWindowStoreTest, ACancelledNewSiteLeavesNoRow) {
  open();
  // Queued with zero delay, so it runs from the event loop entered while addSite's dialog is open,
  // and rejects it there.
  QTimer::singleShot(0, window_.get(), [this] { window_->siteSetupDialog()->reject(); });
  window_->addressBookActions().addSite();
  EXPECT_TRUE(all<Site>().empty());
  EXPECT_FALSE(context_->hasChanges());
}

TEST_F(MainWindowStoreTest, ANewSiteGetsSixteenCamerasAndIsSaved) {
  open();
  bool savedWhileOpen = false;
  // Runs while addSite's dialog is open. It saves, checks that no site was stored, then fills in
  // name, address and port and accepts.
  QTimer::singleShot(0, window_.get(), [this, &savedWhileOpen] {
    SiteSetupDialog* dialog = window_->siteSetupDialog();
    // A save while the dialog is open stores nothing of the unfinished site.
    window_->saveAction();
    savedWhileOpen = all<Site>().empty();
    dialog->findChild<QLineEdit*>("name")->setText("Gate");
    dialog->findChild<QLineEdit*>("address")->setText("10.0.0.9");
    dialog->findChild<QLineEdit*>("port")->setText("9000");
    dialog->accept();
  });
  window_->addressBookActions().addSite();
  EXPECT_TRUE(savedWhileOpen);
  const auto sites = all<Site>();
  ASSERT_EQ(sites.size(), 1u);
  EXPECT_EQ(sites.front()->name(), std::optional<QString>("Gate"));
  // A new site gets sixteen cameras; the last, at index 15, is titled CAM16.
  ASSERT_EQ(sites.front()->cameras().size(), 16u);
  EXPECT_EQ(sites.front()->cameras()[15]->title(), std::optional<QString>("CAM16"));
  EXPECT_FALSE(context_->hasChanges());
  EXPECT_NE(siteNode("Gate"), nullptr);
}

TEST_F(MainWindowStoreTest, ACameraTableRetitlesTheOperatorsSiteButNoEmptyTitleOverwrites) {
  auto row = storeSite("Lobby", 4);
  open();
  std::shared_ptr<SiteInfo> wallSite = bindSite(row);
  // A three-entry table. Entry 0 is retitled "Door". Entry 1 is marked without a picture, so its
  // stored "CAM2" must survive. The SiteInfo's count is raised to 6 to check that the count is
  // written back too.
  std::vector<CameraInfo> cameras = *cameraTable(3);
  cameras[0].setTitle("Door");
  cameras[1].setStatus(0);  // no picture, so no title to learn
  wallSite->setCameraCount(6);
  window_->updateSiteFromSiteInfo(wallSite, std::make_shared<const std::vector<CameraInfo>>(cameras));
  // Both the count and the learned title are saved by updateSiteFromSiteInfo itself, so no changes
  // remain pending.
  EXPECT_EQ(row->cameraCount(), std::optional<qint64>(6));
  EXPECT_EQ(row->cameras()[0]->title(), std::optional<QString>("Door"));
  EXPECT_EQ(row->cameras()[1]->title(), std::optional<QString>("CAM2")) << wallSite->cameraTitleAtIndex(2).toStdString();
  EXPECT_FALSE(context_->hasChanges());
}

TEST_F(MainWindowStoreTest, LiveCameraInformationUpdatesTheCountFromTheRecorder) {
  auto row = storeSite("Lobby", 4);
  open();
  bindSite(row);
  // The recorder reports eight cameras, and the stored count follows from 4 to 8.
  clients_.client(0)->logIn(8, 8);
  EXPECT_EQ(row->cameraCount(), std::optional<qint64>(8));
}

// SQLite itself refuses the favourite's row: the save fails, is shown, and everything stays
// pending until a later save succeeds.
TEST_F(MainWindowStoreTest, AFailedSaveIsShownAndStaysPending) {
  storeSite("Lobby");
  open();
  // Opens a second, separately named connection to the store file and runs one statement. The
  // database handle and query are scoped so that none is alive when Qt's removeDatabase drops the
  // connection. A failing ASSERT returns from the lambda only.
  auto sql = [this](const QString& statement) {
    const QString name = QStringLiteral("raw");
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
      db.setDatabaseName(folder_.filePath("Zelvo.storedata"));
      ASSERT_TRUE(db.open());
      QSqlQuery query(db);
      ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(name);
  };
  // Makes every insert into the Favorite table abort, so the store's next save fails inside
  // SQLite.
  sql("CREATE TRIGGER refuse BEFORE INSERT ON Favorite BEGIN SELECT RAISE(ABORT, 'refused'); END");
  window_->addressBookActions().addFavorite();
  ASSERT_EQ(presentedErrors_.size(), 1u);
  EXPECT_TRUE(presentedErrors_.front().isStoreError(StoreError::SaveFailed));
  EXPECT_TRUE(context_->hasChanges());
  EXPECT_EQ(all<Favorite>().size(), 1u) << "the favourite is kept, pending";
  sql("DROP TRIGGER refuse");
  // With the trigger gone, a plain save writes the favourite that stayed pending.
  window_->saveAction();
  EXPECT_FALSE(context_->hasChanges());
  reopen();
  EXPECT_NE(favoriteNode("Untitled Favorite"), nullptr);
}

TEST_F(MainWindowStoreTest, WithoutAStoreTheStoreActionsAreOffAndDoNothing) {
  open(/*withStore=*/false);
  window_->validateActions();
  // Each action is looked up by object name, and a missing one fails with its name.
  for (const char* name : {"actionAddSite", "actionEditSite", "actionRemoveSite", "actionAddFavorite", "actionSave"}) {
    auto* action = window_->findChild<QAction*>(name);
    ASSERT_NE(action, nullptr) << name;
    EXPECT_FALSE(action->isEnabled()) << name;
  }
  // Each action called directly with no context must do nothing and present no error.
  window_->addressBookActions().addFavorite();
  window_->addressBookActions().addSite();
  window_->addressBookActions().removeSite();
  window_->saveAction();
  // With no store, no name is taken.
  EXPECT_FALSE(window_->hasSameSiteName("x", QUrl()));
  EXPECT_TRUE(presentedErrors_.empty());
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo::test {
namespace {

// Writes until the file system has no room left; the filler's path.
QString fillDisk(const QString& folder) {
  // O_TRUNC starts the filler empty. Full blocks are written until one is refused, then single
  // bytes fill whatever partial block is left. An open that fails returns an empty path.
  const QString path = folder + QStringLiteral("/filler");
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  const QByteArray block(4096, 'x');
  while (::write(fd, block.constData(), size_t(block.size())) > 0) {
  }
  while (::write(fd, "x", 1) > 0) {
  }
  ::close(fd);
  return path;
}

// The store on a small disk of its own that fills up: before the window opens (the
// start says so), or while it is open (the first failed save says so). Either way a
// recorder's camera information, saved at every change, raises no alert per save: one
// at most, and a lasting notice above the tree that goes once a save works again.
class FullDiskWindowTest : public MainWindowFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (IsSkipped()) return;
    // The base SetUp may already have skipped the test; without root the tmpfs mount below cannot
    // be made.
    if (::geteuid() != 0) GTEST_SKIP() << "a small disk of the test's own needs root";
    // The store in the folder is closed before mounting, since the mount hides the folder's
    // existing files.
    context_.reset();
    stack_.reset();
    // A 256 KiB tmpfs, readable only by its owner, mounted over the temporary folder, so filling
    // it affects only this test.
    ASSERT_EQ(::mount("zelvo-test", QFile::encodeName(folder_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                      "size=256k,mode=0700"),
              0);
    mounted_ = true;
    // The store is created afresh on the empty tmpfs.
    openStore();
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    // The window and store are released first. A detached unmount then lets the mount go even if
    // something still has it open.
    if (mounted_) ::umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
  }

  // The camera table with new titles, announced as the real client does.
  void announceTitles(FakeClient& client, int round) {
    // Titles differ each round so every announcement is a real change to save. Round 3, camera 2
    // gets "Door 3.2".
    std::vector<CameraInfo> cameras = *cameraTable(4);
    for (size_t n = 0; n < cameras.size(); ++n)
      cameras[n].setTitle("Door " + std::to_string(round) + "." + std::to_string(n));
    client.setCameras(std::make_shared<const std::vector<CameraInfo>>(std::move(cameras)));
    // Sends the update the same way a real client does, through the notification carrying the
    // camera array.
    client.post(LiveCameraInfoUpdatedNotification, {{LiveCameraInfoArrayKey, client.cameraInfoArray()}});
  }
  QString notice() const { return window_->siteTreeViewController()->storeNoticeText(); }

  bool mounted_ = false;
};

TEST_P(FullDiskWindowTest, CameraInformationSavesRaiseOneNoticeThatGoesOnceSavingWorks) {
  // true fills the disk before the window opens; false fills it after login, while the window is
  // open.
  const bool fullAtStart = GetParam();
  auto row = storeSite("Lobby", 4);
  QString filler;
  if (fullAtStart) {
    // A new start on the full disk, of a store closed as the application leaves it.
    window_.reset();
    context_.reset();
    stack_.reset();
    // Left as a closed store, with no lock file, before the disk is filled.
    QFile::remove(folder_.filePath(QStringLiteral("Zelvo.storedata.lock")));
    filler = fillDisk(folder_.path());
    ASSERT_FALSE(filler.isEmpty());
    openStore();
    // Opening on the full disk reports exactly one error, and it is DiskFull.
    ASSERT_EQ(storeErrors_.size(), 1u);
    EXPECT_TRUE(storeErrors_[0].isStoreError(StoreError::DiskFull)) << storeErrors_[0].description.toStdString();
    // The old pointer belongs to the discarded context, so the row is fetched again by its URI
    // from the new one.
    row = std::dynamic_pointer_cast<Site>(context_->objectWithURI(row->objectURI()));
    ASSERT_NE(row, nullptr);
  }
  open();
  // The notice is there from the start only when the disk was already full.
  EXPECT_EQ(notice().isEmpty(), !fullAtStart) << notice().toStdString();
  bindSite(row);
  FakeClient& client = *clients_.client(0);
  client.logIn(4, 4);
  if (!fullAtStart) {
    // Filled after login, so the login's own camera count is already saved.
    filler = fillDisk(folder_.path());
    ASSERT_FALSE(filler.isEmpty());
  }
  // Ten changes, each followed by one turn of the event loop, so queued saves get the chance to
  // fail repeatedly.
  for (int round = 0; round < 10; ++round) {
    const size_t before = presentedErrors_.size();
    announceTitles(client, round);
    // Never from inside the observer: the alert, if any, comes from the main loop.
    EXPECT_EQ(presentedErrors_.size(), before) << "round " << round;
    // Lets any queued save and alert run before the next round.
    QApplication::processEvents();
  }
  EXPECT_TRUE(context_->hasChanges()) << "kept pending";
  // The start said it already; otherwise the first failed save says it, once. Titles
  // reach the file within the book's interval.
  ASSERT_TRUE(waitUntil([&] { return presentedErrors_.size() == (fullAtStart ? 0u : 1u); }));
  if (!fullAtStart) {
    EXPECT_TRUE(presentedErrors_[0].isStoreError(StoreError::SaveFailed))
        << presentedErrors_[0].description.toStdString();
  }
  // It says what happens to the changes, as it happens: not saved, but kept for the
  // next save; nowhere that they are not kept.
  EXPECT_TRUE(notice().startsWith("Changes to sites and favourites are not being saved.")) << notice().toStdString();
  // "hanges" matches both "Changes" and "changes", so either wording of the kept-changes sentence
  // passes.
  EXPECT_TRUE(notice().contains("hanges to them are kept, and saved with the next change") ||
              notice().contains("The changes are kept, and saved with the next change"))
      << notice().toStdString();
  // None of these phrases may appear, since the changes are in fact kept.
  for (const char* untrue : {"not being kept", "cannot be kept", "not kept"})
    EXPECT_FALSE(notice().contains(QLatin1String(untrue))) << notice().toStdString();

  // Deleting the filler frees the space, and the next announcement must save everything pending.
  ASSERT_TRUE(QFile::remove(filler));
  announceTitles(client, 10);
  EXPECT_TRUE(waitUntil([&] { return !context_->hasChanges(); }));
  EXPECT_TRUE(notice().isEmpty()) << notice().toStdString();
  EXPECT_EQ(presentedErrors_.size(), fullAtStart ? 0u : 1u);
  // Round 10, camera 0 gives "Door 10.0", which shows that the last titles reached the row.
  EXPECT_EQ(row->cameras()[0]->title(), std::optional<QString>("Door 10.0"));
}

INSTANTIATE_TEST_SUITE_P(Disk, FullDiskWindowTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names each instance after when the disk fills.
                           return info.param ? std::string("FullAtStart") : std::string("FillsWhileOpen");
                         });

}  // namespace
}  // namespace zelvo::test
