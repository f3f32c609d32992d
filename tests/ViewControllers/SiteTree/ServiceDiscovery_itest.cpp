// Discovery against a real avahi-daemon (started by scripts/test-services in a network
// namespace that has only lo): recorders published with avahi-publish and by the
// emulator's --advertise appear, resolve to 127.0.0.1 and their port, and go.
// With ZELVO_TEST_AVAHI set (CI) a missing daemon fails the suite instead of skipping.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <cstdlib>
#include <set>

#include "Network/Live/LiveClient.h"
#include "ViewControllers/SiteTree/AvahiBackend.h"
#include "ViewControllers/Store/ConnectionTargetArchive.h"
#include "ViewControllers/SiteTree/SiteTreeFakes.h"
#include "support/Wait.h"

// Passed to posix_spawnp so that avahi-publish runs with the test process's own environment, and
// so with the same bus settings.
extern char** environ;

namespace zelvo {
namespace {

using test::waitUntil;

// One avahi-publish process, ended by its own PID.
class Publisher {
 public:
  // Prepends the program name as argv[0]; argv points into the strings of args, which stay
  // unchanged until the spawn has copied them. When the spawn fails, pid_ is -1 and running() is
  // false, and nothing is thrown.
  explicit Publisher(std::vector<std::string> args) {
    args.insert(args.begin(), "avahi-publish");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go to /dev/null, so the publisher's own output never mixes
    // with the test's.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "avahi-publish", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Publisher() { kill(); }
  Publisher(const Publisher&) = delete;
  Publisher& operator=(const Publisher&) = delete;
  bool running() const { return pid_ > 0; }
  // SIGTERM, then a blocking waitpid that reaps the child, so no zombie is left behind. Setting
  // pid_ to -1 lets a test call this early to take a service away, and the destructor's later call
  // then does nothing.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// Builds the avahi-publish command line as -s, the options, then name, type and port, then the TXT
// entries. For example publish("zt12-1-C", 10101, {"v=1"}, {"-H", "nohost.local"}) runs
// avahi-publish -s -H nohost.local zt12-1-C <type> 10101 v=1.
std::unique_ptr<Publisher> publish(const std::string& name, int port, std::vector<std::string> txt = {},
                                   std::vector<std::string> options = {}) {
  std::vector<std::string> args{"-s"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {name, RecorderServiceType, std::to_string(port)});
  args.insert(args.end(), txt.begin(), txt.end());
  return std::make_unique<Publisher>(args);
}

// Records what a plain browse sees, to know when the daemon has the services.
class Watcher : public ServiceDiscoveryDelegate {
 public:
  // A backend of its own, apart from the one the tree's discovery uses, so what the daemon
  // announces can be checked without the tree.
  AvahiBackend backend;
  bool searching = false;
  bool refused = false;
  // A multiset: each find adds one copy of the name, and each removal takes away one copy.
  std::multiset<QString> names;
  // The delegate is set before the search starts, so the browse's callbacks have somewhere to go.
  Watcher() {
    backend.setDelegate(this);
    backend.searchForServices(RecorderServiceType, "");
  }
  // Runs before the backend member is destroyed, so the backend cannot call back into a Watcher
  // that is half gone.
  ~Watcher() override { backend.setDelegate(nullptr); }
  void netServiceBrowserWillSearch() override { searching = true; }
  void didFindService(const ServiceRef& s, bool) override { names.insert(s.name); }
  void didRemoveService(const ServiceRef& s, bool) override {
    // Erasing by iterator removes one copy; erase(value) would remove every copy of the name.
    auto it = names.find(s.name);
    if (it != names.end()) names.erase(it);
  }
  void netServiceBrowserDidStopSearch() override {}
  void netServiceBrowserDidNotSearch(int) override { refused = true; }
  void netServiceDidResolveAddress(const ServiceRef&, const ResolvedService&) override {}
  void netServiceDidNotResolve(const ServiceRef&) override {}
};

// The tree with discovery over the daemon.
struct LiveTree : test::TreeFixture {
  // core comes from the TreeFixture base, which is constructed before this member.
  ServiceDiscovery discovery{core, std::make_unique<AvahiBackend>()};
  LiveTree() { discovery.start(); }
  // Returns nullptr while no row with that title is shown in the local domain; the tests wait on
  // this.
  ChildNode* node(const QString& name) { return test::shownRecorder(core, name, "local"); }
  // Keeps the order in which the tree shows the rows, so a test can check that they are sorted.
  QStringList shown(const QString& prefix) {
    QStringList titles;
    for (ChildNode* n : test::shownRecorders(core))
      if (n->nodeTitle().startsWith(prefix)) titles << n->nodeTitle();
    return titles;
  }
  // Selects the recorder's row as the user does, which resolves it.
  void select(const QString& name) { core.shouldSelectItem(node(name)); }
};

class ServiceDiscoveryAvahi : public ::testing::Test {
 protected:
  std::string prefix;

  void SetUp() override {
    // Service names are DNS labels (63 bytes at most): a short name of our own per test.
    static int test = 0;
    prefix = "zt" + std::to_string(getpid()) + "-" + std::to_string(++test) + "-";
    // Waits until the browse either starts or is refused. If neither happens, SetUp fails here and
    // the test body does not run.
    Watcher probe;
    ASSERT_TRUE(waitUntil([&] { return probe.searching || probe.refused; }));
    if (probe.refused) {
      // Under CI a missing daemon counts as a failure. Elsewhere the test is skipped.
      if (qEnvironmentVariableIsSet("ZELVO_TEST_AVAHI")) FAIL() << "no avahi-daemon on the system bus";
      GTEST_SKIP() << "no avahi-daemon (run under scripts/test-services)";
    }
  }
  QString name(const std::string& suffix) const { return QString::fromStdString(prefix + suffix); }
  std::string raw(const std::string& suffix) const { return prefix + suffix; }
  // Waits until the daemon announces every one of the names.
  void waitPublished(const std::vector<std::string>& suffixes) {
    Watcher watcher;
    ASSERT_TRUE(waitUntil([&] {
      for (const std::string& s : suffixes)
        if (!watcher.names.count(name(s))) return false;
      return true;
    })) << "the daemon did not announce the services";
  }
};

TEST_F(ServiceDiscoveryAvahi, RecordersPublishedBeforeTheBrowseAreListedByName) {
  // Published out of name order. Waiting for the daemon before building the tree means the tree
  // gets all three from its first browse.
  auto c = publish(raw("C"), 10101, {"v=1"});
  auto a = publish(raw("A"), 10102, {"v=1"});
  auto b = publish(raw("B"), 10103, {"v=1"});
  waitPublished({"C", "A", "B"});
  LiveTree tree;
  ASSERT_TRUE(waitUntil([&] { return tree.shown(name("")).size() == 3; }));
  EXPECT_EQ(tree.shown(name("")), QStringList({name("A"), name("B"), name("C")}));
  // Announced on lo only once, however many ways the daemon sees it.
  EXPECT_EQ(tree.discovery.bonjourServices().size(), test::shownRecorders(tree.core).size());
}

TEST_F(ServiceDiscoveryAvahi, TheTXTRecordGivesTheCameraCount) {
  struct Case {
    std::string suffix;
    std::vector<std::string> txt;
    qint64 cameras;
  };
  const std::vector<Case> cases = {
      {"eight", {"v=8"}, 8},
      {"twelve", {"v=12abc"}, 12},
      {"none", {}, 0},
      {"huge", {"v=99999999999"}, 64},
      {"negative", {"v=-3"}, 0},
      {"bytes", {std::string("v=\xFF\xFE\x37")}, 0},
      {"bare", {"v"}, 0},
      // Two entries of the key: the first on the wire counts.
      {"first", {"v=3", "v=9"}, 3},
  };
  // Each publisher must stay alive until the end of the test, because destroying one takes its
  // service away.
  std::vector<std::unique_ptr<Publisher>> publishers;
  std::vector<std::string> suffixes;
  // The port is pre-incremented, so "eight" gets 10201 and "first" gets 10208. The loop below
  // resets it and increments it in the same order, so it recomputes each case's port.
  int port = 10200;
  for (const Case& c : cases) {
    publishers.push_back(publish(raw(c.suffix), ++port, c.txt));
    suffixes.push_back(c.suffix);
  }
  waitPublished(suffixes);
  LiveTree tree;
  port = 10200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    ++port;
    ASSERT_TRUE(waitUntil([&] { return tree.node(name(c.suffix)) != nullptr; }));
    tree.select(name(c.suffix));
    // Waits for either outcome, so that a failure is reported by the assertion that follows
    // instead of waiting on forever.
    ASSERT_TRUE(waitUntil([&] {
      ChildNode* n = tree.node(name(c.suffix));
      return n && (n->isResolved() || n->failToResolve());
    }));
    ChildNode* n = tree.node(name(c.suffix));
    ASSERT_TRUE(n->isResolved());
    EXPECT_EQ(n->cameraCount(), c.cameras);
    EXPECT_EQ(static_cast<qint64>(n->children().size()), c.cameras);
    // The daemon runs where only lo exists, so the numeric address that resolution gives is always
    // loopback.
    EXPECT_EQ(n->address(), "127.0.0.1");
    EXPECT_EQ(n->port(), port);
    auto record = unarchiveSiteInfo(n->data());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->address(), "127.0.0.1");
    EXPECT_EQ(record->port(), port);
    EXPECT_EQ(record->cameraCount(), c.cameras);
    EXPECT_EQ(record->autoDetect(), true);
  }
}

TEST_F(ServiceDiscoveryAvahi, ARecorderThatGoesAndComesBackResolvesAgain) {
  auto publisher = publish(raw("R"), 10301, {"v=2"});
  LiveTree tree;
  ASSERT_TRUE(waitUntil([&] { return tree.node(name("R")) != nullptr; }));
  tree.select(name("R"));
  ASSERT_TRUE(waitUntil([&] { return tree.node(name("R"))->isResolved(); }));
  // Ending the publisher withdraws the service, and the row must go with it.
  publisher->kill();
  ASSERT_TRUE(waitUntil([&] { return tree.node(name("R")) == nullptr; }));
  // Same name, new port and camera count: the row that comes back must not keep the earlier
  // resolution.
  publisher = publish(raw("R"), 10302, {"v=3"});
  ASSERT_TRUE(waitUntil([&] { return tree.node(name("R")) != nullptr; }));
  ChildNode* again = tree.node(name("R"));
  EXPECT_FALSE(again->isResolved());
  EXPECT_TRUE(again->children().empty());
  tree.select(name("R"));
  ASSERT_TRUE(waitUntil([&] { return tree.node(name("R"))->isResolved(); }));
  EXPECT_EQ(tree.node(name("R"))->port(), 10302);
  EXPECT_EQ(tree.node(name("R"))->children().size(), 3u);
  EXPECT_EQ(tree.shown(name("")).size(), 1);
}

TEST_F(ServiceDiscoveryAvahi, ARecorderWithoutAnAddressFailsWithoutIndicator) {
  // -H names a host that nothing publishes an address for, so the service is listed but its
  // resolution can only time out.
  auto publisher = publish(raw("nohost"), 10401, {"v=4"}, {"-H", "nohost.local"});
  LiveTree tree;
  ASSERT_TRUE(waitUntil([&] { return tree.node(name("nohost")) != nullptr; }));
  // Set up only after the row is listed, so that it captures the log lines of the resolution.
  test::LogCapture log;
  tree.select(name("nohost"));
  // The spinner shows straight after the row is selected, before any answer arrives.
  EXPECT_TRUE(tree.core.rowLook(*tree.node(name("nohost"))).inProgress);
  ASSERT_TRUE(waitUntil([&] { return tree.node(name("nohost"))->failToResolve(); }));
  EXPECT_TRUE(log.contains("Did not resolve " + raw("nohost")));
  ChildNode* n = tree.node(name("nohost"));
  EXPECT_FALSE(n->isResolving());
  EXPECT_FALSE(n->isResolved());
  EXPECT_FALSE(tree.core.rowLook(*n).inProgress);
  EXPECT_TRUE(n->children().empty());
}

TEST_F(ServiceDiscoveryAvahi, ChoosingAnotherRecorderStopsTheFirstWithoutFailingIt) {
  // The slow one is published the same way as the no-address case above, so it is still resolving
  // when the quick one is chosen.
  auto slow = publish(raw("slow"), 10501, {"v=4"}, {"-H", "nohost.local"});
  auto quick = publish(raw("quick"), 10502, {"v=5"});
  LiveTree tree;
  ASSERT_TRUE(waitUntil([&] { return tree.node(name("slow")) && tree.node(name("quick")); }));
  tree.select(name("slow"));
  tree.select(name("quick"));
  ASSERT_TRUE(waitUntil([&] { return tree.node(name("quick"))->isResolved(); }));
  EXPECT_EQ(tree.node(name("quick"))->children().size(), 5u);
  ChildNode* first = tree.node(name("slow"));
  EXPECT_FALSE(first->isResolving());
  EXPECT_FALSE(first->failToResolve());
  EXPECT_FALSE(first->isResolved());
  EXPECT_FALSE(tree.core.rowLook(*first).inProgress);
  // Its time-out (5 s) must not come back as a failure: it was stopped, not lost.
  EXPECT_FALSE(waitUntil([&] { return tree.node(name("slow"))->failToResolve(); }, std::chrono::seconds(7)));
}

TEST_F(ServiceDiscoveryAvahi, ANameWithMarkupIsShownAsItIs) {
  // Angle brackets and an ampersand are legal in a service name. The display role must show them
  // as they are.
  const std::string marked = raw("<b>Bold</b> & <i>");
  auto publisher = publish(marked, 10601, {"v=1"});
  LiveTree tree;
  const QString title = QString::fromStdString(marked);
  ASSERT_TRUE(waitUntil([&] { return tree.node(title) != nullptr; }));
  QModelIndex index = tree.core.model().indexForNode(tree.node(title));
  EXPECT_EQ(index.data(Qt::DisplayRole).toString(), title);
  const QString tip = index.data(Qt::ToolTipRole).toString();
  // The tooltip holds the title HTML-escaped, so no literal tag from the name reaches it.
  EXPECT_TRUE(tip.contains(title.toHtmlEscaped()));
  EXPECT_FALSE(tip.contains("<b>"));
}

TEST_F(ServiceDiscoveryAvahi, TheEmulatorAdvertisesWhereAClientLogsIn) {
  QProcess program;
  // Port 0 lets the emulator choose a free port. The --user credentials are the ones used for the
  // login further down.
  program.start(ZELVO_RECORDER_EMULATOR_PATH,
                {"--port", "0", "--video-in", "6", "--advertise", name("emulator"), "--user", "viewer:secret"});
  ASSERT_TRUE(program.waitForStarted());
  QByteArray output;
  ASSERT_TRUE(waitUntil([&] {
    output += program.readAllStandardOutput();
    return output.contains("advertised as");
  })) << output.constData();
  LiveTree tree;
  ASSERT_TRUE(waitUntil([&] { return tree.node(name("emulator")) != nullptr; }));
  EXPECT_FALSE(tree.core.writeItem(tree.node(name("emulator"))));  // starts resolving
  ASSERT_TRUE(waitUntil([&] { return tree.node(name("emulator"))->isResolved(); }));
  EXPECT_EQ(tree.node(name("emulator"))->children().size(), 6u);
  // Once the row is resolved, writeItem gives the payload that the first call did not.
  auto payload = tree.core.writeItem(tree.node(name("emulator")));
  ASSERT_TRUE(payload);
  auto site = unarchiveSiteInfo(*payload);
  ASSERT_TRUE(site && site->address() && site->port());
  EXPECT_EQ(site->autoDetect(), true);

  auto client = LiveClient::create();
  // Connects with only what discovery gave: the archived address and port.
  client->connectToHost(site->address()->toStdString(), static_cast<unsigned>(*site->port()), "viewer", "secret");
  EXPECT_TRUE(waitUntil([&] { return client->isConnected(); }));
  EXPECT_TRUE(waitUntil([&] {
    output += program.readAllStandardOutput();
    return output.contains("logged in as viewer");
  }));
  // Disconnects before ending the emulator, so that the client sees a clean disconnect.
  client->disconnect();
  ASSERT_TRUE(waitUntil([&] { return client->isDisconnected(); }));
  program.terminate();
  EXPECT_TRUE(program.waitForFinished(10000));
}

// In the death-test child the exit code is the only result: 0 only when the refusal was logged and
// the shown recorders, the service list and the auto-detect node are all empty.
TEST(ServiceDiscoveryNoDaemon, AutoDetectStaysEmpty) {
  // In a fresh process: the bus library keeps the first bus address it is given.
  EXPECT_EXIT(
      {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zelvo-no-bus");
        test::LogCapture log;
        LiveTree tree;
        bool refused = waitUntil([&] { return log.contains("no Avahi daemon"); });
        bool empty = test::shownRecorders(tree.core).empty() && tree.discovery.bonjourServices().empty() &&
                     tree.core.autoDetectNode().children().empty();
        std::exit(refused && empty ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ServiceDiscoveryNoDaemon, TheEmulatorServesAnyway) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Only the emulator's environment points at a bus that does not exist; the test process keeps
  // its own.
  environment.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/zelvo-no-bus");
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(ZELVO_RECORDER_EMULATOR_PATH, {"--port", "0", "--advertise", "nobody"});
  ASSERT_TRUE(program.waitForStarted());
  QByteArray out, err;
  QRegularExpressionMatch match;
  // Needs both things: the listening line on stdout and the "not advertised" notice on stderr.
  ASSERT_TRUE(waitUntil([&] {
    out += program.readAllStandardOutput();
    err += program.readAllStandardError();
    // Announced, it listens on every address: discovery may hand out any of them.
    match = QRegularExpression("listening on 0\\.0\\.0\\.0:(\\d+)").match(QString::fromUtf8(out));
    return match.hasMatch() && err.contains("not advertised");
  })) << err.constData();
  auto client = LiveClient::create();
  client->connectToHost("127.0.0.1", match.captured(1).toUInt(), "admin", "admin");
  EXPECT_TRUE(waitUntil([&] { return client->isConnected(); }));
  client->disconnect();
  ASSERT_TRUE(waitUntil([&] { return client->isDisconnected(); }));
  program.terminate();
  EXPECT_TRUE(program.waitForFinished(10000));
}

}  // namespace
}  // namespace zelvo
