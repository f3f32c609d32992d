#pragma once
// What the video wall tells whoever listens: the selection, the page, a delete request
// and the two drops. The view owns one of these and emits on it on the main thread,
// never while its context lock is held, and the drop signals only after the drop event
// has returned. Controller tests emit on a fake view's.

#include <QByteArray>
#include <QObject>
#include <cstdint>

namespace zelvo {

class VideoViewSignals : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 signals:
  void selectedPlaneChanged();
  // The layout changed, or the selection moved to another page.
  void layoutChanged();
  // Backspace on the wall.
  void deleteRequested();
  // A connection target dropped on `plane`: the archive, unchanged.
  void connectionTargetDropped(int64_t plane, const QByteArray& data);
  // A plane dragged from `source` onto `target`.
  void planeDragged(int64_t source, int64_t target);
};

}  // namespace zelvo
