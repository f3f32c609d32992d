// Discovery's logic against a scripted backend: batches, removal, lazy resolution,
// the camera count from the TXT record, and discovery while a filter is active.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QMetaObject>

#include "Foundation/MainThread.h"
#include "ViewControllers/SiteTree/AvahiBackend.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/SiteTree/SiteTreeFakes.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

using test::resolution;
using test::service;

// Leading white space and one plus sign are skipped, and digits are read until the first non-digit
// or NUL. A minus sign gives 0, and the result is capped at 64. For example "12abc" gives 12, "65"
// gives 64, and 400 nines give 64, so a long value saturates at the cap.
TEST(CameraCountFromTXT, ReadsTheLeadingNumberSafely) {
  struct Case {
    const char* name;
    QByteArray value;
    qint64 expect;
  };
  const Case cases[] = {
      {"8", "8", 8},
      {"digits then letters", "12abc", 12},
      {"leading blank", " 7", 7},
      {"leading white space", "\t\n 9", 9},
      {"plus sign", "+5", 5},
      {"negative", "-3", 0},
      {"sign without digits", "+", 0},
      {"two signs", "+-3", 0},
      {"empty", "", 0},
      {"letters only", "abc", 0},
      {"stops at a NUL", QByteArray("3\0 9", 4), 3},
      {"64", "64", 64},
      {"65", "65", 64},
      {"far too many", "99999999999", 64},
      {"longer than any integer", QByteArray(400, '9'), 64},
      {"invalid UTF-8", QByteArray("\xFF\xFE\x37", 3), 0},
      {"valid UTF-8 after the digits", "7\xC3\xA9", 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cameraCountFromTXTValue(c.value), c.expect);
  }
}

// The fixture is both the gtest Test and the tree fixture, so core exists before the model tester
// and discovery are built.
class ServiceDiscoveryTest : public ::testing::Test, public test::TreeFixture {
 protected:
  // In Fatal mode the tester checks the model's rules on every change and aborts at the first one
  // broken.
  QAbstractItemModelTester tester{&core.model(), QAbstractItemModelTester::FailureReportingMode::Fatal};
  // Kept as a raw pointer before ownership moves into discovery. It is valid only while discovery
  // lives.
  test::FakeDiscoveryBackend* backend = nullptr;
  std::unique_ptr<ServiceDiscovery> discovery;

  void SetUp() override {
    auto fake = std::make_unique<test::FakeDiscoveryBackend>();
    backend = fake.get();
    discovery = std::make_unique<ServiceDiscovery>(core, std::move(fake));
    discovery->start();
    // to() gives the delegate that discovery registered. Announcing the search here matches the
    // real order, in which the browse starts before any find.
    backend->to().netServiceBrowserWillSearch();
  }
  // Passes "more coming" for every name but the last, so the names arrive as one batch. For
  // example find({"e", "d"}) sends e with true (1 < 2) and d with false (2 < 2 fails).
  void find(std::initializer_list<const char*> names) {
    size_t i = 0;
    for (const char* name : names) backend->to().didFindService(service(name), ++i < names.size());
  }
  QStringList shown() {
    QStringList titles;
    for (ChildNode* node : test::shownRecorders(core)) titles << node->nodeTitle();
    return titles;
  }
  ChildNode* node(const QString& name) { return test::shownRecorder(core, name, "local"); }
  void select(const QString& name) { core.shouldSelectItem(node(name)); }
};

TEST_F(ServiceDiscoveryTest, BrowsesForRecordersInTheDefaultDomains) {
  ASSERT_EQ(backend->searches.size(), 1u);
  // The recorder type, with an empty domain so that the browse covers the default domains.
  EXPECT_EQ(backend->searches[0].first, "_ostrel-dvr._tcp");
  EXPECT_EQ(backend->searches[0].second, "");
}

TEST_F(ServiceDiscoveryTest, ABatchIsShownSortedByName) {
  backend->to().didFindService(service("c"), true);
  backend->to().didFindService(service("a"), true);
  // Rows appear only when a batch ends, that is, on a find without "more coming".
  EXPECT_TRUE(shown().isEmpty());
  backend->to().didFindService(service("b"), false);
  EXPECT_EQ(shown(), QStringList({"a", "b", "c"}));
  // The list of services keeps the order they came in, the newest batch first.
  find({"e", "d"});
  std::vector<QString> order;
  for (const ServiceRef& s : discovery->bonjourServices()) order.push_back(s.name);
  // The first batch came as c, a, b and the second as e, d, so the list is e, d, then c, a, b,
  // while the tree sorts the rows.
  EXPECT_EQ(order, (std::vector<QString>{"e", "d", "c", "a", "b"}));
  EXPECT_EQ(shown(), QStringList({"a", "b", "c", "d", "e"}));
  ChildNode* a = node("a");
  EXPECT_EQ(a->domain(), "local");
  EXPECT_EQ(a->index(), 0);
  EXPECT_EQ(a->parent().get(), &core.autoDetectNode());
  auto record = unarchiveSiteInfo(a->data());
  ASSERT_TRUE(record);
  EXPECT_EQ(record->name(), "a");
  EXPECT_EQ(record->index(), 0);
  // No address is archived before a resolution.
  EXPECT_FALSE(record->address());
}

TEST_F(ServiceDiscoveryTest, AServiceFoundTwiceHasTwoNodesAndEachRemovalTakesOne) {
  find({"dup"});
  find({"dup"});
  EXPECT_EQ(shown(), QStringList({"dup", "dup"}));
  backend->to().didRemoveService(service("dup"), false);
  EXPECT_EQ(shown(), QStringList({"dup"}));
  // A removal matches on the domain as well, so "elsewhere" takes no row away.
  backend->to().didRemoveService(service("dup", "elsewhere"), false);
  EXPECT_EQ(shown(), QStringList({"dup"}));
  backend->to().didRemoveService(service("dup"), false);
  EXPECT_TRUE(shown().isEmpty());
  EXPECT_TRUE(discovery->bonjourServices().empty());
}

TEST_F(ServiceDiscoveryTest, AStoppedSearchForgetsItsUnfinishedBatches) {
  // The half batch never ends. After the stop, "half" is never shown.
  backend->to().didFindService(service("half"), true);
  backend->to().netServiceBrowserDidStopSearch();
  find({"whole"});
  EXPECT_EQ(shown(), QStringList({"whole"}));
}

TEST_F(ServiceDiscoveryTest, SelectingResolvesAndTheTXTGivesTheCameras) {
  struct Case {
    const char* name;
    std::optional<QByteArray> v;
    qint64 cameras;
  };
  const Case cases[] = {
      {"eight", QByteArray("8"), 8},   {"twelve", QByteArray("12abc"), 12},  {"blank", QByteArray(" 7"), 7},
      {"plus", QByteArray("+5"), 5},   {"minus", QByteArray("-3"), 0},       {"empty", QByteArray(""), 0},
      {"missing", std::nullopt, 0},    {"nul", QByteArray("3\0 9", 4), 3},   {"many", QByteArray("65"), 64},
      {"huge", QByteArray("99999999999"), 64}, {"bytes", QByteArray("\xFF\xFE\x37", 3), 0},
  };
  // Each name is found as a batch of its own, so all rows exist before any of them is selected.
  for (const Case& c : cases) find({c.name});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    select(c.name);
    ASSERT_FALSE(backend->resolves.empty());
    // Selecting a row is what asks the backend to resolve it, with a 5 s time-out.
    EXPECT_EQ(backend->resolves.back(), service(c.name));
    EXPECT_EQ(backend->timeouts.back(), 5.0);
    EXPECT_TRUE(node(c.name)->isResolving());
    EXPECT_TRUE(core.rowLook(*node(c.name)).inProgress);
    QMap<QByteArray, QByteArray> txt;
    if (c.v) txt.insert("v", *c.v);
    // A key other than v has no effect on the count.
    txt.insert("other", "1");
    test::LogCapture log;
    backend->to().netServiceDidResolveAddress(service(c.name), resolution(txt, 9100));
    EXPECT_TRUE(log.contains(std::string("RESOLVED: ") + c.name + " recorder.local:9100"));
    ChildNode* n = node(c.name);
    EXPECT_TRUE(n->isResolved());
    EXPECT_FALSE(n->isResolving());
    EXPECT_FALSE(core.rowLook(*n).inProgress);
    EXPECT_EQ(n->cameraCount(), c.cameras);
    ASSERT_EQ(static_cast<qint64>(n->children().size()), c.cameras);
    // Cameras are titled and numbered from 1. For example "eight" gives CAM1 to CAM8 with index 1
    // to 8, and each is a child of the recorder's row.
    for (qint64 i = 0; i < c.cameras; ++i) {
      auto* cam = asChild(n->children()[static_cast<size_t>(i)].get());
      EXPECT_EQ(cam->nodeTitle(), QString("CAM%1").arg(i + 1));
      EXPECT_EQ(cam->index(), i + 1);
      EXPECT_EQ(cam->parent().get(), n);
    }
    // The numeric address, not the host name, is what a connection can use.
    EXPECT_EQ(n->address(), "192.168.1.20");
    EXPECT_EQ(n->port(), 9100);
    auto record = unarchiveSiteInfo(n->data());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->address(), "192.168.1.20");
    EXPECT_EQ(record->port(), 9100);
    EXPECT_EQ(record->cameraCount(), c.cameras);
    EXPECT_EQ(record->autoDetect(), true);
    EXPECT_EQ(record->name(), c.name);
    if (c.cameras > 0) {
      // The title index is 1-based, so the camera count itself names the last camera.
      EXPECT_EQ(record->cameraTitleAtIndex(c.cameras), QString("CAM%1").arg(c.cameras));
    }
    // The selected service is cleared once its resolution ends.
    EXPECT_FALSE(discovery->selectedService());
  }
}

TEST_F(ServiceDiscoveryTest, AResolvedRecorderDragsLikeASite) {
  find({"rec"});
  // Dragging a row that is not resolved gives nothing, but it starts the resolution: the backend
  // now has one resolve.
  EXPECT_FALSE(core.writeItem(node("rec")));
  ASSERT_EQ(backend->resolves.size(), 1u);
  backend->to().netServiceDidResolveAddress(service("rec"), resolution({{"v", "4"}}));
  auto payload = core.writeItem(node("rec"));
  ASSERT_TRUE(payload);
  EXPECT_EQ(unarchiveSiteInfo(*payload)->autoDetect(), true);
  // The third camera, whose archived index is 3.
  auto cameraPayload = core.writeItem(node("rec")->children()[2].get());
  ASSERT_TRUE(cameraPayload);
  EXPECT_EQ(unarchiveSiteInfo(*cameraPayload)->index(), 3);
  EXPECT_EQ(backend->resolves.size(), 1u);
  // Selecting it again resolves nothing more, and shows no indicator.
  select("rec");
  // A resolved row is not resolved again, and the row reports resolving without showing a spinner.
  EXPECT_EQ(backend->resolves.size(), 1u);
  EXPECT_TRUE(node("rec")->isResolving());
  EXPECT_FALSE(core.rowLook(*node("rec")).inProgress);
}

TEST_F(ServiceDiscoveryTest, ChoosingAnotherRecorderStopsTheFirst) {
  find({"A", "B"});
  select("A");
  select("B");
  // Choosing B stops A's resolution, and the stop is not a failure.
  ASSERT_EQ(backend->stops.size(), 1u);
  EXPECT_EQ(backend->stops[0], service("A"));
  EXPECT_FALSE(node("A")->isResolving());
  EXPECT_FALSE(node("A")->failToResolve());
  EXPECT_TRUE(node("B")->isResolving());
  test::LogCapture log;
  backend->to().netServiceDidResolveAddress(service("A"), resolution({{"v", "2"}}));
  // An answer for a service that is no longer selected is logged and dropped.
  EXPECT_TRUE(log.contains("DIFF SELECTED [IGNORE]"));
  EXPECT_FALSE(node("A")->isResolved());
  EXPECT_TRUE(node("A")->children().empty());
  backend->to().netServiceDidResolveAddress(service("B"), resolution({{"v", "2"}}));
  EXPECT_TRUE(node("B")->isResolved());
  EXPECT_EQ(node("B")->children().size(), 2u);
}

TEST_F(ServiceDiscoveryTest, ATimedOutRecorderFailsAndARetryResolvesWithoutIndicator) {
  find({"slow"});
  select("slow");
  test::LogCapture log;
  backend->to().netServiceDidNotResolve(service("slow"));
  EXPECT_TRUE(log.contains("Did not resolve slow"));
  EXPECT_TRUE(node("slow")->failToResolve());
  EXPECT_FALSE(node("slow")->isResolving());
  EXPECT_FALSE(core.rowLook(*node("slow")).inProgress);
  // After a failure, a new selection resolves again but shows no spinner.
  select("slow");
  EXPECT_EQ(backend->resolves.size(), 2u);
  EXPECT_TRUE(node("slow")->isResolving());
  EXPECT_FALSE(core.rowLook(*node("slow")).inProgress);
  backend->to().netServiceDidResolveAddress(service("slow"), resolution({{"v", "3"}}));
  EXPECT_TRUE(node("slow")->isResolved());
  EXPECT_EQ(node("slow")->children().size(), 3u);
}

TEST_F(ServiceDiscoveryTest, RemovingAResolvingRecorderStopsItsResolution) {
  find({"gone", "kept"});
  select("gone");
  backend->to().didRemoveService(service("gone"), false);
  EXPECT_EQ(shown(), QStringList({"kept"}));
  // Removing the row that is resolving stops its resolution and clears the selection.
  ASSERT_EQ(backend->stops.size(), 1u);
  EXPECT_EQ(backend->stops[0], service("gone"));
  EXPECT_FALSE(discovery->selectedService());
  // A late answer finds nothing to change.
  backend->to().netServiceDidResolveAddress(service("gone"), resolution({{"v", "2"}}));
  backend->to().netServiceDidNotResolve(service("gone"));
  EXPECT_EQ(shown(), QStringList({"kept"}));
  EXPECT_FALSE(node("kept")->isResolved());
}

TEST_F(ServiceDiscoveryTest, ARecorderWhoseServiceIsGoneCannotBeResolved) {
  find({"A"});
  select("A");
  // A row that no service stands behind.
  auto orphan = ChildNode::create();
  orphan->setNodeTitle("ghost");
  orphan->setDomain("local");
  core.addDiscoveredNode(orphan);
  select("ghost");
  // Selecting the orphan stops A's resolution and asks for no new one.
  EXPECT_EQ(backend->resolves.size(), 1u);
  EXPECT_EQ(backend->stops.size(), 1u);
  EXPECT_FALSE(orphan->isResolving());
}

TEST_F(ServiceDiscoveryTest, DiscoveryWhileFilteringSurvivesClearingTheFilter) {
  find({"Alpha", "Beta", "Gamma"});
  // Finds and removals that arrive while the filter is active must still hold once it is cleared.
  core.updateFilter("a");
  find({"Delta"});
  backend->to().didRemoveService(service("Beta"), false);
  backend->to().didRemoveService(service("Gamma"), false);
  core.updateFilter("");
  EXPECT_EQ(shown(), QStringList({"Alpha", "Delta"}));
}

// A recorder that finishes resolving while the filter hides its row: the row it comes
// back to shows the outcome, never a spinner that nothing will stop.
TEST_F(ServiceDiscoveryTest, ARecorderThatFinishesWhileHiddenStopsSpinning) {
  struct Case {
    const char* name;
    bool resolves;
  };
  // Both cases run in one fixture. Each round ends by removing both rows, so the next round starts
  // from an empty tree.
  for (const Case& c : {Case{"resolved", true}, Case{"failed", false}}) {
    SCOPED_TRACE(c.name);
    find({"Alpha", "Beta"});
    select("Beta");
    ASSERT_TRUE(core.rowLook(*node("Beta")).inProgress);
    // "alp" hides Beta while its resolution is running, so the answer arrives for a row that is
    // not shown.
    core.updateFilter("alp");
    ASSERT_EQ(node("Beta"), nullptr);
    if (c.resolves)
      backend->to().netServiceDidResolveAddress(service("Beta"), resolution({{"v", "2"}}));
    else
      backend->to().netServiceDidNotResolve(service("Beta"));
    core.updateFilter("");
    ChildNode* beta = node("Beta");
    ASSERT_NE(beta, nullptr);
    EXPECT_FALSE(beta->isResolving());
    EXPECT_FALSE(core.rowLook(*beta).inProgress);
    // The model's in-progress role must agree with the row's look.
    EXPECT_EQ(core.model().data(core.model().indexForNode(beta), SiteTreeModel::InProgressRole).toBool(), false);
    EXPECT_FALSE(core.model().anyInProgress());
    EXPECT_EQ(beta->isResolved(), c.resolves);
    EXPECT_EQ(beta->failToResolve(), !c.resolves);
    EXPECT_EQ(beta->children().size(), c.resolves ? 2u : 0u);
    if (c.resolves) {
      auto record = unarchiveSiteInfo(beta->data());
      ASSERT_TRUE(record);
      EXPECT_EQ(record->cameraCount(), 2);
      EXPECT_EQ(record->address(), "192.168.1.20");
    }
    // Alpha's removal carries "more coming", so both removals end as one batch.
    backend->to().didRemoveService(service("Alpha"), true);
    backend->to().didRemoveService(service("Beta"), false);
    ASSERT_TRUE(shown().isEmpty());
  }
}

// Choosing another recorder while the first is hidden still takes the first's spinner.
TEST_F(ServiceDiscoveryTest, ChoosingARecorderWhileAnotherIsHiddenStopsTheHiddenOnesSpinner) {
  find({"Alpha", "Beta"});
  select("Beta");
  // Beta is resolving while hidden when Alpha is chosen.
  core.updateFilter("alp");
  select("Alpha");
  core.updateFilter("");
  EXPECT_FALSE(node("Beta")->isResolving());
  EXPECT_FALSE(core.rowLook(*node("Beta")).inProgress);
  EXPECT_TRUE(core.rowLook(*node("Alpha")).inProgress);
}

TEST_F(ServiceDiscoveryTest, WillSearchStartsTheServiceListAfresh) {
  find({"old"});
  // A new search empties the service list, but the old row stays. Selecting it finds no service
  // and resolves nothing.
  backend->to().netServiceBrowserWillSearch();
  EXPECT_TRUE(discovery->bonjourServices().empty());
  select("old");
  EXPECT_TRUE(backend->resolves.empty());
}

TEST_F(ServiceDiscoveryTest, QuittingStopsTheBrowser) {
  EXPECT_EQ(backend->stopped, 0);
  // Emits the application's aboutToQuit signal directly, which must stop the browser exactly once.
  QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
  EXPECT_EQ(backend->stopped, 1);
  // The signal also closed the process's main-thread hops, which later tests need open.
  reopenMainThreadHopsForTesting();
}

// add returns true only for a service's first instance, and remove returns true only when its last
// instance goes. first gives the earliest instance still present, so after {1, v4} goes it becomes
// {1, v6}. A duplicate add counts once, so removing {2, v6} a single time ends the service, and a
// new add is a first again.
TEST(ServiceInstances, TheFirstFoundAndTheLastRemovedCount) {
  ServiceInstanceTable table;
  const ServiceRef rec = service("rec");
  const int v4 = 0, v6 = 1;
  EXPECT_TRUE(table.add(rec, {1, v4}));
  EXPECT_FALSE(table.add(rec, {1, v6}));
  EXPECT_FALSE(table.add(rec, {2, v4}));
  EXPECT_FALSE(table.add(rec, {2, v6}));
  EXPECT_FALSE(table.add(rec, {2, v6}));  // the same instance again
  EXPECT_EQ(table.first(rec), (ServiceInstance{1, v4}));
  EXPECT_FALSE(table.remove(rec, {1, v4}));
  EXPECT_EQ(table.first(rec), (ServiceInstance{1, v6}));
  EXPECT_FALSE(table.remove(rec, {1, v4}));  // already gone
  EXPECT_FALSE(table.remove(rec, {2, v4}));
  EXPECT_FALSE(table.remove(rec, {1, v6}));
  EXPECT_FALSE(table.remove(service("other"), {2, v6}));
  EXPECT_TRUE(table.remove(rec, {2, v6}));
  EXPECT_FALSE(table.first(rec));
  EXPECT_TRUE(table.add(rec, {2, v4}));
}

TEST(BrowseBatches, TheLastOfEachKindEndsTheBatch) {
  std::vector<std::tuple<BrowseBatcher::Kind, QString, bool>> got;
  // Records each delivery as kind, name and the "more coming" flag.
  BrowseBatcher batcher([&](BrowseBatcher::Kind kind, const ServiceRef& s, bool more) { got.emplace_back(kind, s.name, more); });
  batcher.add(BrowseBatcher::Found, service("a"));
  batcher.add(BrowseBatcher::Removed, service("x"));
  batcher.add(BrowseBatcher::Found, service("b"));
  EXPECT_TRUE(got.empty());
  batcher.flush();
  using K = BrowseBatcher::Kind;
  // Delivered in arrival order. Within each kind, every entry but the last carries "more coming":
  // a is true and b false, and x, the only removal, is false.
  decltype(got) expect{{K::Found, "a", true}, {K::Removed, "x", false}, {K::Found, "b", false}};
  EXPECT_EQ(got, expect);
  // Without an end from Avahi, a quiet moment ends the batch.
  got.clear();
  batcher.add(BrowseBatcher::Found, service("late"));
  // No flush is called here; the batcher ends the batch by itself after a quiet moment, and
  // nothing is left pending.
  EXPECT_TRUE(test::waitUntil([&] { return !got.empty(); }));
  EXPECT_EQ(got, (decltype(got){{K::Found, "late", false}}));
  EXPECT_FALSE(batcher.pending());
}

}  // namespace
}  // namespace zelvo
