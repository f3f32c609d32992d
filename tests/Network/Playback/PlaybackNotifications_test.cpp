// How the playback client's notifications wait for the main thread, tried on a queue
// filled past its bound by a main thread that does not take them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/NotificationCenter.h"
#include "Network/Playback/PlaybackClient.h"
#include "Network/Playback/PlaybackNotifications.h"
#include "Network/Playback/TimeSliceList.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

const char* const AllNames[] = {PlaybackPlayRequestedNotification,
                                PlaybackStartedNotification,
                                PlaybackMediaFrameReceivedNotification,
                                PlaybackPausedWithReasonNotification,
                                PlaybackRecordingCalendarReceivedNotification,
                                PlaybackRecordingTimeSliceListReceivedNotification,
                                PlaybackRecordingSectionListReceivedNotification,
                                PlaybackEventCalendarReceivedNotification,
                                PlaybackEventListReceivedNotification};

class PlaybackQueueTest : public ::testing::Test {
 protected:
  PlaybackQueueTest() {
    for (const char* name : AllNames)
      center.addObserver(name, nullptr, [this](const Notification& n) { delivered.push_back(n.name); });
  }
  void post(const std::string& name, UserInfo userInfo = {}) {
    NotificationQueue::Options options = PlaybackClient::notificationOptions(name, userInfo);
    queue->post(Notification{name, &sender, std::move(userInfo)}, std::weak_ptr<const void>(sender), options);
  }
  // Posted from another thread: the main thread takes none of them meanwhile.
  void postAway(const std::function<void()>& posts) {
    std::thread poster(posts);
    poster.join();
  }

  NotificationCenter center;
  std::shared_ptr<NotificationQueue> queue = NotificationQueue::create(center, 2, 100000);
  std::shared_ptr<const int> sender = std::make_shared<const int>(0);
  std::vector<std::string> delivered;
};

// A view that asked for a play, a pause or a list hears of it, however far behind the
// main thread is; only frames, which come as fast as the recorder sends them, may go.
TEST_F(PlaybackQueueTest, PastTheBoundOnlyFramesAreDropped) {
  postAway([&] {
    post(PlaybackMediaFrameReceivedNotification);
    post(PlaybackMediaFrameReceivedNotification);
    for (const char* name : AllNames) post(name);
  });
  std::vector<std::string> expected = {PlaybackMediaFrameReceivedNotification, PlaybackMediaFrameReceivedNotification};
  for (const char* name : AllNames)
    if (std::string(name) != PlaybackMediaFrameReceivedNotification) expected.emplace_back(name);
  ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == expected.size(); }));
  EXPECT_EQ(delivered, expected);
  EXPECT_EQ(queue->droppedCount(), 1u);
}

// A long list counts by its rows: kept all the same, it fills the queue's bytes, and the
// frames behind it go until it is delivered.
TEST_F(PlaybackQueueTest, AListCountsItsRows) {
  queue = NotificationQueue::create(center, 100, 4096);
  auto slices = std::make_shared<const TimeSliceList>(std::vector<TimeSlice>(1000));
  postAway([&] {
    post(PlaybackRecordingTimeSliceListReceivedNotification, {{PlaybackTimeSliceListKey, slices}});
    EXPECT_GE(queue->queuedBytes(), 1000 * sizeof(TimeSlice));
    post(PlaybackMediaFrameReceivedNotification);
  });
  ASSERT_TRUE(test::waitUntil([&] { return delivered.size() == 1; }));
  EXPECT_EQ(delivered, std::vector<std::string>{PlaybackRecordingTimeSliceListReceivedNotification});
  EXPECT_EQ(queue->droppedCount(), 1u);
}

}  // namespace
}  // namespace zelvo
