// The site panel's colour section on the panel's own form: what it shows of a plane is
// never announced as a change, and each change the operator makes is announced once with
// all four values.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSlider>
#include <vector>

#include "ViewControllers/SitePanel/ColorControls.h"
#include "ViewControllers/SitePanel/SitePanelController.h"

namespace zelvo {

// gtest finds this printer by argument-dependent lookup, so it has to sit in namespace zelvo
// beside CameraConfiguration; failure messages then show the four values in the order hue,
// saturation, brightness, contrast.
void PrintTo(const CameraConfiguration& c, std::ostream* os) {
  *os << "{" << c.hue << ", " << c.saturation << ", " << c.brightness << ", " << c.contrast << "}";
}

namespace {

class ColorControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    // The panel is the context object, so the connection ends with panel_; every colorChanged
    // emission is recorded in changes_ in the order it arrives.
    QObject::connect(&colors_, &ColorControls::colorChanged, &panel_,
                     [this](const CameraConfiguration& c) { changes_.push_back(c); });
  }
  bool allEnabled() const {
    bool enabled = colors_.resetButton()->isEnabled();
    for (int i = ColorControls::Hue; i <= ColorControls::Contrast; ++i)
      enabled = enabled && colors_.slider(i)->isEnabled();
    return enabled;
  }

  SitePanelController panel_;
  // colors_ refers into panel_, and members are initialised in declaration order, so this field
  // must stay after panel_.
  ColorControls& colors_ = panel_.colorControls();
  std::vector<CameraConfiguration> changes_;
};

TEST_F(ColorControlsTest, ShowingAPlaneSetsTheSlidersWithoutAnnouncingIt) {
  ASSERT_FALSE(allEnabled()) << "the form starts with no plane";
  colors_.showConfiguration({-0.5f, 0.333f, 1.0f, -1.0f});
  EXPECT_TRUE(allEnabled());
  // Sliders hold hundredths of the shown value: -0.5 gives -50, 1.0 gives 100, and 0.333 lands on
  // 33.
  EXPECT_EQ(colors_.slider(ColorControls::Hue)->value(), -50);
  EXPECT_EQ(colors_.slider(ColorControls::Saturation)->value(), 33);
  EXPECT_EQ(colors_.slider(ColorControls::Brightness)->value(), 100);
  EXPECT_EQ(colors_.slider(ColorControls::Contrast)->value(), -100);
  colors_.showNothing();
  EXPECT_FALSE(allEnabled());
  for (int i = ColorControls::Hue; i <= ColorControls::Contrast; ++i) EXPECT_EQ(colors_.slider(i)->value(), 0) << i;
  EXPECT_TRUE(changes_.empty());
}

TEST_F(ColorControlsTest, AMoveAnnouncesAllFourValuesAndResetAnnouncesZerosOnce) {
  colors_.showConfiguration({0.1f, 0.2f, 0.3f, 0.4f});
  // A programmatic setValue counts as a move: contrast -20 becomes -0.2, and the other three keep
  // the values shown just before.
  colors_.slider(ColorControls::Contrast)->setValue(-20);
  ASSERT_EQ(changes_.size(), 1u);
  EXPECT_EQ(changes_[0], (CameraConfiguration{0.1f, 0.2f, 0.3f, -0.2f}));
  // Reset moves all four sliders to 0, yet only one extra announcement is expected.
  colors_.resetButton()->click();
  ASSERT_EQ(changes_.size(), 2u) << "the four sliders going to 0 are one change";
  EXPECT_EQ(changes_[1], CameraConfiguration{});
  EXPECT_TRUE(allEnabled()) << "a reset leaves the plane's controls on";
}

}  // namespace
}  // namespace zelvo
