// The site tree filled from a real store file at start, as the main window does: damaged
// camera counts are bounded where the store is read, and a large book is appended and
// ordered in one step, not site by site.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <limits>

#include "tests/support/Wait.h"
#include "tests/ViewControllers/SiteTree/SiteTreeFakes.h"
#include "tests/ViewControllers/Store/StoreFixture.h"
#include "ViewControllers/SiteTree/SiteTreeBookListener.h"
#include "ViewControllers/Store/Favorite.h"
#include "ViewControllers/Store/ManagedObjectContext.h"
#include "ViewControllers/Store/Site.h"
#include "ViewControllers/Store/SiteInfo.h"

namespace zelvo {
namespace {

class SiteTreeLoadTest : public test::StoreFixture, public test::TreeFixture {
 protected:
  // The store's file after `fill` wrote into it and `damage` changed it with plain SQL,
  // read by a new start into a tree.
  void load(const std::function<void(ManagedObjectContext&)>& fill, const QString& damage = {}) {
    {
      auto context = open();
      ASSERT_NE(context, nullptr);
      fill(*context);
      ASSERT_TRUE(context->save());
      close();
    }
    if (!damage.isEmpty()) {
      test::RawDatabase raw(storePath());
      ASSERT_TRUE(raw.isOpen());
      ASSERT_EQ(raw.exec(damage), QString());
    }
    auto context = open();
    ASSERT_NE(context, nullptr);
    book_ = std::make_unique<AddressBook>(context, [this](const StoreError& e) { presented_.push_back(e); });
    listener_ = std::make_unique<SiteTreeBookListener>(core);
    listener_->load(*book_);
  }

  std::unique_ptr<AddressBook> book_;
  std::unique_ptr<SiteTreeBookListener> listener_;
};

// A count no recorder reports, as a damaged or crafted file holds it: the site is shown,
// with no more cameras than a recorder can have, and the rest of the book loads.
TEST_F(SiteTreeLoadTest, ADamagedCameraCountIsBoundedWhereTheStoreIsRead) {
  struct Case {
    const char* name;
    qint64 stored;
    qint64 shown;
  } cases[] = {{"the largest", std::numeric_limits<qint64>::max(), WallPlaneCount},
               {"one past the wall", WallPlaneCount + 1, WallPlaneCount},
               {"negative", -5, 0},
               {"as a recorder has", 16, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(folder()).removeRecursively();
    TreeFixture tree;
    test::LogCapture log;
    {
      auto context = open();
      ASSERT_NE(context, nullptr);
      for (const char* name : {"Damaged", "Sound"}) {
        auto site = context->insertNewObject<Site>();
        site->setName(QString::fromLatin1(name));
        site->setCameraCount(4);
        site->setDeleted(false);
      }
      ASSERT_TRUE(context->save());
      close();
    }
    {
      test::RawDatabase raw(storePath());
      ASSERT_EQ(raw.exec(QStringLiteral("UPDATE Site SET cameraCount = %1 WHERE name = 'Damaged'").arg(c.stored)),
                QString());
    }
    auto context = open();
    ASSERT_NE(context, nullptr);
    AddressBook book(context, [](const StoreError&) {});
    const auto sites = book.loadSiteInfo();
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0]->cameraCount(), c.shown);
    EXPECT_EQ(sites[1]->cameraCount(), 4);
    EXPECT_EQ(log.contains("cameras in the store"), c.shown != c.stored);

    SiteTreeBookListener listener(tree.core);
    listener.load(book);
    const NodeList& shown = tree.core.siteNode().children();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->children().size(), size_t(c.shown));
    EXPECT_EQ(shown[1]->children().size(), 4u);
    context.reset();
    close();
  }
}

// The tree itself bounds a record it is handed, whoever made it.
TEST_F(SiteTreeLoadTest, TheTreeMakesNoMoreCameraNodesThanARecorderHas) {
  auto site = SiteInfo::create();
  site->setSiteID(QUrl(QStringLiteral("zelvo-store://x/Site/p1")));
  site->setName(QStringLiteral("Huge"));
  site->setCameraCount(std::numeric_limits<qint64>::max());
  core.addSite(*site);
  core.loadSites({site});
  ASSERT_EQ(core.siteNode().children().size(), 2u);
  for (const NodePtr& node : core.siteNode().children())
    EXPECT_EQ(node->children().size(), size_t(WallPlaneCount));
}

// A large book goes in as one insertion and one ordering at most, in the store's order,
// with the SITES section opened as adding each site would open it.
TEST_F(SiteTreeLoadTest, ALargeBookIsAppendedAndOrderedOnce) {
  QAbstractItemModelTester tester(&core.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  constexpr int kSites = 2000;
  constexpr int kFavorites = 300;
  view.collapse(&core.siteNode());
  int siteInsertions = 0;
  int favoriteInsertions = 0;
  int orderings = 0;
  QObject::connect(&core.model(), &QAbstractItemModel::rowsInserted, [&](const QModelIndex& parent, int, int) {
    if (SiteTreeModel::nodeForIndex(parent) == &core.siteNode()) ++siteInsertions;
    if (SiteTreeModel::nodeForIndex(parent) == &core.favoriteNode()) ++favoriteInsertions;
  });
  QObject::connect(&core.model(), &QAbstractItemModel::layoutChanged, [&] { ++orderings; });
  load([&](ManagedObjectContext& context) {
    for (int i = 0; i < kSites; ++i) {
      auto site = context.insertNewObject<Site>();
      site->setName(QStringLiteral("site-%1").arg(i, 5, 10, QLatin1Char('0')));
      site->setCameraCount(i % 5);
      site->setDeleted(false);
    }
    for (int i = 0; i < kFavorites; ++i)
      context.insertNewObject<Favorite>()->setName(QStringLiteral("fav-%1").arg(i, 4, 10, QLatin1Char('0')));
  });
  EXPECT_TRUE(presented_.empty());
  const NodeList& sites = core.siteNode().children();
  ASSERT_EQ(sites.size(), size_t(kSites));
  for (int i = 0; i < kSites; ++i) {
    EXPECT_EQ(sites[size_t(i)]->nodeTitle(), QStringLiteral("site-%1").arg(i, 5, 10, QLatin1Char('0')));
    EXPECT_EQ(sites[size_t(i)]->children().size(), size_t(i % 5));
  }
  ASSERT_EQ(core.favoriteNode().children().size(), size_t(kFavorites));
  EXPECT_EQ(siteInsertions, 1);
  EXPECT_EQ(favoriteInsertions, 1);
  EXPECT_LE(orderings, 2);
  EXPECT_TRUE(view.isExpanded(&core.siteNode()));
}

}  // namespace
}  // namespace zelvo
