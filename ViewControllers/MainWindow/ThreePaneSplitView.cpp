/*
 * Lays nothing out itself. Size changes, outside moves of a pane and adjustSubviews each run one
 * delegate layout pass, guarded by layingOut_ so that the pane moves the pass makes do not start
 * another. setPosition moves one boundary directly, without the delegate. dragDivider first clamps
 * a handle's drag through the delegate. placeHandles keeps each handle centred on its boundary and
 * hidden beside a hidden pane.
 */
#include "ViewControllers/MainWindow/ThreePaneSplitView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include "Foundation/Assert.h"

namespace zelvo {

class ThreePaneSplitView::Handle : public QWidget {
 public:
  Handle(ThreePaneSplitView* view, int divider) : QWidget(view), view_(view), divider_(divider) {
    setCursor(Qt::SplitHCursor);
    // Every pixel painted, the same on every road: where the wall beside it is a window of
    // its own, the handle is one too, and a pixel it left unpainted would show what its
    // window last held (another pane's old text) or nothing at all, never the pane under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.fillRect(QRect(width() / 2, 0, 1, height()), palette().color(QPalette::Mid));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // The press keeps the pointer's offset from the handle's centre, so the boundary does not jump
    // to the pointer. Pressed at local x 4 of a handle 5 wide, the offset is 1.5, and the pointer
    // later at view x 300 proposes 298.5.
    grab_ = event->position().x() - width() / 2.0;
    dragging_ = true;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_) return;
    const double proposed = mapTo(view_, event->position().toPoint()).x() - grab_;
    view_->dragDivider(divider_, proposed);
  }
  void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

 private:
  ThreePaneSplitView* view_;
  int divider_;
  double grab_ = 0;
  bool dragging_ = false;
};

ThreePaneSplitView::ThreePaneSplitView(QWidget* parent) : QWidget(parent) {
  for (int i = 0; i < DividerCount; ++i) handles_[i] = new Handle(this, i);
}

ThreePaneSplitView::~ThreePaneSplitView() = default;

void ThreePaneSplitView::setPanes(QWidget* left, QWidget* middle, QWidget* right) {
  ZELVO_PRECONDITION(left && middle && right);
  QWidget* panes[] = {left, middle, right};
  for (int i = 0; i < PaneCount; ++i) {
    // A pane that is being replaced stops being watched.
    if (panes_[i]) panes_[i]->removeEventFilter(this);
    const QRect frame = panes[i]->geometry();
    // Reparenting hides a widget, so the frame and the hidden state read beforehand are put back.
    if (panes[i]->parentWidget() != this) {
      const bool hidden = panes[i]->isHidden();
      panes[i]->setParent(this);
      panes[i]->setGeometry(frame);
      panes[i]->setVisible(!hidden);
    }
    panes_[i] = panes[i];
    panes[i]->installEventFilter(this);
  }
  // The handles are raised over the panes, which were just added as later children.
  for (Handle* handle : handles_) handle->raise();
  placeHandles();
}

double ThreePaneSplitView::positionOfDivider(int divider) const {
  ZELVO_PRECONDITION(divider >= 0 && divider < DividerCount);
  QWidget* left = panes_[divider];
  // The boundary is the left pane's x + width, one past QRect::right(). It is 0 before any panes
  // are set.
  return left ? left->geometry().x() + left->geometry().width() : 0;
}

void ThreePaneSplitView::setPosition(double position, int divider) {
  ZELVO_PRECONDITION(divider >= 0 && divider < DividerCount);
  QWidget* left = panes_[divider];
  QWidget* right = panes_[divider + 1];
  if (!left || !right) return;
  const int at = qRound(position);
  const bool wasLayingOut = layingOut_;
  // This is set so that the Resize and Move events from these geometry changes do not start a pass
  // through the event filter. The earlier value is restored because this also runs inside a pass.
  layingOut_ = true;
  if (!left->isHidden()) {
    const QRect frame = left->geometry();
    left->setGeometry(frame.x(), frame.y(), std::max(0, at - frame.x()), frame.height());
  }
  if (!right->isHidden()) {
    const QRect frame = right->geometry();
    const int rightEdge = frame.x() + frame.width();
    // The right pane keeps its right edge: a pane at x 700 and 300 wide, moved to 750, becomes 250
    // wide at x 750.
    right->setGeometry(at, frame.y(), std::max(0, rightEdge - at), frame.height());
  }
  layingOut_ = wasLayingOut;
  placeHandles();
}

void ThreePaneSplitView::dragDivider(int divider, double proposed) {
  ZELVO_PRECONDITION(divider >= 0 && divider < DividerCount);
  double position = proposed;
  if (delegate_) {
    const double minimum = delegate_->constrainMinCoordinate(*this, proposed, divider);
    const double maximum = delegate_->constrainMaxCoordinate(*this, proposed, divider);
    // The maximum is applied last, so it wins if the bounds cross. For example, the panes'
    // delegate holds divider 1 in a window 1200 wide to 634 through 987.
    position = std::max(position, minimum);
    position = std::min(position, maximum);
  }
  if (delegate_) delegate_->splitViewWillResizeSubviews(*this);
  setPosition(position, divider);
  if (delegate_) delegate_->splitViewDidResizeSubviews(*this);
}

void ThreePaneSplitView::adjustSubviews() {
  // Re-entry during a pass, or having no delegate, does nothing. The view's current size is passed
  // as the old size.
  if (layingOut_ || !delegate_) return;
  layingOut_ = true;
  delegate_->splitViewWillResizeSubviews(*this);
  delegate_->resizeSubviewsWithOldSize(*this, size());
  delegate_->splitViewDidResizeSubviews(*this);
  layingOut_ = false;
  placeHandles();
}

void ThreePaneSplitView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Even when no pass runs, the handles follow the new height.
  if (layingOut_ || !delegate_) {
    placeHandles();
    return;
  }
  layingOut_ = true;
  delegate_->splitViewWillResizeSubviews(*this);
  delegate_->resizeSubviewsWithOldSize(*this, event->oldSize());
  delegate_->splitViewDidResizeSubviews(*this);
  layingOut_ = false;
  placeHandles();
}

bool ThreePaneSplitView::eventFilter(QObject* watched, QEvent* event) {
  // A pane moved or resized from outside (an animation): lay the panes out again.
  if (!layingOut_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    for (const auto& pane : panes_)
      if (pane == watched) {
        adjustSubviews();
        break;
      }
  }
  return QWidget::eventFilter(watched, event);
}

void ThreePaneSplitView::placeHandles() {
  for (int i = 0; i < DividerCount; ++i) {
    Handle* handle = handles_[i];
    QWidget* left = panes_[i];
    QWidget* right = panes_[i + 1];
    // A divider beside a hidden pane is not dragged: the pane comes back through its toggle.
    const bool usable = left && right && !left->isHidden() && !right->isHidden();
    handle->setVisible(usable);
    if (!usable) continue;
    const int at = qRound(positionOfDivider(i));
    // Each handle is centred on its boundary: at 250, the handle 5 wide spans x 248 to 252 over
    // the view's full height.
    handle->setGeometry(at - HandleWidth / 2, 0, HandleWidth, height());
    handle->raise();
  }
}

}  // namespace zelvo
