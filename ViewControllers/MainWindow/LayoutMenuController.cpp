/*
 * Keeps the layout menu, the popup button and the previous and next segments in step with the
 * wall, and runs a sequencer that turns the wall's bound pages on a timer. The constructor maps
 * each action in the layout group to its layout index by object name, so later lookups index
 * actions_ directly. Menu tags go to setLayout and segments to previous or next; layoutChanged
 * reads the wall's layout back to check the matching action and relabel the popup. The sequence
 * toggle starts or stops the sequencer with the interval from preferences.
 */
#include "ViewControllers/MainWindow/LayoutMenuController.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>

#include "Foundation/Assert.h"
#include "Resources/Resources.h"

namespace zelvo {

LayoutMenuController::LayoutMenuController(Outlets outlets, WallPagesPort& wall, TimerFactory& timers,
                                           const WallPreferencesPort* preferences, QObject* parent)
    : QObject(parent),
      outlets_(outlets),
      wall_(wall),
      preferences_(preferences),
      sequencer_([this] { wall_.turnToNextBoundPage(); }, timers) {
  ZELVO_PRECONDITION(outlets_.layoutActions && outlets_.popupButton && outlets_.previousSegment &&
                     outlets_.nextSegment && outlets_.sequenceButton);
  // Actions are matched by object name, not by their order in the group; an unnamed action is
  // ignored.
  for (QAction* action : outlets_.layoutActions->actions())
    for (size_t layout = 0; layout < LayoutActionNames.size(); ++layout)
      if (action->objectName() == QLatin1String(LayoutActionNames[layout])) actions_[layout] = action;
  // Every layout must have found an action, since layoutAction returns a slot without checking it.
  for (QAction* action : actions_) ZELVO_ASSERT(action, "the layout group has an item of each layout");
  // Segment 0 is previous and segment 1 is next, the numbers changeLayout dispatches on.
  connect(outlets_.previousSegment, &QAbstractButton::clicked, this, [this] { changeLayout(0); });
  connect(outlets_.nextSegment, &QAbstractButton::clicked, this, [this] { changeLayout(1); });
  connect(outlets_.sequenceButton, &QAbstractButton::clicked, this, &LayoutMenuController::sequenceAction);
}

LayoutMenuController::~LayoutMenuController() = default;

QAction* LayoutMenuController::layoutAction(int layout) const {
  ZELVO_PRECONDITION(layout >= 0 && layout <= VideoViewLayoutMax);
  return actions_[static_cast<size_t>(layout)];
}

// An out-of-range layout asserts, and where the assertion returns it falls back to layout 0.
int LayoutMenuController::layoutMenuItemTag(int64_t layout) {
  if (layout >= 0 && layout <= VideoViewLayoutMax) return static_cast<int>(layout);
  ZELVO_ASSERT(!"Invalid Layout");
  return 0;
}

void LayoutMenuController::handleLayoutMenu(int tag) {
  // Out-of-range tags are ignored without an assertion.
  if (tag < 0 || tag > VideoViewLayoutMax) return;
  wall_.setLayout(tag);
}

void LayoutMenuController::changeLayout(int segment) {
  if (segment == 0)
    wall_.changeToPreviousLayout();
  else if (segment == 1)
    wall_.changeToNextLayout();
}

void LayoutMenuController::layoutChanged() {
  // The layout is read back from the wall, so changes made anywhere, not only through this menu,
  // update the check mark and the label.
  QAction* action = layoutAction(layoutMenuItemTag(wall_.layout()));
  action->setChecked(true);
  outlets_.popupButton->setText(action->text());
  updateLayoutControlState();
}

void LayoutMenuController::updateLayoutControlState() {
  outlets_.previousSegment->setEnabled(wall_.canChangeToPreviousLayout());
  outlets_.nextSegment->setEnabled(wall_.canChangeToNextLayout());
}

void LayoutMenuController::sequenceAction() {
  QAbstractButton* toggle = outlets_.sequenceButton;
  if (toggle->isChecked()) {
    // Without preferences the interval is 0, which the sequencer holds to its shortest.
    sequencer_.start(preferences_ ? preferences_->sequenceInterval() : 0);
    toggle->setIcon(iconResource(QStringLiteral("toolbar_sequence_clicked")));
  } else {
    toggle->setIcon(iconResource(QStringLiteral("toolbar_sequence_normal")));
    sequencer_.stop();
  }
}

// Hands the new interval to the sequencer without starting or stopping it.
void LayoutMenuController::sequenceIntervalChanged(int seconds) { sequencer_.intervalChanged(seconds); }

}  // namespace zelvo
