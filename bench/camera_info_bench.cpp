// What a recorder with many cameras costs the main thread.
//
// BM_CameraInformationNotification/cameras:<n>/repaint:<0|1>: one camera-information
// notification delivered on the main thread to an observer that does what the site
// panel does with it (copies the client's camera table and hands it to the site
// status page, DVRInfoView), with or without the page's repaint that follows (the
// main loop folds the repaints of several notifications into one), at 16, 64 and
// 255 cameras. The goal: under 1 ms at 255 cameras, repaint included.
//
// BM_KeyedReplace/<queued>: a client's table posted again while <queued> other
// notifications wait for the main thread (it is held): the queued table is taken
// out and the new one goes at the end. It must not cost more with a longer queue.
//
// Run it with a display (scripts/test-services) or without one (the offscreen
// platform is chosen when there is no DISPLAY):
//   build/default/bench/camera_info_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "Network/Live/CameraInfo.h"
#include "ViewControllers/SitePanel/DVRInfoView.h"
#include "tests/ViewControllers/SitePanel/DVRInfoForm.h"

namespace zelvo {
namespace {

std::vector<CameraInfo> cameras(int count, int round) {
  std::vector<CameraInfo> table(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    CameraInfo& camera = table[static_cast<size_t>(i)];
    camera.setNumber(i);
    camera.setStatus(1 + (i + round) % 3);
    camera.setCovertLevel(1);
    camera.setTitle("Camera number " + std::to_string(i) + " of round " + std::to_string(round));
  }
  return table;
}

void BM_CameraInformationNotification(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool repaint = state.range(1) != 0;
  auto page = test::makeDVRInfoForm();
  DVRInfoView* view = DVRInfoView::fillPlaceholder(page.get());
  page->show();
  QApplication::processEvents();

  // The client's table, as the live client keeps it; each notification finds it changed.
  std::vector<std::vector<CameraInfo>> tables{cameras(count, 0), cameras(count, 1)};
  size_t round = 0;
  NotificationCenter center;
  const int client = 0;
  Observation observation(center, "LiveClientCameraInfoUpdatedNotification", &client,
                          [&](const Notification&) { view->updateCameraInfoArray(tables[round % 2]); });
  for (auto _ : state) {
    ++round;
    center.post("LiveClientCameraInfoUpdatedNotification", &client);
    // The repaint it asked for, on the same thread.
    if (repaint) view->repaint();
  }
  state.counters["cameras"] = count;
}
BENCHMARK(BM_CameraInformationNotification)
    ->ArgNames({"cameras", "repaint"})
    ->ArgsProduct({{16, 64, 255}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_KeyedReplace(benchmark::State& state) {
  const auto queued = static_cast<size_t>(state.range(0));
  NotificationCenter center;
  auto queue = NotificationQueue::create(center, queued + 16);
  // From another thread, so that everything waits for a main loop that is not run.
  std::thread([&] {
    for (size_t i = 0; i < queued; ++i) queue->post(Notification{"event", nullptr, {}}, std::nullopt, {});
  }).join();
  NotificationQueue::Options table;
  table.replacesQueued = "camera table";
  for (auto _ : state) queue->post(Notification{"table", nullptr, {}}, std::nullopt, table);
  state.counters["queued"] = static_cast<double>(queue->queuedCount());
  queue->cancel();
}
BENCHMARK(BM_KeyedReplace)->Arg(64)->Arg(1024)->Arg(8192);

}  // namespace
}  // namespace zelvo

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  zelvo::installMainThreadHops();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
