// The layout controls over a recording wall and a fake clock: the sequence toggle's tour
// turns the wall's pages at the stored interval until it is switched off, and the page
// segments turn the wall and follow what it allows.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QToolButton>
#include <map>
#include <memory>

#include "ViewControllers/FakeTimerFactory.h"
#include "ViewControllers/MainWindow/LayoutMenuController.h"
#include "tests/ViewControllers/StoredWallPreferences.h"

namespace zelvo {
namespace {

// Stands in for the wall. The layout and the two "can" flags are plain fields that the test sets,
// and each command only counts its calls. The test therefore checks which commands the controller
// sent, not what a real wall would do with them.
class RecordingWall : public WallPagesPort {
 public:
  VideoViewLayout layout() const override { return layout_; }
  void setLayout(VideoViewLayout layout) override { layout_ = layout; }
  bool canChangeToPreviousLayout() const override { return canPrevious; }
  bool canChangeToNextLayout() const override { return canNext; }
  void changeToPreviousLayout() override { ++previous; }
  void changeToNextLayout() override { ++next; }
  void turnToNextBoundPage() override { ++turns; }

  // Starting at layout 3 makes the first layoutChanged check action 3 and set the popup to "4 x
  // 4". With canPrevious false and canNext true, the previous segment starts disabled and the next
  // segment enabled.
  VideoViewLayout layout_ = 3;
  bool canPrevious = false;
  bool canNext = true;
  int previous = 0;
  int next = 0;
  int turns = 0;
};

using StoredPreferences = test::StoredWallPreferences;

class LayoutMenuControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each action's title is its name from the thirteenth character on, with every 'x' widened to
    // " x ". So a remainder of "4x4" becomes "4 x 4", the form the popup text is compared against.
    for (const char* name : LayoutMenuController::LayoutActionNames) {
      QAction* action =
          group_.addAction(QString::fromLatin1(name).mid(12).replace(QLatin1Char('x'), QStringLiteral(" x ")));
      action->setObjectName(QLatin1String(name));
      action->setCheckable(true);
    }
    // Being checkable lets a click flip the checked state, which is what starts and stops the
    // tour.
    sequence_.setCheckable(true);
    // The controller is built last, from members declared before it. Because controller_ is
    // declared last, it is also destroyed first, while the wall, timers and preferences it points
    // at still exist.
    controller_ = std::make_unique<LayoutMenuController>(
        LayoutMenuController::Outlets{&group_, &popup_, &previous_, &next_, &sequence_}, wall_, timers_, &preferences_);
  }

  QActionGroup group_{nullptr};
  QToolButton popup_, previous_, next_, sequence_;
  RecordingWall wall_;
  test::FakeTimerFactory timers_;
  StoredPreferences preferences_;
  std::unique_ptr<LayoutMenuController> controller_;
};

// Trace at interval 12: after 11.5 s there are no turns, and at 12 s there is one. The change to
// 20 restarts the count, so 19.5 s later there is still one turn and at 20 s there are two. Once
// switched off, no timer runs, a new interval starts none, and 120 s pass with no turn.
TEST_F(LayoutMenuControllerTest, TheToggleToursTheWallAtTheStoredIntervalUntilItIsOff) {
  preferences_.values[PreferenceSequenceIntervalKey] = 12;
  sequence_.click();
  timers_.advance(11.5);
  EXPECT_EQ(wall_.turns, 0);
  timers_.advance(0.5);
  EXPECT_EQ(wall_.turns, 1);
  controller_->sequenceIntervalChanged(20);
  timers_.advance(19.5);
  EXPECT_EQ(wall_.turns, 1) << "the new interval counts from its change";
  timers_.advance(0.5);
  EXPECT_EQ(wall_.turns, 2);
  sequence_.click();
  EXPECT_EQ(timers_.runningCount(), 0);
  controller_->sequenceIntervalChanged(30);
  EXPECT_EQ(timers_.runningCount(), 0) << "an interval while off starts nothing";
  timers_.advance(120);
  EXPECT_EQ(wall_.turns, 2);
}

TEST_F(LayoutMenuControllerTest, TheSegmentsTurnTheWallAndFollowWhatItAllows) {
  // The controller reads the wall only when told, so layoutChanged comes before any check of the
  // check marks, popup text or segment states.
  controller_->layoutChanged();
  EXPECT_TRUE(controller_->layoutAction(3)->isChecked());
  EXPECT_EQ(popup_.text(), QStringLiteral("4 x 4"));
  EXPECT_FALSE(previous_.isEnabled());
  EXPECT_TRUE(next_.isEnabled());
  next_.click();
  EXPECT_EQ(wall_.next, 1);
  // The wall's flags and layout change first, then layoutChanged is called again, so the
  // controller re-reads them.
  wall_.canPrevious = true;
  wall_.layout_ = 5;
  controller_->layoutChanged();
  EXPECT_TRUE(controller_->layoutAction(5)->isChecked());
  EXPECT_EQ(popup_.text(), QStringLiteral("6 x 6"));
  ASSERT_TRUE(previous_.isEnabled());
  previous_.click();
  EXPECT_EQ(wall_.previous, 1);
}

}  // namespace
}  // namespace zelvo
