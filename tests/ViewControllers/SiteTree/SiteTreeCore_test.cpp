// The site tree's logic with a fake outline: sites, favourites, live titles, how rows
// look, drags, selection, and the model as a view sees it.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QTextDocument>

#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/SiteTree/SiteTreeFakes.h"

namespace zelvo {
namespace {

using test::TreeFixture;

// Builds a site record with a fixed address, port, user and index 0. The site ID is this scheme
// plus the given id, so equal ids give equal identities.
std::shared_ptr<SiteInfo> makeSite(const QString& name, qint64 cameras, const QString& id) {
  auto site = SiteInfo::create();
  site->setSiteID(QUrl("x-zelvo-store://Site/" + id));
  site->setName(name);
  site->setAddress("10.1.1.1");
  site->setPort(9000);
  site->setIndex(0);
  site->setCameraCount(cameras);
  site->setUser("admin");
  // Only cameras from 17 up to the count get a stored title. For 20 cameras this writes keys "17"
  // to "20" as "CAM17" to "CAM20"; for 16 or fewer the title map stays as SiteInfo::create left
  // it.
  for (qint64 n = 17; n <= cameras; ++n) (*site->camTitles())[QString::number(n)] = QString("CAM%1").arg(n);
  return site;
}

// The number passed here is matched to rows one below the camera index. Test 290 puts camera(0,
// ...) on the row with index 1, and the hidden case turns number 4 into "CAM5".
CameraInfo camera(int number, int status, const std::string& title, int covert = 0) {
  CameraInfo info;
  info.setNumber(number);
  info.setStatus(status);
  info.setTitle(title);
  info.setCovertLevel(covert);
  return info;
}

// TreeFixture supplies core and the fake view. It is a base, so core exists before the tester
// member is built against its model. In Fatal mode, any inconsistent model signal during a test
// aborts it.
class SiteTreeCoreTest : public ::testing::Test, public TreeFixture {
 protected:
  // Every change below is checked as a view would see it.
  QAbstractItemModelTester tester{&core.model(), QAbstractItemModelTester::FailureReportingMode::Fatal};

  // Row i of the SITES section; at() throws rather than reading past the end.
  BaseNode* siteAt(size_t i) { return core.siteNode().children().at(i).get(); }
  // Collects each child's camera index in row order, so a whole child list can be compared with
  // one expected vector.
  std::vector<qint64> cameraIndexes(BaseNode* node) {
    std::vector<qint64> indexes;
    for (const NodePtr& c : node->children()) indexes.push_back(c->index());
    return indexes;
  }
};

// The tree starts with exactly these three top-level rows, in this order. FAVORITE and SITES start
// expanded and AUTO DETECT starts collapsed.
TEST_F(SiteTreeCoreTest, TheSectionsComeInTheirOrderAndRememberTheirExpansion) {
  ASSERT_EQ(core.model().rowCount(), 3);
  EXPECT_EQ(core.model().index(0, 0).data().toString(), "FAVORITE");
  EXPECT_EQ(core.model().index(1, 0).data().toString(), "SITES");
  EXPECT_EQ(core.model().index(2, 0).data().toString(), "AUTO DETECT");
  EXPECT_TRUE(core.favoriteNode().isExpanded());
  EXPECT_TRUE(core.siteNode().isExpanded());
  EXPECT_FALSE(core.autoDetectNode().isExpanded());
  EXPECT_EQ(core.model().headerData(0, Qt::Horizontal).toString(), "Column Name");
  // A section row is only enabled: it cannot be selected, dragged or edited.
  EXPECT_EQ(core.model().flags(core.model().index(1, 0)), Qt::ItemIsEnabled);
}

TEST_F(SiteTreeCoreTest, ASiteGetsItsCamerasWithTheirTitles) {
  auto site = makeSite("Shop", 16, "1");
  (*site->camTitles())["3"] = "Door";
  site->camTitles()->remove("5");
  core.addSite(*site);
  ASSERT_EQ(core.siteNode().children().size(), 1u);
  // Sixteen cameras give sixteen rows under the site node.
  auto* node = asChild(siteAt(0));
  EXPECT_EQ(node->nodeTitle(), "Shop");
  EXPECT_EQ(node->nodeID(), site->siteID());
  EXPECT_EQ(node->address(), "10.1.1.1");
  EXPECT_EQ(node->port(), 9000);
  EXPECT_EQ(node->cameraCount(), 16);
  EXPECT_EQ(node->parent().get(), &core.siteNode());
  ASSERT_EQ(node->children().size(), 16u);
  // Rows are zero-based and camera indexes one-based, so row 2 holds camera 3, which takes the
  // "Door" title set above.
  auto* third = asChild(node->children()[2].get());
  EXPECT_EQ(third->nodeTitle(), "Door");
  EXPECT_EQ(third->index(), 3);
  EXPECT_EQ(third->address(), "10.1.1.1");
  EXPECT_EQ(third->port(), 9000);
  // A camera row carries no archive until it is dragged; test 115 shows writeItem filling it.
  EXPECT_TRUE(third->data().isEmpty());
  // Camera 5 has no key in the title map, so its row title is empty.
  EXPECT_EQ(node->children()[4]->nodeTitle(), "");  // no title in the record
  // The site node's data holds the archived SiteInfo, which unarchives back to the same name.
  auto archived = unarchiveSiteInfo(node->data());
  ASSERT_TRUE(archived);
  EXPECT_EQ(archived->name(), "Shop");
  EXPECT_EQ(core.model().rowCount(core.model().indexForNode(node)), 16);
  // Adding a site does not select anything.
  EXPECT_FALSE(core.selectedNode());
}

TEST_F(SiteTreeCoreTest, ASiteWithoutCamerasIsStillASiteAndDragsWhole) {
  core.addSite(*makeSite("Empty", 0, "1"));
  BaseNode* node = siteAt(0);
  EXPECT_TRUE(node->children().empty());
  // With no cameras the node still looks like a site, not like an empty section.
  RowLook look = core.rowLook(*node);
  EXPECT_EQ(look.icon, test::testIcons().site);
  auto payload = core.writeItem(node);
  ASSERT_TRUE(payload);
  auto dragged = unarchiveSiteInfo(*payload);
  ASSERT_TRUE(dragged);
  // A drag payload whose index is 0 stands for the whole site rather than one camera.
  EXPECT_EQ(dragged->index(), 0);
}

TEST_F(SiteTreeCoreTest, AddingASiteOpensACollapsedSitesSection) {
  // SITES is first expanded and then collapsed, so both the view and the node's own flag start
  // closed; addSite must reopen both.
  core.expandNodeParents();
  view.collapse(&core.siteNode());
  EXPECT_FALSE(core.siteNode().isExpanded());
  core.addSite(*makeSite("Shop", 2, "1"));
  EXPECT_TRUE(view.isExpanded(&core.siteNode()));
  EXPECT_TRUE(core.siteNode().isExpanded());
  // Reopening the section must not select the new site.
  EXPECT_EQ(view.selected, nullptr);
}

TEST_F(SiteTreeCoreTest, DragsCarryTheSiteOrOneCamera) {
  core.addSite(*makeSite("Shop", 16, "1"));
  BaseNode* site = siteAt(0);
  BaseNode* third = site->children()[2].get();

  // Dragging a camera yields the site's archive with its index replaced by the camera's: row 2
  // gives index 3, with the site's name and user kept.
  auto cameraPayload = core.writeItem(third);
  ASSERT_TRUE(cameraPayload);
  auto dragged = unarchiveSiteInfo(*cameraPayload);
  ASSERT_TRUE(dragged);
  EXPECT_EQ(dragged->index(), 3);
  EXPECT_EQ(dragged->name(), "Shop");
  EXPECT_EQ(dragged->user(), "admin");
  // writeItem also stores the payload on the camera node and selects that node, in the core and in
  // the view.
  EXPECT_EQ(third->data(), *cameraPayload);
  EXPECT_EQ(core.selectedNode().get(), third);
  EXPECT_EQ(view.selected, third);

  auto sitePayload = core.writeItem(site);
  ASSERT_TRUE(sitePayload);
  EXPECT_EQ(unarchiveSiteInfo(*sitePayload)->index(), 0);

  // A section row and a null node both give no payload.
  EXPECT_FALSE(core.writeItem(&core.siteNode()));
  EXPECT_FALSE(core.writeItem(nullptr));
}

TEST_F(SiteTreeCoreTest, AFavouriteDragsItsArchiveAndIsRenamedWhenNew) {
  FavoriteTarget favorite;
  favorite.setName("Lobby");
  QUrl id("x-zelvo-store://Favorite/1");
  favorite.setFavoriteID(id);
  // The final true marks the favourite as new. It opens the FAVORITE section, selects the row and
  // starts exactly one rename edit in the view.
  core.addFavorite(favorite, id, true);
  BaseNode* node = core.favoriteNode().children().at(0).get();
  EXPECT_EQ(node->nodeTitle(), "Lobby");
  EXPECT_TRUE(view.isExpanded(&core.favoriteNode()));
  EXPECT_EQ(view.selected, node);
  EXPECT_EQ(core.selectedNode().get(), node);
  ASSERT_EQ(view.edited.size(), 1u);
  EXPECT_EQ(view.edited[0], node);
  auto payload = core.writeItem(node);
  ASSERT_TRUE(payload);
  // A favourite's payload decodes as a FavoriteTarget, not as a SiteInfo.
  auto decoded = unarchiveFavoriteTarget(*payload);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->name(), "Lobby");

  FavoriteTarget other;
  other.setName("Yard");
  // Added with false, the second favourite starts no edit, so the edit count stays at one.
  core.addFavorite(other, QUrl("x-zelvo-store://Favorite/2"), false);
  EXPECT_EQ(view.edited.size(), 1u);
}

TEST_F(SiteTreeCoreTest, EditingRewritesTheSelectedSite) {
  auto site = makeSite("Shop", 2, "1");
  core.addSite(*site);
  // editSite needs the site selected first; test 209 shows it doing nothing without a selection.
  core.shouldSelectItem(siteAt(0));
  site->setName("Shop 2");
  site->setAddress("10.9.9.9");
  core.editSite(*site);
  auto* node = asChild(siteAt(0));
  EXPECT_EQ(node->nodeTitle(), "Shop 2");
  EXPECT_EQ(node->address(), "10.9.9.9");
  EXPECT_EQ(unarchiveSiteInfo(node->data())->address(), "10.9.9.9");
  // The title, address and archive are rewritten, but the two camera rows are kept.
  EXPECT_EQ(node->children().size(), 2u);
}

TEST_F(SiteTreeCoreTest, RemovingTakesOnlySitesAndFavouritesAndAlwaysClearsTheSelection) {
  core.addSite(*makeSite("Shop", 2, "1"));
  core.addSite(*makeSite("Bank", 2, "2"));
  BaseNode* camera = siteAt(0)->children()[1].get();
  // A camera can be selected but not removed. removeSite then leaves both sites in place, yet
  // still clears the selection.
  core.shouldSelectItem(camera);
  EXPECT_FALSE(core.canRemove());
  core.removeSite();
  EXPECT_EQ(core.siteNode().children().size(), 2u);
  EXPECT_FALSE(core.selectedNode());

  // With a site selected, removeSite deletes it and Bank moves up to row 0. Nothing is selected
  // afterwards, so canRemove goes false.
  core.shouldSelectItem(siteAt(0));
  EXPECT_TRUE(core.canRemove());
  core.removeSite();
  ASSERT_EQ(core.siteNode().children().size(), 1u);
  EXPECT_EQ(siteAt(0)->nodeTitle(), "Bank");
  EXPECT_FALSE(core.selectedNode());
  EXPECT_FALSE(core.canRemove());
}

TEST_F(SiteTreeCoreTest, SelectingASectionSelectsNothing) {
  core.addSite(*makeSite("Shop", 2, "1"));
  // shouldSelectItem returns whether the row may become the target. A site may, a section may not.
  EXPECT_TRUE(core.shouldSelectItem(siteAt(0)));
  EXPECT_TRUE(core.selectedNode());
  int clears = view.selectionClears;
  EXPECT_FALSE(core.shouldSelectItem(&core.siteNode()));
  EXPECT_FALSE(core.selectedNode());
  // Refusing a section also drops the current target and asks the view to clear its selection
  // exactly once.
  EXPECT_EQ(view.selectionClears, clears + 1);
}

// The commands act on what the outline shows selected: once the user takes the
// selection away, nothing is their target.
TEST_F(SiteTreeCoreTest, TheCommandTargetFollowsTheOutlinesSelection) {
  core.addSite(*makeSite("Shop", 2, "1"));
  core.addSite(*makeSite("Bank", 2, "2"));
  // A selection reported by the outline becomes the command target directly.
  core.outlineSelectionChanged({siteAt(1)});
  EXPECT_EQ(core.selectedNode().get(), siteAt(1));
  EXPECT_TRUE(core.canRemove());
  core.outlineSelectionChanged({});
  EXPECT_FALSE(core.selectedNode());
  EXPECT_FALSE(core.canRemove());
  core.removeSite();
  EXPECT_EQ(core.siteNode().children().size(), 2u);
  // This record shares id "1" with Shop, so only the missing selection keeps Shop's title
  // unchanged.
  auto edited = makeSite("Renamed", 2, "1");
  core.editSite(*edited);
  EXPECT_EQ(siteAt(0)->nodeTitle(), "Shop");
  EXPECT_EQ(siteAt(1)->nodeTitle(), "Bank");
}

// Status 1, 2 and 3 show the camera's own title, while 0, 4 and missing info show nothing. A
// covert level of 3 or a blank title falls back to "CAM" followed by number + 1.
TEST_F(SiteTreeCoreTest, LiveTitlesNeedANormalInactiveOrLostCamera) {
  struct Case {
    const char* name;
    std::optional<CameraInfo> info;
    QString expect;
  };
  const Case cases[] = {
      {"no information", std::nullopt, ""},
      {"status 0", camera(0, 0, "Gate"), ""},
      {"normal", camera(0, 1, "Gate"), "Gate"},
      {"inactive", camera(0, 2, "Gate"), "Gate"},
      {"video loss", camera(0, 3, "Gate"), "Gate"},
      {"status 4", camera(0, 4, "Gate"), ""},
      {"hidden camera", camera(4, 1, "Gate", 3), "CAM5"},
      {"blank title", camera(1, 1, "  "), "CAM2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case passes the optional's address, or nullptr when it has no value.
    EXPECT_EQ(SiteTreeCore::stringByCameraInfo(c.info ? &*c.info : nullptr, 99), c.expect);
  }
}

// Each step sets a new camera count on the same record and pushes it through updateSite. The
// site's rows must then be exactly cameras 1 to count, in order.
TEST_F(SiteTreeCoreTest, LiveCameraCountsTrimTheSiteAndBringCamerasBackWhenTheyRise) {
  struct Step {
    qint64 count;
    std::vector<qint64> expect;
  };
  struct Case {
    const char* name;
    qint64 initial;
    std::vector<Step> steps;
  };
  auto range = [](qint64 n) {
    std::vector<qint64> v;
    for (qint64 i = 1; i <= n; ++i) v.push_back(i);
    return v;
  };
  const Case cases[] = {
      {"16 to 4, then 8", 16, {{4, range(4)}, {8, range(8)}}},
      // A recorder switched from 8 cameras to 16: the node grows, not only shrinks.
      {"8 to 16", 8, {{16, range(16)}}},
      {"16 to 0, then 16", 16, {{0, {}}, {16, range(16)}}},
      // Past the sixteenth too: no camera above the count stays.
      {"20 to 4", 20, {{4, range(4)}}},
      {"20 to 18", 20, {{18, range(18)}}},
      {"16 to 16", 16, {{16, range(16)}}},
      {"16 to 0", 16, {{0, {}}}},
  };
  // Each case gets a fresh id, so its site is a distinct node. All cases share one core, which is
  // why back() is used.
  int id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto site = makeSite(c.name, c.initial, QString::number(++id));
    core.addSite(*site);
    // The pointer is kept across steps: updateSite is expected to keep the site node and change
    // only its children.
    BaseNode* node = core.siteNode().children().back().get();
    for (const Step& step : c.steps) {
      site->setCameraCount(step.count);
      core.updateSite(*site, {}, false);
      EXPECT_EQ(cameraIndexes(node), step.expect);
      // The archived count follows the live count. For example, 16 → 4 → 8 gives rows [1..4] and
      // then [1..8], with the archive saying 4 and then 8.
      EXPECT_EQ(unarchiveSiteInfo(node->data())->cameraCount(), step.count);
      // The model's row count must agree with the node's children, or the tester would already
      // have failed.
      EXPECT_EQ(core.model().rowCount(core.model().indexForNode(node)), static_cast<int>(step.expect.size()));
    }
  }
}

TEST_F(SiteTreeCoreTest, LiveCameraInformationRetitlesTheRows) {
  auto site = makeSite("Shop", 4, "1");
  core.addSite(*site);
  // Live info reaches rows by number: entries 0, 1 and 2 land on rows 0, 1 and 2. Row 3 has no
  // entry in the list.
  core.updateSite(*site, {camera(0, 1, "Gate"), camera(1, 0, "Hidden"), camera(2, 3, "Yard")}, false);
  BaseNode* node = siteAt(0);
  EXPECT_EQ(node->children()[0]->nodeTitle(), "Gate");
  // Status 0 shows an empty title.
  EXPECT_EQ(node->children()[1]->nodeTitle(), "");
  EXPECT_EQ(node->children()[2]->nodeTitle(), "Yard");
  // With no live entry, the row is titled CAM4, although stringByCameraInfo on its own returns an
  // empty string for missing info.
  EXPECT_EQ(node->children()[3]->nodeTitle(), "CAM4");
  // The caller's SiteInfo is given the live title for camera 1.
  EXPECT_EQ(site->cameraTitleAtIndex(1), "Gate");
  // The archived title map is left as it was.
  EXPECT_EQ(unarchiveSiteInfo(node->data())->cameraTitleAtIndex(1), "CAM1");
}

// Sites are matched by ID, not by name. A record without an ID reaches no node, so Shop keeps its
// 16 cameras.
TEST_F(SiteTreeCoreTest, AnotherSiteWithNoIdentityIsNotUpdated) {
  auto site = makeSite("Shop", 16, "1");
  core.addSite(*site);
  auto stranger = makeSite("Shop", 2, "1");
  stranger->setSiteID(std::nullopt);
  core.updateSite(*stranger, {}, false);
  EXPECT_EQ(siteAt(0)->children().size(), 16u);
}

TEST_F(SiteTreeCoreTest, ASiteNamedLikeASectionIsStillASite) {
  core.addSite(*makeSite("FAVORITE", 2, "1"));
  core.addSite(*makeSite("AUTO DETECT", 2, "2"));
  // Rows are classified by where they sit, not by title, so these stay sites and their cameras
  // stay site cameras.
  for (size_t i = 0; i < 2; ++i) {
    BaseNode* site = siteAt(i);
    SCOPED_TRACE(site->nodeTitle().toStdString());
    EXPECT_FALSE(core.isSpecialSection(site));
    EXPECT_EQ(core.nodeType(site), SectionSite);
    BaseNode* cam = site->children()[1].get();
    RowLook look = core.rowLook(*cam);
    EXPECT_FALSE(look.editable);
    EXPECT_EQ(look.icon, test::testIcons().camera);
    EXPECT_TRUE(look.hasMenu);
    EXPECT_FALSE(core.model().flags(core.model().indexForNode(cam)) & Qt::ItemIsEditable);
    auto payload = core.writeItem(cam);
    ASSERT_TRUE(payload);
    // Row 1 is camera 2, so the drag payload carries index 2.
    EXPECT_EQ(unarchiveSiteInfo(*payload)->index(), 2);
  }
}

TEST_F(SiteTreeCoreTest, EachKindOfRowLooksAndOffersWhatItShould) {
  core.addSite(*makeSite("Shop", 1, "1"));
  FavoriteTarget favorite;
  favorite.setName("Lobby");
  core.addFavorite(favorite, QUrl("x-zelvo-store://Favorite/1"), false);
  // Builds a discovered recorder with the given resolve flags and cameras indexed 1 to n, each
  // linked to the recorder as its parent, and adds it under AUTO DETECT.
  auto recorder = [&](const char* name, bool resolving, bool resolved, bool failed, int cameras) {
    auto node = ChildNode::create();
    node->setNodeTitle(name);
    node->setIsResolving(resolving);
    node->setIsResolved(resolved);
    node->setFailToResolve(failed);
    for (int n = 1; n <= cameras; ++n) {
      auto cam = ChildNode::create();
      cam->setIndex(n);
      cam->setParent(node);
      node->children().push_back(cam);
    }
    core.addDiscoveredNode(node);
    return node.get();
  };
  const auto icons = test::testIcons();
  struct Case {
    const char* name;
    BaseNode* node;
    QImage icon;
    bool editable, inProgress, menu;
  };
  // Made before the table so the table can also refer to its first camera.
  ChildNode* resolvedRecorder = recorder("resolved", true, true, false, 2);
  const Case cases[] = {
      {"favourite", core.favoriteNode().children()[0].get(), icons.favorite, true, false, true},
      {"site", siteAt(0), icons.site, false, false, true},
      {"site camera", siteAt(0)->children()[0].get(), icons.camera, false, false, true},
      {"unresolved recorder", recorder("idle", false, false, false, 0), icons.site, false, false, false},
      {"resolving recorder", recorder("busy", true, false, false, 0), icons.site, false, true, false},
      {"resolved and selected", resolvedRecorder, icons.site, false, false, false},
      {"failed, retried", recorder("retry", true, false, true, 0), icons.site, false, false, false},
      {"discovered camera", resolvedRecorder->children()[0].get(), icons.camera, false, false, false},
  };
  // Only favourites, sites and site cameras offer a menu, and only a favourite is editable.
  // inProgress holds only when a recorder is resolving, not yet resolved and not failed. Every row
  // here can be dragged.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RowLook look = core.rowLook(*c.node);
    EXPECT_FALSE(look.section);
    EXPECT_EQ(look.icon, c.icon);
    EXPECT_EQ(look.editable, c.editable);
    EXPECT_EQ(look.inProgress, c.inProgress);
    EXPECT_EQ(look.hasMenu, c.menu);
    // Only the recorder marked failed shows as failed, even though it is resolving again.
    EXPECT_EQ(look.failed, std::string(c.name) == "failed, retried");
    QModelIndex index = core.model().indexForNode(c.node);
    EXPECT_EQ(index.data(SiteTreeModel::InProgressRole).toBool(), c.inProgress);
    EXPECT_TRUE(core.model().flags(index) & Qt::ItemIsDragEnabled);
  }
  // The section row draws no icon.
  RowLook section = core.rowLook(core.autoDetectNode());
  EXPECT_TRUE(section.section);
  EXPECT_TRUE(section.icon.isNull());
  // Neither a section nor a discovered recorder asks for a menu refresh; a site camera does.
  EXPECT_FALSE(core.menuNeedsUpdate(&core.autoDetectNode()));
  EXPECT_FALSE(core.menuNeedsUpdate(resolvedRecorder));
  EXPECT_TRUE(core.menuNeedsUpdate(siteAt(0)->children()[0].get()));
  // After these calls, the site camera is expected to be the selected node.
  EXPECT_EQ(core.selectedNode().get(), siteAt(0)->children()[0].get());
}

TEST_F(SiteTreeCoreTest, ACameraWhoseSiteIsGoneIsNoFavouriteAndDoesNotDrag) {
  auto camera = ChildNode::create();
  camera->setIndex(2);
  {
    auto site = ChildNode::create();
    camera->setParent(site);
  }
  EXPECT_EQ(core.nodeType(camera.get()), SectionAutoDetect);
  EXPECT_FALSE(core.writeItem(camera.get()));
}

TEST_F(SiteTreeCoreTest, TitlesAndTipsAreShownAsTheyAreWritten) {
  auto site = makeSite("<b>Shop</b> & co", 0, "1");
  core.addSite(*site);
  QModelIndex index = core.model().indexForNode(siteAt(0));
  // The display text is the title exactly as stored.
  EXPECT_EQ(index.data(Qt::DisplayRole).toString(), "<b>Shop</b> & co");
  // The tooltip is rich text with the title's markup escaped, so a name like this shows literally,
  // not in bold.
  QString tip = index.data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(Qt::mightBeRichText(tip));
  EXPECT_FALSE(tip.contains("<b>"));
  EXPECT_TRUE(tip.contains("&lt;b&gt;Shop&lt;/b&gt; &amp; co"));
}

TEST_F(SiteTreeCoreTest, TheRenameEditorWritesTheTitleOfAFavouriteOnly) {
  FavoriteTarget favorite;
  favorite.setName("Lobby");
  core.addFavorite(favorite, QUrl("x-zelvo-store://Favorite/1"), false);
  core.addSite(*makeSite("Shop", 0, "1"));
  QModelIndex fav = core.model().indexForNode(core.favoriteNode().children()[0].get());
  QModelIndex site = core.model().indexForNode(siteAt(0));
  int renamed = 0;
  QObject::connect(&core.model(), &SiteTreeModel::nodeRenamed, [&] { ++renamed; });
  // Only a favourite accepts a rename through setData, and it emits nodeRenamed once. A site
  // refuses, and its title is kept.
  EXPECT_TRUE(core.model().setData(fav, "Hall"));
  EXPECT_FALSE(core.model().setData(site, "Other"));
  EXPECT_EQ(core.favoriteNode().children()[0]->nodeTitle(), "Hall");
  EXPECT_EQ(siteAt(0)->nodeTitle(), "Shop");
  EXPECT_EQ(renamed, 1);
}

TEST_F(SiteTreeCoreTest, ReSortingIsStableByIndexAndIndexesFollowTheirNodes) {
  core.addSite(*makeSite("Shop", 0, "1"));
  BaseNode* site = siteAt(0);
  std::vector<BaseNode*> made;
  // Cameras are appended straight into the model with indexes 3, 1, 2, 1, so the two index-1 rows
  // show how ties are ordered.
  for (qint64 index : {3, 1, 2, 1}) {
    auto cam = ChildNode::create();
    cam->setIndex(index);
    cam->setNodeTitle(QString("cam %1 #%2").arg(index).arg(made.size()));
    made.push_back(cam.get());
    core.model().appendChild(site, cam);
  }
  QPersistentModelIndex held(core.model().indexForNode(made[0]));
  ASSERT_EQ(held.row(), 0);
  core.resort();
  std::vector<BaseNode*> order;
  for (const NodePtr& c : site->children()) order.push_back(c.get());
  // Sorting by index keeps ties in insertion order: made[1] (1, #1), made[3] (1, #3), made[2] (2),
  // made[0] (3).
  EXPECT_EQ(order, (std::vector<BaseNode*>{made[1], made[3], made[2], made[0]}));
  // The persistent index follows made[0] from row 0 to row 3, so resort must report its moves to
  // the model.
  EXPECT_EQ(held.row(), 3);
  EXPECT_EQ(SiteTreeModel::nodeForIndex(held), made[0]);
}

TEST_F(SiteTreeCoreTest, FindingANodeByItsIdentity) {
  core.addSite(*makeSite("Shop", 2, "1"));
  view.collapse(&core.siteNode());
  BaseNode* site = siteAt(0);
  // With SITES collapsed, neither the site nor its camera has an expanded path.
  EXPECT_FALSE(core.isParentExpanded(site));
  EXPECT_FALSE(core.isParentExpanded(site->children()[0].get()));
  // An empty identity matches nothing.
  core.selectNode(std::nullopt, false);
  EXPECT_EQ(view.selected, nullptr);
  // An empty identity neither selects nor expands anything.
  core.selectNodeExpandingSelection(std::nullopt, true);
  EXPECT_FALSE(view.isExpanded(&core.siteNode()));
  // The second argument decides whether the section is expanded. With true, SITES opens but
  // nothing is selected.
  core.selectNodeExpandingSelection(site->nodeID(), false);
  EXPECT_FALSE(view.isExpanded(&core.siteNode()));
  core.selectNodeExpandingSelection(site->nodeID(), true);
  EXPECT_TRUE(view.isExpanded(&core.siteNode()));
  EXPECT_TRUE(core.isParentExpanded(site->children()[0].get()));
  EXPECT_EQ(view.selected, nullptr);
  // selectNode selects the site without starting a rename edit.
  core.selectNode(site->nodeID(), false);
  EXPECT_EQ(view.selected, site);
  EXPECT_TRUE(view.edited.empty());
  // A discovered recorder is found by its title.
  auto recorder = ChildNode::create();
  recorder->setNodeTitle("Rec");
  core.addDiscoveredNode(recorder);
  // This node is not in the tree. Because it has the recorder's title, its expansion follows AUTO
  // DETECT once that section is expanded.
  auto stranger = ChildNode::create();
  stranger->setNodeTitle("Rec");
  EXPECT_FALSE(core.isParentExpanded(stranger.get()));
  view.expand(&core.autoDetectNode());
  EXPECT_TRUE(core.isParentExpanded(stranger.get()));
}

}  // namespace
}  // namespace zelvo
