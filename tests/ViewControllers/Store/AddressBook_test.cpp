// The address book on a real store file: sites added, edited and removed, the wall stored
// as a favourite, unique names, what recorders report, undo and redo of each change, and
// favourites that leave nothing behind.
#include "ViewControllers/Store/AddressBook.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "ViewControllers/Store/Favorite.h"
#include "ViewControllers/Store/FavoriteCamera.h"
#include "ViewControllers/Store/FavoriteCameraTarget.h"
#include "ViewControllers/Store/ManagedObjectContext.h"
#include "ViewControllers/Store/Site.h"
#include "ViewControllers/Store/SiteCamera.h"
#include "ViewControllers/Store/SiteInfo.h"
#include "tests/ViewControllers/Store/StoreFixture.h"
#include "tests/support/Wait.h"

namespace zelvo::test {
namespace {

// What the book told: one line per change.
class RecordingListener : public AddressBook::Listener {
 public:
  void siteAdded(const std::shared_ptr<SiteInfo>& site) override { told.push_back("+site " + name(site)); }
  void siteRemoved(const QUrl&) override { told.push_back("-site"); }
  void favoriteAdded(const std::shared_ptr<FavoriteTarget>& favorite, bool isNew) override {
    told.push_back((isNew ? "+new favorite " : "+favorite ") + favorite->name().value_or("").toStdString());
  }
  void favoriteRenamed(const QUrl&, const QString& name) override { told.push_back("~favorite " + name.toStdString()); }
  void favoriteRemoved(const QUrl&) override { told.push_back("-favorite"); }

  static std::string name(const std::shared_ptr<SiteInfo>& site) { return site->name().value_or("").toStdString(); }
  std::vector<std::string> told;
};

class AddressBookTest : public StoreFixture {
 protected:
  void SetUp() override { start(); }

  // One start of the application on the folder.
  void start() {
    book_.reset();
    context_.reset();
    close();
    context_ = open();
    ASSERT_NE(context_, nullptr);
    book_ = std::make_unique<AddressBook>(context_, [this](const StoreError& e) { presented_.push_back(e); });
    book_->setListener(&listener_);
    book_->setUndoRegistrar([this](AddressBook::UndoStep step) { steps_.push_back(std::move(step)); });
  }

  std::shared_ptr<Site> addSite(const QString& name, int cameraCount = 16) {
    std::shared_ptr<Site> site = book_->newSite();
    site->setName(name);
    site->setAddress(QStringLiteral("10.0.0.5"));
    site->setPort(9000);
    site->setIndex(0);
    site->setCameraCount(cameraCount);
    book_->addSite(site);
    return site;
  }

  // A site row as the store holds it (a deleted or hidden one, too).
  std::shared_ptr<Site> storeSite(const QString& name, bool deleted = false, bool autoDetect = false) {
    auto site = context_->insertNewObject<Site>();
    site->setName(name);
    site->setDeleted(deleted);
    site->setAutoDetect(autoDetect);
    EXPECT_TRUE(context_->save());
    return site;
  }

  // A recorder's record as the wall has it.
  static std::shared_ptr<SiteInfo> wallRecord(const QString& name, qint64 cameras, const QString& address) {
    auto site = std::make_shared<SiteInfo>();
    site->setName(name);
    site->setAddress(address);
    site->setPort(9000);
    site->setUser(QStringLiteral("admin"));
    site->setPassword(QStringLiteral("secret"));
    site->setAutoLogin(false);
    site->setCameraCount(cameras);
    return site;
  }

  // The saved file, read with plain SQL: the sites the operator sees, and the favourites
  // with their planes.
  QStringList savedState() {
    RawDatabase raw(storePath());
    EXPECT_TRUE(raw.isOpen());
    QStringList state = raw.column(QStringLiteral(
        "SELECT 'site ' || ifnull(name,'') || ' ' || ifnull(address,'') || ' ' || ifnull(port,'') || ' ' || "
        "ifnull(autoLogin,'') FROM Site WHERE ifnull(deleted,0) = 0 ORDER BY _pk"));
    state << raw.column(QStringLiteral(
        "SELECT 'favorite ' || ifnull(f.name,'') || ' planes=' || (SELECT count(*) FROM FavoriteCamera c WHERE "
        "c._favorite = f._pk) FROM Favorite f ORDER BY f.name"));
    return state;
  }
  int rows(const char* table) {
    RawDatabase raw(storePath());
    return raw.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt();
  }

  std::vector<QString> favoriteNames() {
    std::vector<QString> names;
    for (const auto& favorite : book_->loadFavoriteInfo()) names.push_back(favorite->name().value_or(""));
    return names;
  }

  std::shared_ptr<ManagedObjectContext> context_;
  std::unique_ptr<AddressBook> book_;
  RecordingListener listener_;
  std::vector<AddressBook::UndoStep> steps_;
  std::shared_ptr<FavoriteTarget> favorite_;
};

TEST_F(AddressBookTest, ANewSiteJoinsWithSixteenCamerasOnlyOnceItIsAdded) {
  std::shared_ptr<Site> site = book_->newSite();
  site->setName(QStringLiteral("Gate"));
  ASSERT_TRUE(context_->save()) << "a save while the dialog is open";
  EXPECT_EQ(rows("Site"), 0) << "stores nothing of the unfinished site";
  book_->addSite(site);
  EXPECT_FALSE(context_->hasChanges());
  EXPECT_EQ(rows("Site"), 1);
  EXPECT_EQ(rows("SiteCamera"), 16);
  ASSERT_EQ(site->cameras().size(), 16u);
  EXPECT_EQ(site->cameras()[15]->title(), std::optional<QString>("CAM16"));
  EXPECT_EQ(listener_.told, (std::vector<std::string>{"+site Gate"}));

  std::shared_ptr<Site> dropped = book_->newSite();
  dropped.reset();
  ASSERT_TRUE(context_->save());
  EXPECT_EQ(rows("Site"), 1) << "a cancelled new site leaves no row";
}

struct NameCase {
  const char* name;
  const char* stored;
  bool deleted;
  bool autoDetect;
  const char* asked;
  bool clash;
};

class AddressBookNameTest : public AddressBookTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(AddressBookNameTest, OnlyLiveSitesHoldTheirNames) {
  const NameCase& c = GetParam();
  auto row = storeSite(c.stored, c.deleted, c.autoDetect);
  const QUrl newRow = book_->newSite()->objectURI();
  EXPECT_EQ(book_->hasSameSiteName(c.asked, newRow), c.clash);
  EXPECT_FALSE(book_->hasSameSiteName(c.asked, row->objectURI())) << "the row itself never clashes";
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressBookNameTest,
    ::testing::Values(NameCase{"LiveSite", "Lobby", false, false, "Lobby", true},
                      NameCase{"OtherCase", "Lobby", false, false, "lobby", false},
                      NameCase{"SoftDeleted", "Lobby", true, false, "Lobby", false},
                      NameCase{"AutoSite", "Lobby", true, true, "Lobby", false},
                      NameCase{"AutoDetectedOnly", "Lobby", false, true, "Lobby", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddressBookTest, FavouritesTakeTheFirstFreeUntitledNameAndRenamesStayUnique) {
  const auto first = book_->addFavorite({});
  book_->addFavorite({});
  EXPECT_EQ(favoriteNames(), (std::vector<QString>{"Untitled Favorite", "Untitled Favorite(2)"}));
  ASSERT_TRUE(book_->removeFavorite(*first->favoriteID()));
  book_->addFavorite({});
  EXPECT_EQ(favoriteNames(), (std::vector<QString>{"Untitled Favorite(2)", "Untitled Favorite"}));

  const auto third = book_->addFavorite({});
  EXPECT_EQ(book_->renameFavorite(*third->favoriteID(), "Untitled Favorite"),
            std::optional<QString>("Untitled Favorite(3)"))
      << "a rename to a taken name gets the next free one";
  EXPECT_EQ(book_->renameFavorite(*third->favoriteID(), ""), std::optional<QString>("Untitled Favorite(3)"))
      << "an emptied title keeps the stored name";
  EXPECT_EQ(book_->renameFavorite(QUrl("zelvo-store://x/Favorite/p99"), "x"), std::nullopt);
  EXPECT_FALSE(context_->hasChanges());
}

TEST_F(AddressBookTest, AnEditedSiteGivesItsValuesToTheRecordAndIsSaved) {
  std::shared_ptr<Site> row = addSite("Lobby");
  const AddressBook::SiteValues before = AddressBook::siteValues(*row);
  std::shared_ptr<SiteInfo> record = SiteInfo::makeSiteInfo(*row);
  // What the dialog writes.
  row->setName(QStringLiteral("Hall"));
  row->setAddress(QStringLiteral("10.0.0.6"));
  row->setAutoLogin(true);
  row->setUser(QStringLiteral("op"));
  book_->siteEdited(*record, row, before);
  EXPECT_EQ(record->name(), std::optional<QString>("Hall"));
  EXPECT_EQ(record->address(), std::optional<QString>("10.0.0.6"));
  EXPECT_EQ(record->user(), std::optional<QString>("op"));
  EXPECT_FALSE(context_->hasChanges());
  EXPECT_TRUE(savedState().contains("site Hall 10.0.0.6 9000 1"));
}

TEST_F(AddressBookTest, ARemovedSiteIsFlaggedSavedAndStaysOutAfterARestart) {
  std::shared_ptr<Site> row = addSite("Lobby");
  EXPECT_TRUE(book_->removeSite(row->objectURI()));
  EXPECT_FALSE(context_->hasChanges());
  EXPECT_FALSE(book_->removeSite(row->objectURI())) << "a removed site is not removed twice";
  start();
  EXPECT_TRUE(book_->loadSiteInfo().empty());
  EXPECT_EQ(rows("Site"), 1) << "kept in the store, flagged";
}

TEST_F(AddressBookTest, ARecorderRetitlesItsSiteButNoEmptyTitleOverwrites) {
  std::shared_ptr<Site> row = addSite("Lobby", 4);
  std::shared_ptr<SiteInfo> record = SiteInfo::makeSiteInfo(*row);
  record->setCameraCount(6);
  (*record->camTitles())["1"] = "Door";
  (*record->camTitles())["2"] = "";
  book_->updateSite(*record);
  EXPECT_EQ(row->cameraCount(), std::optional<qint64>(6));
  EXPECT_EQ(row->cameras()[0]->title(), std::optional<QString>("Door"));
  EXPECT_EQ(row->cameras()[1]->title(), std::optional<QString>("CAM2"));
  EXPECT_TRUE(waitUntil([&] { return !context_->hasChanges(); })) << "saved within the interval";
}

// A recorder that retitles a camera many times in a row: the row follows each report at
// once, the file once for them all within the interval, and a book that goes saves what
// is still pending.
TEST_F(AddressBookTest, ReportsInARowAreSavedOnceWithinTheInterval) {
  std::shared_ptr<Site> row = addSite("Lobby", 4);
  int saves = 0;
  book_->setSaveListener([&] { ++saves; });
  std::shared_ptr<SiteInfo> record = SiteInfo::makeSiteInfo(*row);
  for (int n = 0; n < 50; ++n) {
    (*record->camTitles())["1"] = QStringLiteral("Door %1").arg(n);
    book_->updateSite(*record);
    ASSERT_EQ(row->cameras()[0]->title(), std::optional<QString>(QStringLiteral("Door %1").arg(n)));
  }
  EXPECT_EQ(saves, 0) << "nothing written while the reports come";
  ASSERT_TRUE(waitUntil([&] { return !context_->hasChanges(); }));
  EXPECT_EQ(saves, 1);
  const auto storedTitle = [&] {
    RawDatabase raw(storePath());
    return raw.scalar("SELECT c.title FROM SiteCamera c JOIN Site s ON c._site = s._pk"
                      " WHERE s.name = 'Lobby' AND c.cameraIndex = 1")
        .toString();
  };
  EXPECT_EQ(storedTitle(), QStringLiteral("Door 49"));

  (*record->camTitles())["1"] = QStringLiteral("Gate");
  book_->updateSite(*record);
  start();
  EXPECT_EQ(storedTitle(), QStringLiteral("Gate"));
}

// Four planes of one recorder: one hidden site named by four favourite cameras, the wall's
// own record untouched, and after a new start the four planes share one record.
TEST_F(AddressBookTest, AFavouriteOfFourPlanesOfOneRecorderCopiesTheWallsRecord) {
  std::shared_ptr<SiteInfo> wall = wallRecord("Lobby", 4, "10.0.0.5");
  wall->setSiteID(QUrl("zelvo-store://x/Site/p1"));
  std::vector<AddressBook::WallCamera> planes;
  for (qint64 i = 0; i < 4; ++i) planes.push_back({i, i + 1, wall});
  const auto target = book_->addFavorite(planes);
  EXPECT_EQ(wall->autoLogin(), std::optional<bool>(false)) << "the wall's record keeps its login choice";
  EXPECT_EQ(wall->siteID(), std::optional<QUrl>(QUrl("zelvo-store://x/Site/p1"))) << "and its identity";
  EXPECT_FALSE(context_->hasChanges());
  EXPECT_EQ(target->favoriteCameras().size(), 4u);
  int hidden = 0;
  const auto sites = context_->fetch<Site>().value_or(std::vector<std::shared_ptr<Site>>{});
  for (const auto& site : sites) {
    EXPECT_TRUE(site->deleted().value_or(false));
    EXPECT_EQ(site->autoLogin(), std::optional<bool>(true));
    EXPECT_EQ(site->dvrInfo(), std::optional<QString>(""));
    EXPECT_EQ(site->cameras().front()->title(), std::optional<QString>("Cam1"));
    ++hidden;
  }
  EXPECT_EQ(hidden, 1) << "one recorder, one hidden site";
  EXPECT_TRUE(book_->loadSiteInfo().empty()) << "hidden sites are not the operator's";
  start();
  const auto favorites = book_->loadFavoriteInfo();
  ASSERT_EQ(favorites.size(), 1u);
  const FavoriteCameraMap& stored = favorites.front()->favoriteCameras();
  ASSERT_EQ(stored.size(), 4u);
  for (const auto& [plane, camera] : stored) EXPECT_EQ(camera->siteInfo(), stored.at(0)->siteInfo()) << plane;
}

// A favourite stored with a hidden row per plane (as they were once stored) is read back
// with one record per recorder: rows that copy one record of the wall are one site, rows of
// another recorder or another login stay apart.
TEST_F(AddressBookTest, AFavouriteStoredWithARowPerPlaneReadsOneRecordPerRecorder) {
  struct Row {
    const char* name;
    const char* address;
    const char* user;
  } const rowsOfPlanes[] = {
      {"Lobby", "10.0.0.5", "admin"}, {"Lobby", "10.0.0.5", "admin"}, {"Yard", "10.0.0.9", "admin"},
      {"Lobby", "10.0.0.5", "admin"}, {"Lobby", "10.0.0.5", "guest"}, {"Yard", "10.0.0.9", "admin"},
  };
  auto favorite = context_->insertNewObject<Favorite>();
  favorite->setName(QStringLiteral("Old"));
  for (size_t plane = 0; plane < std::size(rowsOfPlanes); ++plane) {
    auto site = context_->insertNewObject<Site>();
    site->setName(QString::fromLatin1(rowsOfPlanes[plane].name));
    site->setAddress(QString::fromLatin1(rowsOfPlanes[plane].address));
    site->setPort(9000);
    site->setUser(QString::fromLatin1(rowsOfPlanes[plane].user));
    site->setPassword(QStringLiteral("secret"));
    site->setAutoLogin(true);
    site->setDeleted(true);
    auto camera = context_->insertNewObject<FavoriteCamera>();
    camera->setPlaneNumber(static_cast<qint64>(plane));
    camera->setCameraNumber(static_cast<qint64>(plane));
    camera->setSiteID(site->objectURI().toString());
    camera->setFavorite(favorite);
  }
  ASSERT_TRUE(context_->save());
  start();
  const auto favorites = book_->loadFavoriteInfo();
  ASSERT_EQ(favorites.size(), 1u);
  const FavoriteCameraMap& planes = favorites.front()->favoriteCameras();
  ASSERT_EQ(planes.size(), std::size(rowsOfPlanes));
  // Planes 0, 1, 3: Lobby as admin; 2, 5: Yard; 4: Lobby as guest.
  const size_t recordOf[] = {0, 0, 2, 0, 4, 2};
  for (size_t plane = 0; plane < std::size(rowsOfPlanes); ++plane) {
    SCOPED_TRACE(plane);
    EXPECT_EQ(planes.at(static_cast<qint64>(plane))->siteInfo(),
              planes.at(static_cast<qint64>(recordOf[plane]))->siteInfo());
    EXPECT_EQ(planes.at(static_cast<qint64>(plane))->camera(), static_cast<qint64>(plane));
  }
  EXPECT_NE(planes.at(0)->siteInfo(), planes.at(4)->siteInfo()) << "another login is another site";
  EXPECT_NE(planes.at(0)->siteInfo(), planes.at(2)->siteInfo());
}

TEST_F(AddressBookTest, WithoutAStoreNothingHappens) {
  AddressBook book(nullptr, [this](const StoreError& e) { presented_.push_back(e); });
  EXPECT_EQ(book.newSite(), nullptr);
  EXPECT_EQ(book.addFavorite({}), nullptr);
  EXPECT_FALSE(book.removeSite(QUrl("zelvo-store://x/Site/p1")));
  EXPECT_FALSE(book.hasSameSiteName("x", QUrl()));
  EXPECT_FALSE(book.save());
  EXPECT_TRUE(book.loadSiteInfo().empty());
  EXPECT_TRUE(presented_.empty());
}

// Each change is one step: undo brings the saved file back to what it was before, redo to
// what it was after, and the step is named for the menu.
TEST_F(AddressBookTest, UndoAndRedoTakeBackAndRedoEachChangeInTheSavedStore) {
  std::shared_ptr<Site> lobby;
  const struct {
    const char* actionName;
    std::function<void()> act;
  } cases[] = {
      {"Add Site", [&] { lobby = addSite("Lobby", 2); }},
      {"Edit Site",
       [&] {
         const auto before = AddressBook::siteValues(*lobby);
         auto record = SiteInfo::makeSiteInfo(*lobby);
         lobby->setName(QStringLiteral("Hall"));
         lobby->setAddress(QStringLiteral("10.0.0.7"));
         book_->siteEdited(*record, lobby, before);
       }},
      {"Add Favorite",
       [&] {
         auto wall = wallRecord("Yard", 2, "10.0.0.8");
         book_->addFavorite({{0, 1, wall}, {3, 2, wall}});
       }},
      // Redo stored the favourite again, under a new identity, as the tree was told.
      {"Rename Favorite", [&] { book_->renameFavorite(*book_->loadFavoriteInfo().front()->favoriteID(), "Night"); }},
      {"Remove Favorite", [&] { book_->removeFavorite(*book_->loadFavoriteInfo().front()->favoriteID()); }},
      {"Remove Site", [&] { book_->removeSite(lobby->objectURI()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.actionName);
    const QStringList before = savedState();
    const size_t stepsBefore = steps_.size();
    c.act();
    ASSERT_EQ(steps_.size(), stepsBefore + 1) << "one step";
    EXPECT_EQ(steps_.back().actionName, c.actionName);
    const QStringList after = savedState();
    ASSERT_NE(after, before);
    steps_.back().undo();
    EXPECT_FALSE(context_->hasChanges());
    EXPECT_EQ(savedState(), before);
    steps_.back().redo();
    EXPECT_FALSE(context_->hasChanges());
    EXPECT_EQ(savedState(), after);
  }
}

// A favourite stored again by undo or redo gets a new row: the steps still find it.
TEST_F(AddressBookTest, StepsFollowAFavouriteThatUndoStoredAgain) {
  auto wall = wallRecord("Yard", 2, "10.0.0.8");
  favorite_ = book_->addFavorite({{1, 2, wall}});
  book_->renameFavorite(*favorite_->favoriteID(), "Night");
  ASSERT_EQ(steps_.size(), 2u);
  steps_[1].undo();
  steps_[0].undo();
  EXPECT_TRUE(favoriteNames().empty());
  steps_[0].redo();
  steps_[1].redo();
  EXPECT_EQ(favoriteNames(), std::vector<QString>{"Night"});
  steps_[1].undo();
  EXPECT_EQ(favoriteNames(), std::vector<QString>{"Untitled Favorite"});
  const auto favorites = book_->loadFavoriteInfo();
  ASSERT_EQ(favorites.size(), 1u);
  ASSERT_EQ(favorites.front()->favoriteCameras().count(1), 1u);
  EXPECT_EQ(favorites.front()->favoriteCameras().at(1)->camera(), 2);
  EXPECT_EQ(listener_.told.back(), "~favorite Untitled Favorite");
}

TEST_F(AddressBookTest, AHundredFavouritesStoredAndRemovedLeaveTheSiteTableAsItWas) {
  addSite("Lobby", 4);
  const int sites = rows("Site");
  const int cameras = rows("SiteCamera");
  for (int i = 0; i < 100; ++i) {
    auto wall = wallRecord("Yard", 4, "10.0.0.8");
    const auto target = book_->addFavorite({{0, 1, wall}, {1, 2, wall}, {2, 3, wall}});
    ASSERT_TRUE(book_->removeFavorite(*target->favoriteID()));
  }
  EXPECT_EQ(rows("Site"), sites);
  EXPECT_EQ(rows("SiteCamera"), cameras);
  EXPECT_EQ(rows("Favorite"), 0);
  EXPECT_EQ(rows("FavoriteCamera"), 0);
}

// A hidden site another favourite names too (a store written otherwise) stays for it.
TEST_F(AddressBookTest, AHiddenSiteAnotherFavouriteNamesStays) {
  auto hidden = storeSite("Yard", /*deleted=*/true);
  QUrl ids[2];
  for (int f = 0; f < 2; ++f) {
    auto favorite = context_->insertNewObject<Favorite>();
    favorite->setName(QStringLiteral("F%1").arg(f));
    auto camera = context_->insertNewObject<FavoriteCamera>();
    camera->setPlaneNumber(0);
    camera->setCameraNumber(1);
    camera->setSiteID(hidden->objectURI().toString());
    camera->setFavorite(favorite);
    ids[f] = favorite->objectURI();
  }
  ASSERT_TRUE(context_->save());
  ASSERT_TRUE(book_->removeFavorite(ids[0]));
  EXPECT_EQ(rows("Site"), 1);
  ASSERT_TRUE(book_->removeFavorite(ids[1]));
  EXPECT_EQ(rows("Site"), 0) << "the last favourite takes it along";
}

TEST_F(AddressBookTest, AStoredFavouriteShowsEachCameraOnItsPlaneAfterARestart) {
  auto front = wallRecord("Front", 4, "10.0.0.8");
  auto back = wallRecord("Back", 2, "10.0.0.9");
  book_->addFavorite({{0, 2, front}, {3, 1, back}, {5, 4, front}, {63, 2, back}});
  start();
  const auto favorites = book_->loadFavoriteInfo();
  ASSERT_EQ(favorites.size(), 1u);
  const FavoriteCameraMap& planes = favorites.front()->favoriteCameras();
  const struct {
    qint64 plane, camera;
    const char* site;
  } expected[] = {{0, 2, "10.0.0.8"}, {3, 1, "10.0.0.9"}, {5, 4, "10.0.0.8"}, {63, 2, "10.0.0.9"}};
  ASSERT_EQ(planes.size(), std::size(expected));
  for (const auto& e : expected) {
    SCOPED_TRACE(e.plane);
    ASSERT_EQ(planes.count(e.plane), 1u);
    EXPECT_EQ(planes.at(e.plane)->camera(), e.camera);
    EXPECT_EQ(planes.at(e.plane)->siteInfo()->address(), std::optional<QString>(e.site));
    EXPECT_EQ(planes.at(e.plane)->siteInfo()->autoLogin(), std::optional<bool>(true));
  }
}

// What the recorder reported (its count, its cameras' titles) is no edit of the operator's:
// undo and redo of each kind of change leave it, in the saved file too, and the camera
// rows follow the count both ways.
TEST_F(AddressBookTest, UndoAndRedoOfEachChangeKeepWhatTheRecorderReported) {
  const struct {
    const char* name;
    std::function<void(const std::shared_ptr<Site>&)> act;
  } cases[] = {
      {"Edit Site",
       [&](const std::shared_ptr<Site>& row) {
         const auto before = AddressBook::siteValues(*row);
         auto record = SiteInfo::makeSiteInfo(*row);
         // What the dialog writes, sixteen cameras among it.
         row->setName(QStringLiteral("Hall"));
         row->setPort(9100);
         row->setPassword(QStringLiteral("other"));
         row->setCameraCount(16);
         book_->siteEdited(*record, row, before);
       }},
      {"Remove Site", [&](const std::shared_ptr<Site>& row) { book_->removeSite(row->objectURI()); }},
      // The addition itself is the step.
      {"Add Site", [](const std::shared_ptr<Site>&) {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Site> row = addSite(QStringLiteral("Shop%1").arg(++n), 16);
    ASSERT_EQ(row->cameras().size(), 16u);
    // The change first, then the recorder reached: four cameras, one titled.
    c.act(row);
    ASSERT_EQ(steps_.back().actionName, c.name);
    auto reported = SiteInfo::makeSiteInfo(*row);
    reported->setCameraCount(4);
    (*reported->camTitles())["2"] = "Till";
    book_->updateSite(*reported);
    ASSERT_EQ(row->cameras().size(), 4u) << "the rows beyond the count went";
    for (int i = 0; i < 2; ++i) {
      steps_.back().undo();
      EXPECT_EQ(row->cameraCount(), std::optional<qint64>(4)) << "undo";
      steps_.back().redo();
      EXPECT_EQ(row->cameraCount(), std::optional<qint64>(4)) << "redo";
    }
    steps_.back().undo();
    EXPECT_FALSE(context_->hasChanges());
    RawDatabase raw(storePath());
    const QString where = QStringLiteral(" WHERE name = '%1'").arg(row->name().value_or(""));
    EXPECT_EQ(raw.scalar("SELECT cameraCount FROM Site" + where).toInt(), 4);
    EXPECT_EQ(raw.column("SELECT c.title FROM SiteCamera c JOIN Site s ON c._site = s._pk" + where +
                         " ORDER BY c.cameraIndex"),
              (QStringList{"CAM1", "Till", "CAM3", "CAM4"}));
  }
  // And back up: a recorder switched to eight cameras gets eight rows.
  std::shared_ptr<Site> row = addSite("Depot", 16);
  auto reported = SiteInfo::makeSiteInfo(*row);
  reported->setCameraCount(4);
  book_->updateSite(*reported);
  reported->setCameraCount(8);
  book_->updateSite(*reported);
  std::vector<qint64> indexes;
  for (const auto& camera : row->cameras()) indexes.push_back(camera->cameraIndex().value_or(0));
  std::sort(indexes.begin(), indexes.end());
  EXPECT_EQ(indexes, (std::vector<qint64>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// The site dialog edits a row whose cameras the recorder titled after the caller's record
// was made (a tree row's copy keeps the titles it was loaded with), and the recorder may
// report while the dialog is open: on OK and on Cancel the edit leaves the recorder's
// count and titles as they are.
TEST_F(AddressBookTest, AnEditKeepsWhatTheRecorderReportedWhileTheDialogWasOpen) {
  struct Case {
    const char* name;
    bool ok;  // the dialog wrote a new name; otherwise it was cancelled
    const char* stored;
  } cases[] = {{"ok", true, "Hall"}, {"cancel", false, "Shop"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<Site> row = addSite("Shop", 16);
    std::shared_ptr<SiteInfo> older = SiteInfo::makeSiteInfo(*row);
    // The dialog opens.
    const auto before = AddressBook::siteValues(*row);
    auto reported = SiteInfo::makeSiteInfo(*row);
    reported->setCameraCount(4);
    (*reported->camTitles())["2"] = "Till";
    book_->updateSite(*reported);
    if (c.ok) row->setName(QStringLiteral("Hall"));
    book_->siteEdited(*older, row, before);
    EXPECT_FALSE(context_->hasChanges());
    RawDatabase raw(storePath());
    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT cameraCount FROM Site WHERE name = '%1'").arg(c.stored)).toInt(), 4);
    EXPECT_EQ(raw.column(QStringLiteral("SELECT c.title FROM SiteCamera c JOIN Site s ON c._site = s._pk"
                                        " WHERE s.name = '%1' ORDER BY c.cameraIndex")
                             .arg(c.stored)),
              (QStringList{"CAM1", "Till", "CAM3", "CAM4"}));
    EXPECT_EQ(older->name(), std::optional<QString>(c.stored));
    EXPECT_EQ(older->cameraCount(), std::optional<qint64>(4));
    book_->removeSite(row->objectURI());
  }
}

// Every change of a site is told once to each observer, with its fields and its origin.
TEST_F(AddressBookTest, ObserversHearWhichSiteWhichFieldsAndWhatMadeTheChange) {
  using Change = AddressBook::SiteChange;
  std::vector<std::string> heard;
  book_->addSiteObserver([&](const Change& change) {
    static const char* const origins[] = {"dialog", "undo", "redo", "recorder", "removal", "addition"};
    heard.push_back(std::string(origins[static_cast<int>(change.origin)]) + " " + std::to_string(change.fields) +
                    (change.site ? " " + change.site->name().value_or("").toStdString() : " -"));
  });
  std::shared_ptr<Site> row = addSite("Shop", 16);
  const auto before = AddressBook::siteValues(*row);
  auto record = SiteInfo::makeSiteInfo(*row);
  row->setName(QStringLiteral("Till"));
  book_->siteEdited(*record, row, before);
  steps_.back().undo();
  steps_.back().redo();
  auto reported = SiteInfo::makeSiteInfo(*row);
  reported->setCameraCount(2);
  book_->updateSite(*reported);
  book_->updateSite(*reported);  // nothing new: nothing told
  book_->removeSite(row->objectURI());
  steps_.back().undo();
  const auto str = [](unsigned f) { return std::to_string(f); };
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "addition " + str(Change::Added) + " Shop",
                       "dialog " + str(Change::Name) + " Till",
                       "undo " + str(Change::Name) + " Shop",
                       "redo " + str(Change::Name) + " Till",
                       "recorder " + str(Change::CameraCount | Change::CameraTitles) + " Till",
                       "removal " + str(Change::Removed) + " -",
                       "undo " + str(Change::Added) + " Till",
                   }));
}

// A site added and removed a hundred times leaves nothing behind once no undo can reach
// it: the next start takes every removed row and its cameras, in one save, and leaves the
// operator's sites and the favourites' hidden copies.
TEST_F(AddressBookTest, AHundredAddsAndRemovalsLeaveNoRemovedRowAfterARestart) {
  addSite("Lobby", 4);
  auto wall = wallRecord("Yard", 2, "10.0.0.8");
  book_->addFavorite({{0, 1, wall}});
  const int hidden = 1;
  for (int i = 0; i < 100; ++i) {
    std::shared_ptr<Site> row = addSite(QStringLiteral("Shop"), 16);
    ASSERT_TRUE(book_->removeSite(row->objectURI()));
  }
  EXPECT_EQ(rows("Site"), 1 + hidden + 100) << "flagged while undo can bring them back";
  start();
  EXPECT_EQ(book_->purgeRemovedSites(), 100);
  start();
  RawDatabase raw(storePath());
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM Site WHERE ifnull(deleted,0) = 1 AND name = 'Shop'").toInt(), 0);
  EXPECT_EQ(rows("Site"), 1 + hidden);
  EXPECT_EQ(rows("SiteCamera"), 16 + 2) << "the operator's site and the hidden copy keep theirs";
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM SiteCamera WHERE _site IS NULL").toInt(), 0);
  ASSERT_EQ(book_->loadFavoriteInfo().size(), 1u);
  EXPECT_EQ(book_->loadFavoriteInfo().front()->favoriteCameras().at(0)->siteInfo()->password(),
            std::optional<QString>("secret"))
      << "a favourite's hidden copy keeps what the favourite needs";
  EXPECT_EQ(book_->purgeRemovedSites(), 0);
}

// A removed site's password is in no row and, once purged, in no byte of the file: what
// SQLite deletes is zeroed, not left in a free page.
TEST_F(AddressBookTest, ARemovedSitesPasswordIsInNoRowAndNoPageOfTheFile) {
  const QByteArray password = "Kq7-unique-pw";
  std::shared_ptr<Site> keep = addSite("Lobby", 4);
  std::shared_ptr<Site> row = addSite("Shop", 16);
  row->setUser(QStringLiteral("shopkeeper"));
  row->setPassword(QString::fromLatin1(password));
  ASSERT_TRUE(book_->save());
  close();
  ASSERT_TRUE(readFile(storePath()).contains(password)) << "the probe finds a stored password";
  start();
  ASSERT_TRUE(book_->removeSite(row->objectURI()));
  row.reset();
  keep.reset();
  book_->purgeRemovedSites();
  book_.reset();
  context_.reset();
  close();
  RawDatabase raw(storePath());
  EXPECT_EQ(raw.scalar(QStringLiteral("SELECT count(*) FROM Site WHERE password = '%1'").arg(QLatin1String(password)))
                .toInt(),
            0);
  const QByteArray bytes = readFile(storePath());
  ASSERT_FALSE(bytes.isEmpty());
  EXPECT_FALSE(bytes.contains(password)) << "the password is still in a page of the file";
  EXPECT_FALSE(bytes.contains("shopkeeper"));
  EXPECT_FALSE(QFileInfo::exists(storePath() + "-journal"));
  EXPECT_FALSE(QFileInfo::exists(storePath() + "-wal"));
}

}  // namespace
}  // namespace zelvo::test
