// Loading the address book at start, as the main window does, for books of 1,000 and
// 100,000 sites of 16 cameras each:
// - tree: the site tree filled from the records the book hands it (one node per site and
//   per camera), with a plain outline;
// - store_and_tree: a real SQLite store file opened by a new start (its checks, every row
//   read), the book's records made from its rows, and the tree filled from them.
// - tree_site_by_site: the tree filled one addSite at a time, for comparison.
// Reports the time of one load, and sites per second. The store file is made once per size
// in a temporary folder, before the timing.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <vector>

#include "ViewControllers/SiteTree/SiteTreeBookListener.h"
#include "ViewControllers/SiteTree/SiteTreeCore.h"
#include "ViewControllers/Store/AddressBook.h"
#include "ViewControllers/Store/ManagedObjectContext.h"
#include "ViewControllers/Store/PersistentStack.h"
#include "ViewControllers/Store/Site.h"
#include "ViewControllers/Store/SiteInfo.h"

namespace zelvo {
namespace {

constexpr qint64 kCameras = 16;

class PlainOutline : public SiteTreeView {
 public:
  bool isExpanded(const BaseNode* node) const override { return expanded_.count(node) > 0; }
  void expand(const BaseNode* node) override { expanded_[node] = true; }
  void selectRow(const BaseNode*) override {}
  void clearSelection() override {}
  void beginEditing(const BaseNode*) override {}

 private:
  std::map<const BaseNode*, bool> expanded_;
};

std::vector<std::shared_ptr<SiteInfo>> records(int count) {
  std::vector<std::shared_ptr<SiteInfo>> sites;
  sites.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    auto site = SiteInfo::create();
    site->setSiteID(QUrl(QStringLiteral("zelvo-store://bench/Site/p%1").arg(i + 1)));
    site->setName(QStringLiteral("Site %1").arg(i));
    site->setAddress(QStringLiteral("10.0.%1.%2").arg(i / 256 % 256).arg(i % 256));
    site->setPort(9000);
    site->setIndex(0);
    site->setCameraCount(kCameras);
    sites.push_back(site);
  }
  return sites;
}

void BM_TreeLoad(benchmark::State& state) {
  const auto sites = records(int(state.range(0)));
  for (auto _ : state) {
    PlainOutline outline;
    auto tree = std::make_unique<SiteTreeCore>(outline, SiteTreeCore::Icons{});
    tree->loadSites(sites);
    benchmark::DoNotOptimize(tree->siteNode().children().size());
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.counters["sites_per_s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TreeLoad)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// For comparison: site by site through addSite, which orders the tree after each site
// as adding one site by hand does; 100,000 takes too long to run here.
void BM_TreeLoadSiteBySite(benchmark::State& state) {
  const auto sites = records(int(state.range(0)));
  for (auto _ : state) {
    PlainOutline outline;
    auto tree = std::make_unique<SiteTreeCore>(outline, SiteTreeCore::Icons{});
    for (const auto& site : sites) tree->addSite(*site);
    benchmark::DoNotOptimize(tree->siteNode().children().size());
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
  state.counters["sites_per_s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TreeLoadSiteBySite)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// One store file per size, made with the store itself: sites with their camera count and
// no camera rows (a store of 100,000 sites with 16 rows each would pass the store's own
// row limit); each site's record then holds the 16 default titles.
QString storeFolder(int count) {
  static std::map<int, std::unique_ptr<QTemporaryDir>> made;
  auto& dir = made[count];
  if (!dir) {
    dir = std::make_unique<QTemporaryDir>();
    PersistentStack stack([](const StoreError&) {}, dir->path() + QStringLiteral("/Zelvo"));
    auto context = stack.managedObjectContext();
    if (!context) return {};
    for (int i = 0; i < count; ++i) {
      auto site = context->insertNewObject<Site>();
      site->setName(QStringLiteral("Site %1").arg(i));
      site->setAddress(QStringLiteral("10.0.%1.%2").arg(i / 256 % 256).arg(i % 256));
      site->setPort(9000);
      site->setUser(QStringLiteral("admin"));
      site->setPassword(QStringLiteral("secret"));
      site->setAutoLogin(true);
      site->setIndex(0);
      site->setCameraCount(kCameras);
      site->setDeleted(false);
      site->setAutoDetect(false);
    }
    if (!context->save()) return {};
  }
  return dir->path() + QStringLiteral("/Zelvo");
}

void BM_StoreAndTreeLoad(benchmark::State& state) {
  const QString folder = storeFolder(int(state.range(0)));
  if (folder.isEmpty()) {
    state.SkipWithError("the store could not be made");
    return;
  }
  for (auto _ : state) {
    auto stack = std::make_unique<PersistentStack>([](const StoreError&) {}, folder);
    auto book = std::make_unique<AddressBook>(stack->managedObjectContext(), [](const StoreError&) {});
    PlainOutline outline;
    auto tree = std::make_unique<SiteTreeCore>(outline, SiteTreeCore::Icons{});
    SiteTreeBookListener listener(*tree);
    listener.load(*book);
    if (tree->siteNode().children().size() != size_t(state.range(0))) {
      state.SkipWithError("not every site loaded");
      return;
    }
    state.PauseTiming();
    tree.reset();
    book.reset();
    stack.reset();
    state.ResumeTiming();
  }
  state.counters["sites_per_s"] = benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StoreAndTreeLoad)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvo

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
