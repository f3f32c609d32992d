#pragma once
// Hops to the main thread (the thread of the QCoreApplication). No hop waits for the
// main thread: a thread hands work over and goes on. At quit the hops are closed and
// later hops are dropped, so nothing runs on a main thread that no longer serves events.

#include <functional>

namespace zelvo {

bool isMainThread();

// Queues fn on the main thread's event loop. Dropped once hops are closed.
void runOnMain(std::function<void()> fn);

// Closes the hops. Installed on QCoreApplication::aboutToQuit by
// installMainThreadHops(); tests may call it directly.
void closeMainThreadHops();
bool mainThreadHopsClosed();
// Reopens them (tests that make a fresh application object).
void reopenMainThreadHopsForTesting();

// Connects closeMainThreadHops() to the application's aboutToQuit, and closes the
// hops while the application object is destroyed, before it is gone. Call once on
// the main thread after creating the application object.
void installMainThreadHops();

// Tests that force a hop and the application's teardown into one order: the probe is
// called on the hopping thread once a hop from another thread has found the hops
// open and before it reads the application object (Checked), and on the closing thread
// when a close has to wait for a hop that has found the hops open and not yet posted
// (CloseWaits). Null removes it.
enum class HopProbeStage { Checked, CloseWaits };
void setHopProbeForTesting(void (*probe)(HopProbeStage));

}  // namespace zelvo
