// The wall's picture routes: which planes a camera's picture goes to, a picture decoded
// for a binding that changed meanwhile is dropped, a client that went down delivers
// nothing, closed routes reach no view, and the selected camera's sound.
#include <gtest/gtest.h>

#include "ViewControllers/Wall/PictureRoutes.h"
#include "ViewControllers/WallFakes.h"
#include "ViewControllers/WallPictures.h"

namespace zelvo {
namespace {

using test::EventLog;

class PictureRoutesTest : public testing::Test {
 protected:
  PictureRoutesTest() : view(log), first(log, "first"), second(log, "second"), routes(&view) {
    first.setState(test::FakeState::Connected);
    second.setState(test::FakeState::Connected);
    routes.setDecoderCount(&first, 4);
    routes.setDecoderCount(&second, 4);
  }

  // What the view was handed, in order.
  EventLog pictures() {
    EventLog handed;
    for (const std::string& line : log)
      if (line.rfind("picture(", 0) == 0) handed.push_back(line);
    log.clear();
    return handed;
  }

  void deliver(const std::vector<PictureRoutes::Target>& to, const LiveClientPort& client, float scale = 1.0f) {
    routes.deliver(to, &client, picture->decoded(), scale, DateTime());
  }

  EventLog log;
  test::FakeView view;
  test::FakeClient first, second;
  PictureRoutes routes;
  std::unique_ptr<test::TestPicture> picture = test::TestPicture::flat(16, 8, 100, 128, 128);
};

TEST_F(PictureRoutesTest, APictureGoesToEveryPlaneShowingItsCameraInPlaneOrder) {
  routes.bound(9, &first, 2);
  routes.bound(3, &first, 2);
  routes.bound(4, &first, 1);
  routes.bound(5, &second, 2);
  const std::vector<PictureRoutes::Target> targets = routes.videoTargets(&first, 2);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].plane, 3);
  EXPECT_EQ(targets[1].plane, 9);
  deliver(targets, first, 2.0f);
  EXPECT_EQ(pictures(), (EventLog{"picture(3,16x8,2.0)", "picture(9,16x8,2.0)"}));
  EXPECT_TRUE(routes.frameTime(3));
  EXPECT_FALSE(routes.frameTime(4));
}

// A channel from the wire is not trusted: only cameras with a decoder slot have routes.
TEST_F(PictureRoutesTest, CamerasWithoutADecoderSlotHaveNoRoute) {
  routes.bound(0, &first, 3);
  routes.bound(1, &first, 4);
  routes.bound(2, &first, -1);
  EXPECT_EQ(routes.videoTargets(&first, 3).size(), 1u);
  for (int64_t camera : {4, -1, 1000}) EXPECT_TRUE(routes.videoTargets(&first, camera).empty()) << camera;
  routes.setDecoderCount(&first, 0);
  EXPECT_TRUE(routes.videoTargets(&first, 3).empty()) << "a forgotten client";
  test::FakeClient unknown(log, "unknown");
  EXPECT_TRUE(routes.videoTargets(&unknown, 0).empty());
}

// Planes rebound or unbound while the picture was decoded do not get it; the others do.
TEST_F(PictureRoutesTest, APictureForABindingThatChangedMeanwhileIsDropped) {
  routes.bound(1, &first, 0);
  routes.bound(2, &first, 0);
  routes.bound(3, &first, 0);
  const std::vector<PictureRoutes::Target> targets = routes.videoTargets(&first, 0);
  routes.unbound(1);
  routes.bound(2, &first, 0);  // the same camera again: still a new binding
  deliver(targets, first);
  EXPECT_EQ(pictures(), EventLog{"picture(3,16x8,1.0)"});
  EXPECT_FALSE(routes.frameTime(2)) << "a new binding starts without a shown time";
}

TEST_F(PictureRoutesTest, ADownClientOrClosedRoutesDeliverNothing) {
  routes.bound(6, &first, 1);
  const std::vector<PictureRoutes::Target> targets = routes.videoTargets(&first, 1);
  first.setState(test::FakeState::Disconnected);
  deliver(targets, first);
  EXPECT_TRUE(pictures().empty());
  first.setState(test::FakeState::Connected);
  routes.close();
  deliver(targets, first);
  EXPECT_TRUE(pictures().empty());
}

TEST_F(PictureRoutesTest, PlanesOutsideTheWallAreIgnored) {
  routes.bound(64, &first, 0);
  routes.bound(-1, &first, 0);
  routes.unbound(1000);
  EXPECT_TRUE(routes.videoTargets(&first, 0).empty());
  EXPECT_FALSE(routes.frameTime(64));
  deliver({{64, 0}, {-3, 0}}, first);
  EXPECT_TRUE(pictures().empty());
}

// Sound goes to the selected plane's camera when the frame is related to it.
TEST_F(PictureRoutesTest, TheSelectedCamerasSound) {
  routes.bound(2, &first, 3);
  routes.bound(7, &first, 33);
  EXPECT_FALSE(routes.selectedCameraForSound(&first, *test::audioFrameOfCameras(1u << 3))) << "nothing selected";
  routes.setSelectedPlane(2);
  EXPECT_EQ(routes.selectedCameraForSound(&first, *test::audioFrameOfCameras(1u << 3)), 3);
  EXPECT_FALSE(routes.selectedCameraForSound(&first, *test::audioFrameOfCameras(1u << 2))) << "another camera's";
  EXPECT_FALSE(routes.selectedCameraForSound(&second, *test::audioFrameOfCameras(1u << 3))) << "another client";
  EXPECT_FALSE(routes.selectedCameraForSound(nullptr, *test::audioFrameOfCameras(1u << 3)));
  routes.setSelectedPlane(7);
  EXPECT_FALSE(routes.selectedCameraForSound(&first, *test::audioFrameOfCameras(0xFFFFFFFFu))) << "no bit beyond 31";
  routes.setSelectedPlane(64);
  EXPECT_FALSE(routes.selectedCameraForSound(&first, *test::audioFrameOfCameras(0xFFFFFFFFu)));
}

}  // namespace
}  // namespace zelvo
