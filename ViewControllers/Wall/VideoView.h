#pragma once
// The video wall on screen: one widget that hosts the rendering kit's Screen with 64
// planes, shows one page of them in one of eight square layouts, keeps the selected
// plane, answers keys, clicks and drags, and paints each plane from what its controller
// hands it.
//
// The wall draws on a render thread of its own (WallRenderer), only when something shown
// has changed and never while the view is not exposed (hidden, or its window minimised);
// the view tells it of every change of the wall's state and whether it is shown. The GUI
// thread makes no OpenGL call. (A GL widget would make the whole window composed through
// OpenGL on the GUI thread, and a software driver, llvmpipe, runs every context's
// drawing through one queue: the GUI thread then waited behind the wall's drawing, and
// so did every frame that passed through it.) Pictures go to the render thread's
// newest-picture slots from any thread and without a wait.
//
// On an X server with a GPU the view is a window of its own (a native child window that
// Qt does not paint), and the render thread draws into it and swaps: the frame goes from
// the render thread to the server with no read-back and no hop through the GUI thread.
// With software GL the frames are read back and painted (below), which keeps up better
// there, unless ZELVO_WALL_ROUTE=native asks for the window. Siblings
// drawn over the view (a split view's divider) become windows of their own too, so that
// the server shows them above it and gives them their pointer. Elsewhere (the offscreen
// platform), or with ZELVO_WALL_ROUTE=readback, the widget is a raster widget whose
// paintEvent paints the render thread's newest read-back frame.
//
// The Screen is shared by the two threads under the render thread's context lock: the
// GUI thread queues its state changes, which the render thread applies at its next turn,
// and takes the lock only to read the Screen. The GUI thread waits for the render
// thread only for an image it asks of it (a snapshot, a drag image, a grab of the
// window's road): one turn, at most five seconds. Signals are emitted with the lock
// released. Before the GL set-up, at the view's first paint (or
// when the Screen failed to set up, which leaves the view painted black), calls change
// only the view's own state.

#include <QImage>
#include <QStringList>
#include <QSurfaceFormat>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ViewControllers/Wall/VideoViewControllerQueries.h"
#include "ViewControllers/Wall/VideoViewDropRules.h"
#include "ViewControllers/Wall/VideoViewGLLock.h"
#include "ViewControllers/Wall/VideoViewLayout.h"
#include "ViewControllers/Wall/VideoViewPictureSlots.h"
#include "ViewControllers/Wall/VideoViewPort.h"
#include "ViewControllers/Wall/VideoViewScreen.h"
#include "ViewControllers/Wall/WallPreferencesPort.h"
#include "ViewControllers/Wall/WallRenderer.h"
#include "openglkit/Gradient.h"

namespace zelvo {

class VideoView : public QWidget, public VideoViewPort {
  Q_OBJECT
 public:
  // The render thread's context: compatibility profile (the kit's shaders need it).
  static QSurfaceFormat defaultPixelFormat();
  // Whether a view made now has a window of its own to draw into: on an X server, unless
  // ZELVO_WALL_ROUTE says readback; never where there is no native window. (Whether the
  // render thread draws into it is decided at the set-up: not with software GL, unless
  // ZELVO_WALL_ROUTE says native.)
  static bool drawsIntoOwnWindowByDefault();

  // The wall of a form: made with its parent alone, its Screen from the kit's unless
  // another factory is given before the view is first painted.
  explicit VideoView(QWidget* parent = nullptr);
  ~VideoView() override;

  // What makes the Screen at the first paint; given before then (the Screen is made once).
  void setScreenFactory(VideoViewScreenFactory factory);

  // Not owned; both may be null (then no plane counts as bound, nothing can be
  // snapshotted, and the aspect preference is off).
  void setControllerQueries(const VideoViewControllerQueries* queries) { queries_ = queries; }
  void setPreferences(const WallPreferencesPort* preferences) { preferences_ = preferences; }

  // VideoViewPort
  VideoViewSignals& viewSignals() override { return viewSignals_; }
  void registerForDraggedTypes(const QStringList& types) override;
  int64_t selectedPlane() const override { return pages_.selectedPlane(); }
  void setSelectedPlane(int64_t plane) override;
  int64_t firstPlaneInCurrentLayout() const override { return pages_.firstPlaneInCurrentLayout(); }
  int64_t lastPlaneInCurrentLayout() const override { return pages_.lastPlaneInCurrentLayout(); }
  void updatePlane(int64_t plane, const CameraInfo& info) override { updatePlane(plane, info, 0, true); }
  void updatePlane(int64_t plane, const CameraInfo& info, int typeUpdated) override {
    updatePlane(plane, info, typeUpdated, false);
  }
  void clearPlanes(const std::vector<int64_t>& planes, bool withGradient, bool includingTitle) override;
  void clearPlane(int64_t plane, bool withGradient, bool includingTitle) override {
    clearPlanes({plane}, withGradient, includingTitle);
  }
  void setVideoFrame(const DecodedVideoFrame& frame, int64_t plane, float verticalScale) override;
  void setPicturesShownHandler(PicturesShownHandler handler) override { picturesShown_ = std::move(handler); }
  void setCameraConfiguration(const CameraConfiguration& configuration, int64_t plane) override;
  CameraConfiguration getCameraConfigurationFromPlane(int64_t plane) override;
  void resetCameraConfiguration(int64_t plane) override { setCameraConfiguration(CameraConfiguration{}, plane); }
  void setKeepAspectRatio(bool keep) override;

  // Painting.
  void updatePlane(int64_t plane, const CameraInfo& info, int typeUpdated, bool force);
  void setVideoFrame(const DecodedVideoFrame& frame, int64_t plane) { setVideoFrame(frame, plane, 1.0f); }
  void clearAllPlanes();
  void setCameraConfigurationToSelectedPlane(const CameraConfiguration& configuration) {
    setCameraConfiguration(configuration, selectedPlane());
  }
  CameraConfiguration getCameraConfigurationFromSelectedPlane() {
    return getCameraConfigurationFromPlane(selectedPlane());
  }
  static QString defaultTitleOfPlane(int64_t plane);

  // Layout and pages.
  VideoViewLayout layout() const { return pages_.layout(); }
  void setLayout(VideoViewLayout layout);
  int planeCountPerOnRowOfCurrentLayout() const { return pages_.planeCountPerOnRowOfCurrentLayout(); }
  int64_t planeCountInCurrentLayout() const { return pages_.planeCountInCurrentLayout(); }
  int64_t layoutOrder() const { return pages_.layoutOrder(); }
  std::vector<int64_t> visiblePlanes() const { return pages_.visiblePlanes(); }
  void toggleFullLayout();
  bool canChangeToPreviousLayout() const { return pages_.canChangeToPreviousLayout(); }
  void changeToPreviousLayout();
  bool canChangeToNextLayout() const { return pages_.canChangeToNextLayout(); }
  void changeToNextLayout() { changeToNextLayoutWithRotation(false, false); }
  void changeToNextLayoutWithRotation(bool rotation, bool ignoreUnboundPlanes);
  const VideoViewPages& pages() const { return pages_; }
  // In the widget's own (logical) coordinates; -1 and an empty rectangle over no plane.
  int64_t planeAtPoint(QPointF point) const { return pages_.planeAtPoint(point, QSizeF(size())); }
  QRectF planeBoundsAtPoint(QPointF point) const { return pages_.planeBoundsAtPoint(point, QSizeF(size())); }

  // Key actions.
  void moveLeft();
  void moveRight();
  void moveUp();
  void moveDown();
  void performDelete();

  // Snapshots and copy.
  bool canPlaneSnapshotTaken(int64_t plane) const;
  // Whether the Edit menu's Copy is enabled.
  bool canCopy() const { return canPlaneSnapshotTaken(selectedPlane()); }
  void copy();
  // Where snapshots go (a private folder by default).
  void setSnapshotFolder(QString folder) { snapshotFolder_ = std::move(folder); }
  QString snapshotFolder() const;
  // The clock of snapshot names (local time).
  void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
  const std::optional<QString>& snapshotName() const { return snapshotName_; }
  bool holdsSnapshot() const { return !planeSnapshot_.isNull(); }

  // The five gradients.
  static Gradient inactiveGradient();
  static Gradient videoLossGradient();
  static Gradient disconnectedGradient();
  static Gradient focusedRingGradient();
  static Gradient unfocusedRingGradient();

  // A plane's image, rendered on the render thread (the GUI thread waits for that one
  // turn): asShown, its tile as last drawn; otherwise the plane alone at its picture's
  // size. None when the plane is not on the shown page or there is no Screen.
  // None at once when the render thread could not make its context current.
  std::optional<RgbaImage> imageOfPlane(int64_t plane, bool asShown);
  // The black tile of a plane that cannot be snapshotted, for its drag.
  std::optional<RgbaImage> dragImageOfPlane(int64_t plane);
  // A drag's two images from one turn: the plane's tile as shown, and its own image.
  struct ShownAndOwn {
    std::optional<RgbaImage> shown;
    std::optional<RgbaImage> own;
  };
  ShownAndOwn shownAndOwnImagesOfPlane(int64_t plane);

  // State for the host and tests.
  bool hasScreen() const { return renderer_.hasScreen(); }
  // Only with the context lock held (the render thread uses it too).
  VideoViewScreen* screenForTesting() { return renderer_.screen(); }
  VideoViewGLLock& contextLock() { return renderer_.lock(); }
  bool isDragging() const { return dragging_; }
  // Renders so far (on the render thread; without a Screen, the GUI's black paints).
  int renderCount() const { return renderer_.renders() + blackPaints_; }
  // Draws the wall again at the render thread's next turn though nothing changed (for
  // tests and measures that want a frame drawn after a given moment).
  void requestRender();
  // Whether the render thread waits for a change, with none pending: until one comes it
  // draws nothing.
  bool renderThreadWaits();
  // The newest finished frame, at the view's size in device pixels (null before the
  // first): what the next paint shows. Drawing into its own window, the wall drawn and
  // read back for this call (the GUI waits for that one turn).
  QImage newestFrame();
  // The pacing period in milliseconds (one display refresh).
  double refreshPeriodMs() const;
  QStringList registeredDraggedTypes() const { return draggedTypes_; }
  const VideoViewPictureSlots& pictureSlots() const { return renderer_.pictureSlots(); }
  // Pictures replaced in their slot before the render thread drew them.
  uint64_t skippedPictures() const { return renderer_.pictureSlots().skipped(); }
  // Whether the render thread runs (a Screen set up on a context).
  bool rendersOnItsOwnThread() const { return renderer_.running(); }
  // Whether the render thread draws straight into the view's own window (no read-back).
  bool drawsIntoOwnWindow() const { return renderer_.drawsIntoWindow(); }
  // The window's swap interval; -1 when frames are read back.
  int swapInterval() const { return renderer_.swapInterval(); }
  // Of the render thread's turns so far: the longest it held the context lock.
  double longestLockHoldMs() const { return renderer_.longestLockHoldMs(); }
  // The GUI thread's waits on the render thread: for the context lock and for images.
  const WaitTally& guiWaits() const { return renderer_.guiWaits(); }
  void resetGuiWaits() { renderer_.resetGuiWaits(); }
  // Image requests handed to the render thread so far (GUI thread).
  uint64_t imageRequestCount() const { return renderer_.imageRequestCount(); }

 signals:
  // After the drag that this view started has ended (QDrag::exec returned).
  void planeDragFinished();
  // A frame of the render thread's has been painted into the window.
  void frameShown();

 protected:
  // The render thread, for a measuring subclass: as a turn takes the planes' new
  // pictures (with the context lock held), and once its frame is finished and handed
  // to the GUI thread for showing.
  virtual void renderWillTakePictures() {}
  virtual void renderDidFinish() {}
  // On the render thread as it starts: makes its context current on its surface by
  // calling makeCurrent.
  virtual bool makeRenderContextCurrent(const std::function<bool()>& makeCurrent);
  QPaintEngine* paintEngine() const override;
  void moveEvent(QMoveEvent* event) override;

  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Runs fn on the Screen, when there is one, every queued change applied: for what the
  // GUI reads back, which waits for a render turn in progress.
  template <typename Fn>
  void withScreen(Fn&& fn) {
    VideoViewGLLocker locker(renderer_.lock());
    if (!locker.usable()) return;
    if (VideoViewScreen* screen = renderer_.screen()) fn(*screen);
  }
  // A change of what the wall shows, queued for the render thread, which draws it at its
  // next turn: the GUI does not wait for a turn in progress. fn owns what it uses.
  void changeScreen(std::function<void(VideoViewScreen&)> fn) { renderer_.change(std::move(fn)); }
  void noteVisiblePlanes();
  void apply(const VideoViewChange& change);
  // What the view emits on, checked to be outside the context lock.
  VideoViewSignals& unlockedSignals();
  void setUpScreen();
  bool isBound(int64_t plane) const;
  std::function<bool(int64_t)> boundQuery() const;
  void noteTargetSize();
  // Drawing into its own window: siblings above the view that overlap it get windows of
  // their own, above the view's.
  void raiseOverlappingSiblings();

  std::vector<std::optional<RgbaImage>> requestImages(int64_t plane, const std::vector<WallRenderer::ImageKind>& kinds);
  // Under the lock.
  void takeSnapshot(int64_t plane, const std::optional<RgbaImage>& image);
  void removePreviousTempSnapshotFile();
  void cleanupSnapshot() { planeSnapshot_ = QImage(); }
  QString snapshotTitleOfPlane(int64_t plane) const;
  void startPlaneDrag(QPointF point);
  void updateDropHighlight(const VideoViewDragContents& contents, QPointF point);
  void hideHighlight();
  void deliverDrop(const VideoViewDrop& drop);
  void flushPendingDrops();

  VideoViewSignals viewSignals_;
  VideoViewScreenFactory screenFactory_;
  PicturesShownHandler picturesShown_;
  VideoViewPages pages_;
  const VideoViewControllerQueries* queries_ = nullptr;
  const WallPreferencesPort* preferences_ = nullptr;
  QStringList draggedTypes_;

  // The set-up is tried once, at the first paint: a wall whose GL did not set up
  // stays black.
  bool setUpTried_ = false;
  // Asked for at construction: the render thread draws into the view's own window.
  bool ownWindow_ = false;
  bool dragging_ = false;
  bool ownDragRunning_ = false;
  // The planes the drop highlight shows now: a drag's moves change the Screen (and make
  // the render thread draw the overlay anew) only when these change.
  std::vector<int64_t> highlighted_;
  QPointF pressPoint_;
  std::deque<VideoViewDrop> pendingDrops_;

  QImage planeSnapshot_;
  std::optional<QString> snapshotName_;
  // Where the last snapshot's file is (or would be) written.
  QString snapshotPath_;
  // The file of the last copy, which the clipboard offers.
  QString clipboardSnapshotPath_;
  QString snapshotFolder_;
  std::function<QDateTime()> clock_;

  int blackPaints_ = 0;
  // The render thread, its context and the Screen; last, so that it goes first.
  WallRenderer renderer_;
};

}  // namespace zelvo
