#pragma once
// The wall's layout as the main window offers it: the View menu's eight layouts (one
// exclusive group, shared with the toolbar's pop-up, which shows the current one's
// title), the toolbar's previous and next page segments, and the sequence toggle, whose
// WallSequencer turns the wall's pages while it is on. It follows the wall's layout when
// told (layoutChanged) and turns it through WallPagesPort. Main thread only.
//
// It wires its toolbar buttons itself; the menu's items reach handleLayoutMenu through the
// window, which checks first that they may run.

#include <QObject>
#include <array>
#include <cstdint>

#include "Foundation/TimerFactory.h"
#include "ViewControllers/Wall/VideoViewLayout.h"
#include "ViewControllers/Wall/WallPreferencesPort.h"
#include "ViewControllers/Wall/WallSequencer.h"

class QAbstractButton;
class QAction;
class QActionGroup;

namespace zelvo {

// The wall's pages as the layout controls turn them.
class WallPagesPort {
 public:
  virtual ~WallPagesPort() = default;
  virtual VideoViewLayout layout() const = 0;
  virtual void setLayout(VideoViewLayout layout) = 0;
  virtual bool canChangeToPreviousLayout() const = 0;
  virtual bool canChangeToNextLayout() const = 0;
  virtual void changeToPreviousLayout() = 0;
  virtual void changeToNextLayout() = 0;
  // The sequence's turn: the next page that shows a bound plane, the first after the last.
  virtual void turnToNextBoundPage() = 0;
};

class LayoutMenuController : public QObject {
  Q_OBJECT
 public:
  // The layout menu's items by the layout each chooses, 1 x 1 to 8 x 8.
  static constexpr std::array<const char*, 8> LayoutActionNames = {
      "actionLayout1x1", "actionLayout2x2", "actionLayout3x3", "actionLayout4x4",
      "actionLayout5x5", "actionLayout6x6", "actionLayout7x7", "actionLayout8x8"};

  struct Outlets {
    QActionGroup* layoutActions = nullptr;  // holds an item of each name above
    QAbstractButton* popupButton = nullptr;
    QAbstractButton* previousSegment = nullptr;
    QAbstractButton* nextSegment = nullptr;
    QAbstractButton* sequenceButton = nullptr;
  };

  // Every outlet is there; they, the wall, the timers and the preferences (null: none
  // stored) outlive this.
  LayoutMenuController(Outlets outlets, WallPagesPort& wall, TimerFactory& timers,
                       const WallPreferencesPort* preferences, QObject* parent = nullptr);
  ~LayoutMenuController() override;

  // The menu item of a layout (0 to 7).
  QAction* layoutAction(int layout) const;
  // The item's layout for the wall's; any layout outside 0 to 7 is a programming error.
  static int layoutMenuItemTag(int64_t layout);

  // A layout item's action: an unknown tag does nothing.
  void handleLayoutMenu(int tag);
  // A segment's action: 0 the previous page, 1 the next.
  void changeLayout(int segment);
  // The wall's layout or page changed: the menu's check, the pop-up's title, the segments.
  void layoutChanged();
  void updateLayoutControlState();

  // The sequence toggle's action: on, the tour runs at the stored interval.
  void sequenceAction();
  // The stored interval changed: a running tour takes it.
  void sequenceIntervalChanged(int seconds);
  const WallSequencer& sequencer() const { return sequencer_; }

 private:
  Outlets outlets_;
  WallPagesPort& wall_;
  const WallPreferencesPort* preferences_;
  std::array<QAction*, 8> actions_{};
  WallSequencer sequencer_;
};

}  // namespace zelvo
