#pragma once
// What the video wall tells whoever listens: the selection, the page, a delete request
// and the two drops. The view owns one of these and emits on it on the main thread,
// never while its context lock is held, and the drop signals only after the drop event
// has returned. Controller tests emit on a fake view's. It sits below the wall's wing:
// the site panel's ports and the toolbar's strip carry these too.

#include <QByteArray>
#include <QObject>
#include <cstdint>

namespace zelvo {

// What happened to the selected plane's client, as the wall tells the site panel, the
// toolbar strip and the main window. Logs and tests print it as its number.
enum class VideoViewControllerNetworkClientState : int {
  Bound = 0,
  Unbound = 1,
  WillConnect = 2,
  LoginSucceed = 3,
  Disconnected = 4,
  CameraInfoUpdated = 5,
  AlarmStatusUpdated = 6,
  EventReceived = 7,
  SystemEventReceived = 8,
  VideoFrameShown = 9,
  PTZPresetLabelsReceived = 10,
};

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
