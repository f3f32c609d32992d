/*
 * Builds a VideoViewController over the member fakes, which all share `log`, sets its main window
 * and preferences, and wakes it. It then connects its three signals to lambdas that append to
 * `log`, and empties the log, so each test starts with only what happens after setup. The helpers
 * read and consume that log, and the destructor takes the controller down while the fakes it
 * points at still exist.
 */
#pragma once
// A wall's controller, awake, over recording fakes; every call and post lands in
// one log: the controller's posts as "bound(p)", "unbound(p)", "state(n)".

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/Wall/VideoViewController.h"
#include "WallFakes.h"

namespace zelvo {

class WallControllerTest : public ::testing::Test {
 protected:
  // The Collaborators hold raw pointers to members declared before `controller`, so they are fully
  // built when the controller is, and they outlive it.
  WallControllerTest() {
    controller = std::make_unique<VideoViewController>(
        view, VideoViewController::Collaborators{&factory, &decoders, &audio, &timers});
    controller->setMainWindow(&mainWindow);
    controller->setPreferences(&preferences);
    controller->awake();
    VideoViewController* wall = controller.get();
    QObject::connect(wall, &VideoViewController::planeBound, [this](int64_t plane) {
      log.push_back("bound(" + std::to_string(plane) + ")");
    });
    QObject::connect(wall, &VideoViewController::planeUnbound, [this](int64_t plane) {
      log.push_back("unbound(" + std::to_string(plane) + ")");
    });
    QObject::connect(wall, &VideoViewController::selectedNetworkClientStateChanged,
                     [this](VideoViewControllerNetworkClientState state, const std::optional<DateTime>& time) {
                       log.push_back("state(" + std::to_string(static_cast<int>(state)) + ")");
                       // Only state changes that carry a time add to frameTimes; the log gets a
                       // line either way.
                       if (time) frameTimes.push_back(*time);
                     });
    // Drops whatever awake() and setup logged, such as the view's drag-type registrations.
    log.clear();
  }

  // Observations held by the test are released first, then the controller is destroyed explicitly,
  // before any fake it points at.
  ~WallControllerTest() override {
    observations.clear();
    controller.reset();
  }

  // The default address, port 5000 and a camera count of 4 make each test's site alike; index 0
  // places it first.
  static std::shared_ptr<SiteInfo> site(const QString& address = QStringLiteral("127.0.0.1")) {
    auto s = SiteInfo::create();
    s->setAddress(address);
    s->setPort(5000);
    s->setUser(QStringLiteral("admin"));
    s->setPassword(QStringLiteral("secret"));
    s->setCameraCount(4);
    s->setIndex(0);
    return s;
  }

  // As the view tells of a finished drop: the plane and the archive.
  void drop(const std::shared_ptr<SiteInfo>& s, int64_t plane) {
    // The site is archived exactly as a real drag would carry it, then emitted from the view's own
    // signal.
    emit view.viewSignals().connectionTargetDropped(plane, archivedDataWithRootObject(*s));
  }

  // Clients in the order the factory made them; null if none was made yet or the controller has
  // already let it go, since the factory keeps only weak pointers.
  std::shared_ptr<test::FakeClient> A() const { return factory.client(0); }
  std::shared_ptr<test::FakeClient> B() const { return factory.client(1); }

  // Swapping hands back the lines so far and leaves the log empty, so the next take() sees only
  // newer lines.
  test::EventLog take() {
    test::EventLog taken;
    taken.swap(log);
    return taken;
  }
  int count(const std::string& fragment) const { return count(fragment, log); }
  // Matches on substrings, so "bound(1)" also counts every "unbound(1)" line.
  static int count(const std::string& fragment, const test::EventLog& lines) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(fragment) != std::string::npos;
    }));
  }
  // Index of the first line holding the fragment, or -1.
  int indexOf(const std::string& fragment) const {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].find(fragment) != std::string::npos) return static_cast<int>(i);
    return -1;
  }

  // Declared before the fakes because each of them keeps a reference to it.
  test::EventLog log;
  std::vector<DateTime> frameTimes;
  test::FakeView view{log};
  test::FakeClientFactory factory{log};
  test::FakeDecoders decoders{log};
  test::FakeAudio audio{log};
  test::FakeTimers timers;
  test::FakeMainWindow mainWindow{log};
  test::FakeWallPreferences preferences;
  std::unique_ptr<VideoViewController> controller;
  std::vector<Observation> observations;
};

}  // namespace zelvo
