/*
 * Does the wall's page arithmetic: a layout index gives the divisions per side, the shown page is
 * the selected plane divided by the planes per page, and hit tests and cell rectangles come from
 * dividing the view size by the divisions. The only state is the layout, the layout to return to,
 * and the selection. The page is never stored but always derived from the selection, so a layout
 * change keeps the selected plane and shows whichever page now holds it. Each mutator returns a
 * VideoViewChange saying what the view must redo, or an empty one when nothing changed.
 */
#include "ViewControllers/Wall/VideoViewLayout.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Assert.h"

namespace zelvo {

int divisionsOfLayout(VideoViewLayout layout) {
  ZELVO_ASSERT(0 <= layout && layout <= VideoViewLayoutMax, "Invalid VideoViewLayout");
  // Layout 0 is one plane filling the view; layout 7 gives 8 divisions, so 8 x 8 = 64 planes on
  // one page.
  return layout + 1;
}

int64_t VideoViewPages::planeCountInCurrentLayout() const {
  const int64_t divisions = divisionsOfLayout(layout_);
  return divisions * divisions;
}

int64_t VideoViewPages::lastPlaneInCurrentLayout() const {
  // The last page may be short: with layout 6 (49 per page) and plane 50 selected, the page starts
  // at 49, and 49 + 48 = 97 is clamped to the last plane.
  return std::min(firstPlaneInCurrentLayout() + planeCountInCurrentLayout() - 1, WallPlaneCount - 1);
}

std::vector<int64_t> VideoViewPages::visiblePlanes() const {
  std::vector<int64_t> planes;
  for (int64_t plane = firstPlaneInCurrentLayout(); plane <= lastPlaneInCurrentLayout(); ++plane)
    planes.push_back(plane);
  return planes;
}

VideoViewPages::Pair VideoViewPages::pairOfPlane(int64_t plane) const {
  const int64_t divisions = planeCountPerOnRowOfCurrentLayout();
  // Row-major inside the page: with 3 divisions, plane 14 has 14 % 9 = 5 in its page, so row 1 and
  // column 2.
  const int64_t inPage = plane % planeCountInCurrentLayout();
  return {inPage / divisions, inPage % divisions};
}

int64_t VideoViewPages::planeOfPair(Pair pair, int64_t depth) const {
  const int64_t divisions = planeCountPerOnRowOfCurrentLayout();
  if (pair.row < 0 || pair.row >= divisions || pair.column < 0 || pair.column >= divisions) return -1;
  // The inverse of pairOfPlane, with depth as the page index. Rejecting an off-page row above
  // keeps moveUp and moveDown from spilling into the neighbouring page.
  const int64_t plane = divisions * pair.row + planeCountInCurrentLayout() * depth + pair.column;
  if (plane < 0 || plane >= WallPlaneCount) return -1;
  return plane;
}

int64_t VideoViewPages::planeAtPoint(QPointF point, QSizeF viewSize) const {
  const double width = viewSize.width();
  const double height = viewSize.height();
  // The negated test also rejects NaN sizes, since every comparison with NaN is false.
  if (!(width > 0 && height > 0)) return -1;
  if (!(point.x() >= 0 && point.x() <= width && point.y() >= 0 && point.y() <= height)) return -1;
  const int64_t divisions = planeCountPerOnRowOfCurrentLayout();
  // A point on the right or bottom edge would make a column or row past the last one.
  const int64_t column = std::min(static_cast<int64_t>(std::floor(point.x() * divisions / width)), divisions - 1);
  const int64_t row = std::min(static_cast<int64_t>(std::floor(point.y() * divisions / height)), divisions - 1);
  const int64_t plane = firstPlaneInCurrentLayout() + row * divisions + column;
  // On a short last page the lower-right cells hold no plane, so a point there yields -1.
  return plane < WallPlaneCount ? plane : -1;
}

QRectF VideoViewPages::boundsOfPlane(int64_t plane, QSizeF viewSize) const {
  // This also catches the -1 from planeAtPoint, giving an empty rectangle.
  if (plane < firstPlaneInCurrentLayout() || plane > lastPlaneInCurrentLayout()) return {};
  const double divisions = planeCountPerOnRowOfCurrentLayout();
  const Pair pair = pairOfPlane(plane);
  const double cellWidth = viewSize.width() / divisions;
  const double cellHeight = viewSize.height() / divisions;
  return {pair.column * cellWidth, pair.row * cellHeight, cellWidth, cellHeight};
}

QRectF VideoViewPages::planeBoundsAtPoint(QPointF point, QSizeF viewSize) const {
  return boundsOfPlane(planeAtPoint(point, viewSize), viewSize);
}

VideoViewChange VideoViewPages::setSelectedPlane(int64_t plane) {
  ZELVO_PRECONDITION(0 <= plane && plane < WallPlaneCount);
  if (plane == selected_) return {};
  // This must be decided before selected_ changes, because the current page is derived from it.
  const bool pageChanged = plane < firstPlaneInCurrentLayout() || plane > lastPlaneInCurrentLayout();
  selected_ = plane;
  return {true, true, pageChanged};
}

VideoViewChange VideoViewPages::setLayout(VideoViewLayout layout) {
  // Called only for its assertion on the layout's range.
  divisionsOfLayout(layout);
  if (layout == layout_) return {};
  layout_ = layout;
  // The selection stays, but the screen is laid out again and listeners are told that the page may
  // differ.
  return {true, false, true};
}

VideoViewChange VideoViewPages::toggleFullLayout() {
  // Toggles between full view (layout 0) and the remembered layout; from layout 0 with nothing
  // remembered, setLayout(0) changes nothing.
  if (layout_ == 0) return setLayout(previousLayout_);
  previousLayout_ = layout_;
  return setLayout(0);
}

VideoViewChange VideoViewPages::changeToPreviousLayout() {
  if (!canChangeToPreviousLayout()) return {};
  // Selects the first plane of the page before the shown one.
  return setSelectedPlane(firstPlaneInCurrentLayout() - planeCountInCurrentLayout());
}

VideoViewChange VideoViewPages::changeToNextLayout(bool rotation, bool ignoreUnboundPlanes,
                                                   const std::function<bool(int64_t)>& isBound) {
  const int64_t perPage = planeCountInCurrentLayout();
  if (perPage >= WallPlaneCount) return {};
  // Ceiling division: 9 per page over 64 planes gives 8 pages, so the loop below tries at most the
  // 7 other pages.
  const int64_t pages = (WallPlaneCount + perPage - 1) / perPage;
  int64_t start = firstPlaneInCurrentLayout();
  for (int64_t tried = 0; tried < pages - 1; ++tried) {
    start += perPage;
    if (start >= WallPlaneCount) {
      if (!rotation) return {};
      // With rotation, wraps around to the first page; without it, stops at the end.
      start = 0;
    }
    if (!ignoreUnboundPlanes) return setSelectedPlane(start);
    const int64_t last = std::min(start + perPage - 1, WallPlaneCount - 1);
    // A page is skipped unless some plane on it is bound; a null isBound counts every plane as
    // unbound.
    for (int64_t plane = start; plane <= last; ++plane)
      if (isBound && isBound(plane)) return setSelectedPlane(start);
  }
  return {};
}

VideoViewChange VideoViewPages::moveLeft() {
  // Left and right step through the planes in order and may cross to another page, which
  // setSelectedPlane reports as a page change.
  if (selected_ - 1 < 0) return {};
  return setSelectedPlane(selected_ - 1);
}

VideoViewChange VideoViewPages::moveRight() {
  if (selected_ + 1 >= WallPlaneCount) return {};
  return setSelectedPlane(selected_ + 1);
}

VideoViewChange VideoViewPages::moveUp() {
  Pair pair = pairOfPlane(selected_);
  pair.row -= 1;
  // Up and down stay within the selected plane's page; they do nothing at the page's top or bottom
  // row, or where the target plane is past the last one.
  const int64_t plane = planeOfPair(pair, depthOfPlane(selected_));
  return plane < 0 ? VideoViewChange{} : setSelectedPlane(plane);
}

VideoViewChange VideoViewPages::moveDown() {
  Pair pair = pairOfPlane(selected_);
  pair.row += 1;
  const int64_t plane = planeOfPair(pair, depthOfPlane(selected_));
  return plane < 0 ? VideoViewChange{} : setSelectedPlane(plane);
}

}  // namespace zelvo
