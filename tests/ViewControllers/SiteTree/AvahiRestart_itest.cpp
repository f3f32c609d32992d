// Discovery follows the Avahi daemon: one that starts after Zelvo's browsing, and one
// that restarts while it runs. The test runs a system bus and an avahi-daemon of its own
// (as root: the daemon gets a network and mount namespace of its own, so the test
// services' daemon and its pid file are left alone), and the recorder emulator
// announces itself through them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "ViewControllers/SiteTree/AvahiBackend.h"
#include "ViewControllers/SiteTree/SiteTreeFakes.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "support/MainThreadStalls.h"
#include "support/Sanitized.h"
#include "support/StoppedProcess.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

// Inside the child of a death test only the exit code and stderr come back. A failure
// unwinds, so that the bus, the daemon and the emulators end before the child does.
struct Failed {
  const char* what;
};
void require(bool ok, const char* what) {
  if (!ok) throw Failed{what};
}

class PrivateAvahi {
 public:
  explicit PrivateAvahi(const QString& dir) : dir_(dir) {
    QFile bus(dir_ + "/bus.conf");
    require(bus.open(QIODevice::WriteOnly), "writing bus.conf");
    bus.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)")
                  .arg(dir_)
                  .toUtf8());
    bus.close();
    QFile avahi(dir_ + "/avahi.conf");
    require(avahi.open(QIODevice::WriteOnly), "writing avahi.conf");
    avahi.write("[server]\nuse-ipv4=yes\nuse-ipv6=no\nallow-interfaces=lo\n[wide-area]\nenable-wide-area=no\n"
                "[publish]\npublish-hinfo=no\npublish-workstation=no\n");
    avahi.close();
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("DBUS_SYSTEM_BUS_ADDRESS", busAddress());
  }
  ~PrivateAvahi() {
    stopDaemon();
    end(bus_);
  }

  QString busAddress() const { return "unix:path=" + dir_ + "/bus"; }
  const QProcessEnvironment& environment() const { return environment_; }

  bool startBus() {
    bus_.start("dbus-daemon", {"--config-file=" + dir_ + "/bus.conf", "--nofork", "--nopidfile"});
    return bus_.waitForStarted() && waitUntil([&] { return QFile::exists(dir_ + "/bus"); });
  }
  bool startDaemon() {
    const QString script = QStringLiteral(
        "ip link set lo up && mkdir -p /run/avahi-daemon && mount -t tmpfs tmpfs /run/avahi-daemon && "
        "exec avahi-daemon -f '%1/avahi.conf' --no-drop-root --no-chroot --no-rlimits --debug").arg(dir_);
    daemon_.setProcessEnvironment(environment_);
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    daemon_.start("unshare", {"--net", "--mount", "sh", "-c", script});
    if (!daemon_.waitForStarted()) return false;
    QByteArray log;
    return waitUntil([&] {
      log += daemon_.readAll();
      return log.contains("Server startup complete");
    }, 20s);
  }
  void stopDaemon() { end(daemon_); }
  bool daemonRunning() const { return daemon_.state() == QProcess::Running; }
  // The daemon's own process: the shell that starts it execs it.
  pid_t daemonPid() const { return static_cast<pid_t>(daemon_.processId()); }
  void stopBus() { end(bus_); }

 private:
  static void end(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
      process.kill();
      process.waitForFinished(5000);
    }
  }

  QString dir_;
  QProcessEnvironment environment_;
  QProcess bus_;
  QProcess daemon_;
};

// The recorder emulator, announced as `name` with `cameras` cameras.
struct Emulator {
  QProcess process;
  quint16 port = 0;
  QByteArray output;
  // How many times it has said it is announced.
  int announcements() {
    output += process.readAllStandardOutput();
    return static_cast<int>(output.count("advertised as"));
  }
  Emulator(const PrivateAvahi& avahi, const QString& name, int cameras) {
    process.setProcessEnvironment(avahi.environment());
    process.start(ZELVO_RECORDER_EMULATOR_PATH,
                  {"--port", "0", "--video-in", QString::number(cameras), "--advertise", name});
    require(process.waitForStarted(), "starting the emulator");
    require(waitUntil([&] { return announcements() == 1; }, 20s), "the emulator's announcement");
    auto match = QRegularExpression("listening on [0-9.]+:(\\d+)").match(QString::fromUtf8(output));
    require(match.hasMatch(), "the emulator's port");
    port = static_cast<quint16>(match.captured(1).toUInt());
  }
  ~Emulator() {
    process.terminate();
    process.waitForFinished(10000);
  }
};

void followTheDaemon(const QString& dir) {
  PrivateAvahi avahi(dir);
  require(avahi.startBus(), "starting the system bus");
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", avahi.busAddress().toUtf8());

  // Browsing starts while no daemon runs.
  test::LogCapture log;
  test::TreeFixture tree;
  ServiceDiscovery discovery{tree.core, std::make_unique<AvahiBackend>()};
  discovery.start();
  require(waitUntil([&] { return log.contains("waiting for it"); }), "discovery waits for the daemon");
  require(tree.core.autoDetectNode().children().empty(), "nothing is listed without a daemon");

  const QString name = QStringLiteral("zt%1-late").arg(getpid());
  auto node = [&] { return test::shownRecorder(tree.core, name, "local"); };
  auto rows = [&] {
    int n = 0;
    for (ChildNode* child : test::shownRecorders(tree.core)) n += child->nodeTitle() == name;
    return n;
  };
  auto resolve = [&] {
    tree.core.shouldSelectItem(node());
    return waitUntil([&] { return node() && (node()->isResolved() || node()->failToResolve()); }, 20s) &&
           node()->isResolved();
  };

  require(avahi.startDaemon(), "starting avahi-daemon");
  {
    Emulator first(avahi, name, 6);
    require(waitUntil([&] { return node() != nullptr; }, 20s), "the emulator is listed once the daemon runs");
    require(resolve(), "the emulator resolves");
    require(node()->port() == first.port, "the emulator's port");
    require(node()->children().size() == 6, "the emulator's six cameras");

    avahi.stopDaemon();
    // What the daemon reported goes with it: no row is left that nothing stands behind.
    require(waitUntil([&] { return node() == nullptr; }, 20s), "the row goes with the daemon");
    require(avahi.startDaemon(), "starting avahi-daemon again");
  }
  // The first emulator's announcement did not outlive its daemon; a new one is listed once.
  Emulator second(avahi, name, 4);
  require(waitUntil([&] { return node() != nullptr; }, 20s), "the emulator is listed after the restart");
  require(rows() == 1, "one row for the recorder");
  require(!node()->isResolved(), "the row is new");
  require(resolve(), "the emulator resolves after the restart");
  require(node()->port() == second.port, "the new port");
  require(node()->children().size() == 4, "the new camera count");
  auto record = unarchiveSiteInfo(node()->data());
  require(record && record->port() == second.port && record->cameraCount() == 4, "the row's archive");
  require(discovery.bonjourServices().size() == 1, "one service known");
}

// One emulator that runs on while the daemon restarts twice: it announces itself
// again each time, and the site tree lists it again at the same port.
void theEmulatorFollowsTheDaemon(const QString& dir) {
  PrivateAvahi avahi(dir);
  require(avahi.startBus(), "starting the system bus");
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", avahi.busAddress().toUtf8());
  require(avahi.startDaemon(), "starting avahi-daemon");

  test::TreeFixture tree;
  ServiceDiscovery discovery{tree.core, std::make_unique<AvahiBackend>()};
  discovery.start();
  const QString name = QStringLiteral("zt%1-stays").arg(getpid());
  auto node = [&] { return test::shownRecorder(tree.core, name, "local"); };
  Emulator emulator(avahi, name, 3);
  require(waitUntil([&] { return node() != nullptr; }, 20s), "the emulator is listed");
  for (int restart = 1; restart <= 2; ++restart) {
    avahi.stopDaemon();
    require(waitUntil([&] { return node() == nullptr; }, 20s), "the row goes with the daemon");
    require(emulator.process.state() == QProcess::Running, "the emulator runs on without the daemon");
    require(avahi.startDaemon(), "starting avahi-daemon again");
    require(waitUntil([&] { return emulator.announcements() == restart + 1; }, 20s),
            "the emulator announces itself again");
    require(waitUntil([&] { return node() != nullptr; }, 20s), "the emulator is listed again");
    tree.core.shouldSelectItem(node());
    require(waitUntil([&] { return node() && (node()->isResolved() || node()->failToResolve()); }, 20s) &&
                node()->isResolved(),
            "the emulator resolves again");
    require(node()->port() == emulator.port, "at the same port");
    require(node()->children().size() == 3, "with its three cameras");
  }
}

// The longest the GUI thread may stall while the daemon hangs: a hang is 25 s (D-Bus's
// time-out), so the bound is only against that, with room for a sanitizer's build.
std::chrono::milliseconds stallBound() { return std::chrono::milliseconds(test::kSanitized ? 400 : 100); }

// The daemon hangs (stopped) for 30 s while discovery starts, and again while a
// resolution runs: the GUI thread never waits for it, and once it goes on the
// recorder is listed, and resolves, within 10 s.
void aHungDaemonHoldsNothing(const QString& dir) {
  PrivateAvahi avahi(dir);
  require(avahi.startBus(), "starting the system bus");
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", avahi.busAddress().toUtf8());
  require(avahi.startDaemon(), "starting avahi-daemon");
  const QString name = QStringLiteral("zt%1-hung").arg(getpid());
  Emulator emulator(avahi, name, 5);
  test::TreeFixture tree;
  auto node = [&] { return test::shownRecorder(tree.core, name, "local"); };
  ServiceDiscovery discovery{tree.core, std::make_unique<AvahiBackend>()};

  QElapsedTimer sinceOn;
  std::chrono::milliseconds longest{};
  {
    test::MainThreadStalls stalls;
    test::StoppedProcess hung(avahi.daemonPid(), std::chrono::seconds(60));
    discovery.start();
    test::spinFor(std::chrono::seconds(30));
    longest = stalls.longest();
    hung.resume();
    sinceOn.start();
  }
  std::printf("daemon stopped while discovery starts: longest stall %lld ms\n", static_cast<long long>(longest.count()));
  require(longest < stallBound(), "the GUI thread does not wait for the daemon while discovery starts");
  require(waitUntil([&] { return node() != nullptr; }, std::chrono::seconds(10)),
          "listed within 10 s of the daemon going on");
  std::printf("listed %lld ms after the daemon went on\n", static_cast<long long>(sinceOn.elapsed()));

  {
    test::MainThreadStalls stalls;
    test::StoppedProcess hung(avahi.daemonPid(), std::chrono::seconds(60));
    tree.core.shouldSelectItem(node());
    test::spinFor(std::chrono::seconds(30));
    longest = stalls.longest();
    hung.resume();
    sinceOn.restart();
  }
  std::printf("daemon stopped while a resolve runs: longest stall %lld ms\n", static_cast<long long>(longest.count()));
  require(longest < stallBound(), "the GUI thread does not wait for the daemon while a resolve runs");
  require(node() && node()->failToResolve(), "the resolution gave up after its time-out");
  tree.core.shouldSelectItem(node());
  require(waitUntil([&] { return node() && node()->isResolved(); }, std::chrono::seconds(10)),
          "resolved within 10 s of the daemon going on");
  std::printf("resolved %lld ms after the daemon went on\n", static_cast<long long>(sinceOn.elapsed()));
  require(node()->port() == emulator.port && node()->children().size() == 5, "the emulator's port and cameras");
}

// The system bus goes for 3 s while discovery runs: the client fails, making it again
// fails while the bus is away, and it is made again once the bus is back.
void theBusComesBack(const QString& dir) {
  PrivateAvahi avahi(dir);
  require(avahi.startBus(), "starting the system bus");
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", avahi.busAddress().toUtf8());
  require(avahi.startDaemon(), "starting avahi-daemon");
  const QString name = QStringLiteral("zt%1-bus").arg(getpid());
  Emulator emulator(avahi, name, 2);
  test::TreeFixture tree;
  auto node = [&] { return test::shownRecorder(tree.core, name, "local"); };
  ServiceDiscovery discovery{tree.core, std::make_unique<AvahiBackend>()};
  discovery.start();
  require(waitUntil([&] { return node() != nullptr; }, std::chrono::seconds(20)), "the emulator is listed");

  avahi.stopBus();
  require(waitUntil([&] { return node() == nullptr; }, std::chrono::seconds(20)), "the row goes with the bus");
  test::spinFor(std::chrono::seconds(3));
  require(avahi.startBus(), "starting the system bus again");
  QElapsedTimer sinceBack;
  sinceBack.start();
  // The daemon may have ended with its bus.
  if (!avahi.daemonRunning()) require(avahi.startDaemon(), "starting avahi-daemon again");
  require(waitUntil([&] { return node() != nullptr; }, std::chrono::seconds(10)),
          "listed within 10 s of the bus's return");
  std::printf("listed %lld ms after the bus came back\n", static_cast<long long>(sinceBack.elapsed()));
}

// Twenty quick restarts of the daemon, some with a resolution running: discovery follows
// without a fault (the sanitizer builds end the child on one) and lists the recorder at the end.
void quickRestarts(const QString& dir) {
  PrivateAvahi avahi(dir);
  require(avahi.startBus(), "starting the system bus");
  qputenv("DBUS_SYSTEM_BUS_ADDRESS", avahi.busAddress().toUtf8());
  require(avahi.startDaemon(), "starting avahi-daemon");
  const QString name = QStringLiteral("zt%1-quick").arg(getpid());
  Emulator emulator(avahi, name, 2);
  test::TreeFixture tree;
  auto node = [&] { return test::shownRecorder(tree.core, name, "local"); };
  ServiceDiscovery discovery{tree.core, std::make_unique<AvahiBackend>()};
  discovery.start();
  require(waitUntil([&] { return node() != nullptr; }, std::chrono::seconds(20)), "the emulator is listed");
  for (int restart = 0; restart < 20; ++restart) {
    if (restart % 3 == 0 && node()) tree.core.shouldSelectItem(node());
    avahi.stopDaemon();
    require(avahi.startDaemon(), "starting avahi-daemon again");
  }
  require(waitUntil([&] { return node() != nullptr; }, std::chrono::seconds(20)), "listed after the restarts");
  // A resolution that met a restart gave up; the user selects the row again.
  bool resolved = false;
  for (int attempt = 0; attempt < 3 && !resolved; ++attempt) {
    tree.core.shouldSelectItem(node());
    resolved = waitUntil([&] { return node() && (node()->isResolved() || !node()->isResolving()); }) && node() &&
               node()->isResolved();
  }
  require(resolved, "resolves after the restarts");
  require(node()->port() == emulator.port, "at the emulator's port");
}

// Inside the child of a death test, in a fresh process: the bus library keeps the
// first system bus address it is given.
void runAlone(void (*body)(const QString&)) {
  if (geteuid() != 0) GTEST_SKIP() << "a daemon of the test's own needs root (namespaces)";
  for (const char* tool : {"unshare", "dbus-daemon", "avahi-daemon", "ip"})
    if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}).isEmpty())
      GTEST_SKIP() << tool << " is missing";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  EXPECT_EXIT(
      {
        try {
          body(dir.path());
        } catch (const Failed& failed) {
          std::fprintf(stderr, "failed: %s\n", failed.what);
          std::exit(1);
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ServiceDiscoveryFollowsTheDaemon, ADaemonThatStartsLateOrRestartsIsFollowed) { runAlone(followTheDaemon); }

TEST(ServiceDiscoveryFollowsTheDaemon, TheEmulatorAnnouncesItselfAgainAfterEachRestart) {
  runAlone(theEmulatorFollowsTheDaemon);
}

TEST(ServiceDiscoveryFollowsTheDaemon, AHungDaemonHoldsNeitherTheGUIThreadNorTheListing) {
  runAlone(aHungDaemonHoldsNothing);
}

TEST(ServiceDiscoveryFollowsTheDaemon, TheClientIsMadeAgainOnceTheBusComesBack) { runAlone(theBusComesBack); }

TEST(ServiceDiscoveryFollowsTheDaemon, TwentyQuickRestarts) { runAlone(quickRestarts); }

}  // namespace
}  // namespace zelvo
