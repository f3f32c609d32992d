// A recorder of 255 cameras that retitles them as fast as the connection takes it, while
// the main thread is held (as by an observer that takes seconds): the notifications that
// wait for the main thread hold a few bytes each and one camera table, not a table per
// change; once free, the main thread works them off in short turns and writes the store a
// few times; the tree, the site panel and the store end with the recorder's last titles.
// The main window over a real store, real live clients and the recorder emulator.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>

#include "ViewControllers/SitePanel/DVRInfoView.h"
#include "ViewControllers/Store/PersistentStoreCoordinator.h"
#include "emulator/LiveRecorder.h"
#include "emulator/RecorderEmulator.h"
#include "tests/ViewControllers/MainWindowFixture.h"
#include "tests/ViewControllers/Store/StoreFixture.h"
#include "tests/support/Sanitized.h"
#include "tests/support/Wait.h"

namespace zelvo::test {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr int kCameras = 255;
constexpr int kChanges = 20000;
// The store keeps a site's cameras up to the wall's planes; so does the tree.
constexpr int kStoredCameras = 64;

// Resident memory of this process.
double residentMegabytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct FloodingRecorder {
  FloodingRecorder() : media(liveConfig()), emulator(config()) {
    media.install(emulator);
    EXPECT_TRUE(emulator.start());
  }
  static emulator::LiveRecorderConfig liveConfig() {
    emulator::LiveRecorderConfig c;
    c.cameras.clear();
    for (int i = 0; i < kCameras; ++i) c.cameras.push_back({"Cam " + std::to_string(i + 1), 1, 1, 0, 0, {0, 0, 0, 0}});
    c.alarms.clear();
    // Pictures are not what this test looks at.
    c.framePause = milliseconds(1000);
    c.titleChanges = kChanges;
    return c;
  }
  static emulator::RecorderConfig config() {
    emulator::RecorderConfig c;
    c.videoInCount = kCameras;
    c.users = {{"admin", "admin", 0xFFFFFFFF}};
    return c;
  }

  emulator::LiveRecorder media;  // outlives its emulator
  emulator::RecorderEmulator emulator;
};

class TitleFloodTest : public MainWindowFixture {
 protected:
  void TearDown() override {
    MainWindowFixture::TearDown();
    recorder_.reset();
  }

  QString last(int camera) const { return QString::fromStdString(recorder_->media.titleAfterChanges(camera)); }

  // The client's own table has every camera's last title.
  bool clientHasLastTitles(const std::shared_ptr<LiveClientPort>& client) const {
    const CameraInfoArray cameras = client->cameraInfoArray();
    if (!cameras || cameras->size() != kCameras) return false;
    for (int i = 0; i < kCameras; ++i)
      if (QString::fromStdString((*cameras)[static_cast<size_t>(i)].title()) != last(i)) return false;
    return true;
  }
  bool treeHasLastTitles() {
    const auto site = siteNode("Flood");
    if (!site || site->children().size() != kStoredCameras) return false;
    for (const auto& camera : site->children())
      if (camera->nodeTitle() != last(static_cast<int>(camera->index()) - 1)) return false;
    return true;
  }
  bool panelHasLastTitles() const {
    const auto& rows = window_->dvrInfoView()->cameraTextArray();
    if (rows.empty()) return false;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->text() != last(static_cast<int>(i))) return false;
    return true;
  }
  // What the store's file holds, read on a connection of its own.
  bool fileHasLastTitles() {
    RawDatabase raw(QDir(folder_.path()).filePath(PersistentStoreCoordinator::kStoreFileName));
    const QStringList titles = raw.column(
        "SELECT c.title FROM SiteCamera c JOIN Site s ON c._site = s._pk WHERE s.name = 'Flood' ORDER BY c.cameraIndex");
    if (titles.size() != kStoredCameras) return false;
    for (int i = 0; i < kStoredCameras; ++i)
      if (titles[i] != last(i)) return false;
    return true;
  }

  std::unique_ptr<FloodingRecorder> recorder_;
};

TEST_F(TitleFloodTest, TitlesChangedFasterThanTheHeldMainThreadTakesThemKeepMemoryAndStallsSmall) {
  recorder_ = std::make_unique<FloodingRecorder>();
  auto site = context_->insertNewObject<Site>();
  site->setName(QStringLiteral("Flood"));
  site->setAddress(QStringLiteral("127.0.0.1"));
  site->setPort(recorder_->emulator.port());
  site->setUser(QStringLiteral("admin"));
  site->setPassword(QStringLiteral("admin"));
  site->setAutoLogin(true);
  site->setIndex(0);
  site->setCameraCount(16);
  ASSERT_TRUE(context_->save());

  MainWindowComponents parts = components();
  parts.wall.clients = &sharedLiveClientFactory();
  window_ = std::make_unique<MainWindowController>(std::move(parts));
  window_->setManagedObjectContext(context_);
  window_->setManagedObjectModel(context_->managedObjectModel());
  window_->resize(1280, 720);
  window_->showWindow();
  ASSERT_TRUE(waitUntil([&] { return window_->videoView()->hasScreen(); }));
  QApplication::processEvents();
  const double before = residentMegabytes();

  select(siteNode("Flood"));
  window_->connectSelected();
  const auto& table = window_->videoViewController()->cameraMappingTable();
  ASSERT_TRUE(!table.empty() && table[0] && table[0]->networkClient);
  const std::shared_ptr<LiveClientPort> client = table[0]->networkClient;

  // The main thread held while the recorder logs the client in and sends every change,
  // and the network thread has taken them all.
  const auto holdLimit = steady_clock::now() + std::chrono::seconds(120);
  while ((recorder_->media.titleChangesSent() < kChanges || !clientHasLastTitles(client)) &&
         steady_clock::now() < holdLimit)
    std::this_thread::sleep_for(milliseconds(5));
  ASSERT_EQ(recorder_->media.titleChangesSent(), static_cast<uint64_t>(kChanges));
  ASSERT_TRUE(clientHasLastTitles(client));
  const double held = residentMegabytes();

  // Free again: the longest gap between the ticks of a timer of the main loop, until the
  // tree, the panel and the store's file hold the last titles.
  auto lastTick = steady_clock::now();
  milliseconds longest{0};
  QTimer ticker;
  ticker.setInterval(1);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const auto now = steady_clock::now();
    longest = std::max(longest, std::chrono::duration_cast<milliseconds>(now - lastTick));
    lastTick = now;
  });
  ticker.start();
  const bool caughtUp = waitUntil(
      [&] { return treeHasLastTitles() && panelHasLastTitles() && fileHasLastTitles(); }, std::chrono::seconds(60));
  ticker.stop();

  std::printf("[ figures  ] resident before %.1f MB, held %.1f MB (growth %.1f MB); longest stall once free %lld ms\n",
              before, held, held - before, static_cast<long long>(longest.count()));
  EXPECT_TRUE(caughtUp) << "tree " << treeHasLastTitles() << ", panel " << panelHasLastTitles() << ", file "
                        << fileHasLastTitles();
  if (test::kSanitized) return;  // its quarantine holds freed memory, and each call runs slower
  EXPECT_LT(held - before, 100.0) << "resident memory grew while the main thread was held";
  EXPECT_LT(longest.count(), 100) << "the main thread stalled once free";
}

}  // namespace
}  // namespace zelvo::test
