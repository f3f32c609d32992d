// Discovery's Avahi thread against the test services' daemon, in this process alone (the
// recorder announced by the emulator's advertiser on a thread of its own), so that the
// thread sanitizer sees the hand-overs between the GUI thread and the Avahi thread:
// browses begun and ended in quick succession, resolutions asked for and dropped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ViewControllers/SiteTree/AvahiBackend.h"
#include "ViewControllers/SiteTree/SiteTreeFakes.h"
#include "emulator/ServiceAdvertiser.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

using test::waitUntil;

TEST(AvahiBackendThread, BrowsesAndResolutionsBegunAndEndedQuicklyLeaveTheListRight) {
  const std::string name = "zt" + std::to_string(getpid()) + "-thread";
  emulator::ServiceAdvertiser advertiser(name, 10177, 3);
  std::string error;
  if (!advertiser.start(error)) {
    if (qEnvironmentVariableIsSet("ZELVO_TEST_AVAHI")) FAIL() << error;
    GTEST_SKIP() << "no Avahi (" << error << "): run under scripts/test-services";
  }
  const QString title = QString::fromStdString(name);
  // Begun and ended before the daemon can answer, again and again.
  for (int i = 0; i < 10; ++i) {
    test::TreeFixture tree;
    ServiceDiscovery discovery{tree.core, std::make_unique<AvahiBackend>()};
    discovery.start();
    if (i % 2) {
      ASSERT_TRUE(waitUntil([&] { return test::shownRecorder(tree.core, title, "local") != nullptr; }));
    }
    if (ChildNode* row = test::shownRecorder(tree.core, title, "local")) tree.core.shouldSelectItem(row);
  }
  test::TreeFixture tree;
  auto node = [&] { return test::shownRecorder(tree.core, title, "local"); };
  ServiceDiscovery discovery{tree.core, std::make_unique<AvahiBackend>()};
  discovery.start();
  ASSERT_TRUE(waitUntil([&] { return node() != nullptr; })) << "the advertised recorder is listed";
  tree.core.shouldSelectItem(node());
  ASSERT_TRUE(waitUntil([&] { return node() && (node()->isResolved() || !node()->isResolving()); }));
  ASSERT_TRUE(node()->isResolved());
  EXPECT_EQ(node()->port(), 10177);
  EXPECT_EQ(node()->children().size(), 3u);
}

}  // namespace
}  // namespace zelvo
