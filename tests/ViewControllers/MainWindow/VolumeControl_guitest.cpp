// The toolbar's volume over a recorded gain: showing the gain is no change of it, the
// buttons reach the ends, and a slider without a range sets nothing.
#include <gtest/gtest.h>

#include <QSlider>
#include <QToolButton>
#include <memory>
#include <vector>

#include "ViewControllers/MainWindow/VolumeControl.h"

namespace zelvo {
namespace {

class VolumeControlTest : public testing::Test {
 protected:
  std::unique_ptr<VolumeControl> make(float gain) {
    return std::make_unique<VolumeControl>(
        VolumeControl::Outlets{&slider_, &maximize_, &mute_}, [gain] { return gain; },
        [this](float set) { gains_.push_back(set); });
  }

  QSlider slider_;
  QToolButton maximize_;
  QToolButton mute_;
  std::vector<float> gains_;
};

TEST_F(VolumeControlTest, ShowingTheGainWritesNothingBack) {
  slider_.setRange(0, 100);
  auto volume = make(0.337f);
  EXPECT_EQ(slider_.value(), 34);
  EXPECT_TRUE(gains_.empty()) << "the gain would come back rounded to the slider's step";
}

TEST_F(VolumeControlTest, TheButtonsSetSilenceAndFull) {
  slider_.setRange(0, 100);
  auto volume = make(0.5f);
  mute_.click();
  ASSERT_FALSE(gains_.empty());
  EXPECT_EQ(gains_.back(), 0.0f);
  EXPECT_EQ(slider_.value(), 0);
  maximize_.click();
  EXPECT_EQ(gains_.back(), 1.0f);
  EXPECT_EQ(slider_.value(), 100);
}

TEST_F(VolumeControlTest, ASliderWithoutARangeSetsNoGain) {
  slider_.setRange(0, 0);
  auto volume = make(0.5f);
  maximize_.click();
  mute_.click();
  EXPECT_TRUE(gains_.empty());
}

}  // namespace
}  // namespace zelvo
