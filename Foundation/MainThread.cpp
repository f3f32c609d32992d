#include "Foundation/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>

#include "Foundation/Assert.h"
#include "Foundation/QueuedHandOff.h"

namespace zelvo {

namespace {

std::atomic<bool> closed{false};
// Makes a hop's look at the closed flag and its post to the application object one
// step against closing. The application closes the hops while it is destroyed, so a
// hop that found them open posts to an object that is still there; one that comes
// later sees them closed and is dropped. Never destroyed: a thread may still hop while
// the process exits.
std::mutex& gateMutex = *new std::mutex;
// Whether a hop has ever found an application object: one missing after that has
// gone away (a teardown that did not close the hops), one never seen is a misuse.
std::atomic<bool> applicationSeen{false};
std::atomic<void (*)(HopProbeStage)> probe{nullptr};
// The application's thread, once installMainThreadHops has named it.
std::atomic<std::thread::id> mainThreadId{};

void probeAt(HopProbeStage stage) {
  if (auto* p = probe.load()) p(stage);
}

// Queues task on the main thread unless the hops are closed or the application
// object has gone; false when it was dropped.
template <class F>
bool postToMain(F task) {
  std::lock_guard gate(gateMutex);
  if (closed.load()) return false;
  probeAt(HopProbeStage::Checked);
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    ZELVO_ASSERT(applicationSeen.load(), "main-thread hop without an application object");
    return false;
  }
  applicationSeen.store(true);
  invokeOnThreadOf(app, std::move(task));
  return true;
}

}  // namespace

bool isMainThread() {
  // Known without the application object, which a thread that asks may outlive.
  const std::thread::id main = mainThreadId.load();
  if (main != std::thread::id()) return std::this_thread::get_id() == main;
  std::lock_guard gate(gateMutex);
  if (closed.load()) return false;
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

void runOnMain(std::function<void()> fn) {
  postToMain([fn = std::move(fn)] {
    if (!closed.load()) fn();
  });
}

void closeMainThreadHops() {
  // A hop that has found the hops open finishes its post first.
  std::unique_lock gate(gateMutex, std::try_to_lock);
  if (!gate.owns_lock()) {
    probeAt(HopProbeStage::CloseWaits);
    gate.lock();
  }
  closed.store(true);
}

bool mainThreadHopsClosed() { return closed.load(); }

void reopenMainThreadHopsForTesting() { closed.store(false); }

void installMainThreadHops() {
  QCoreApplication* app = QCoreApplication::instance();
  ZELVO_PRECONDITION(app != nullptr);
  ZELVO_PRECONDITION(QThread::currentThread() == app->thread());
  applicationSeen.store(true);
  mainThreadId.store(std::this_thread::get_id());
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { closeMainThreadHops(); });
  // Without a running event loop (tests, early exits) the application object can
  // go away without aboutToQuit. Its post routines run while it is still there:
  // from then on no hop posts to it.
  qAddPostRoutine(closeMainThreadHops);
}

void setHopProbeForTesting(void (*p)(HopProbeStage)) { probe.store(p); }

}  // namespace zelvo
