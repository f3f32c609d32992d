#pragma once
// The wall's render thread: its OpenGL context, the Screen made and used with that
// context, the pacing of its turns, and the images the GUI asks of it. VideoView owns one
// and keeps the input and drag and drop.
//
// Two roads for a frame. Where the view has a window of its own on an X server, the
// thread's context is current on that window for the thread's life and each frame is
// drawn into its back buffer and swapped in (WallWindowSurface): nothing is read back
// and the GUI thread paints nothing. Otherwise (no native window: the offscreen
// platform; a context on the window that draws in software, unless asked to all the
// same; or a window the context cannot draw into) the context draws into an off-screen
// target, each frame is read back into one of three images, and the view paints the
// newest.
//
// Turns keep to the display's refresh (Xvfb does not pace swaps; see nextTurn), and
// draw only when something shown has changed: a new picture of a plane of the shown
// page, or the wall's state (the owner tells it: stateChanged). Nothing is drawn while
// the view is not exposed. Pictures reach it through one newest-picture slot per plane,
// from any thread without a wait; each turn uploads what is new, then draws, then reads
// the frame back into the image that is neither the newest finished one nor the one
// being painted.
//
// The Screen is shared with the GUI thread under the context lock: the render thread
// holds it for a turn's queued changes, uploads and drawing commands (not while the GPU
// finishes); the GUI thread queues its changes (change) and takes the lock only to read
// the Screen. The GUI thread makes no OpenGL call: it paints the newest finished image.
// Snapshots, drag images and, on the window's road, a read-back of the whole frame are
// rendered on the render thread at the GUI's request; the GUI waits for that one turn.
//
// Threads: set-up, start, stop and tear-down on the GUI thread, as are the requests and
// the painting calls; put pictures from any thread.
//
// Locks, in the order they are taken (a thread holding one takes only those below it):
//   1. the context lock (VideoViewGLLock): a turn, or the GUI reading the Screen;
//   2. changesMutex_: under 1 where a turn, the GUI's read (screen) or a full queue
//      applies the queued changes;
//   3. the picture slots' lock: under 2, as a turn takes the pictures in the step that
//      takes the changes, and a clear drops its planes' pictures in the step that
//      queues it;
//   4. controlMutex_: never under 1 to 3 (a turn takes the requests and the wake-up
//      state before the context lock and hands the frame over after it);
//   5. the process's running renderers: under 4 at start;
//   6. frameMutex_ and 7. shownMutex_: each held alone.
// The window's own X connection (WallWindowSurface) is the render thread's alone; Xlib's
// lock on it is taken, if at all, inside 1 and holds none of these. A build with
// assertions checks the order at each lock (WallLockOrder).

#include <QElapsedTimer>
#include <QImage>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ViewControllers/Wall/VideoViewGLLock.h"
#include "ViewControllers/Wall/VideoViewPictureSlots.h"
#include "ViewControllers/Wall/VideoViewScreen.h"
#include "ViewControllers/Wall/WallLockOrder.h"
#include "ViewControllers/Wall/WallWindowSurface.h"
#include "openglkit/RgbaImage.h"

class QObject;
class QOffscreenSurface;
class QOpenGLContext;
class QSurface;
class QSurfaceFormat;
class QThread;

namespace zelvo {

class WallRenderer {
 public:
  // What the owner is told, and the context's making current (a test may refuse it).
  struct Hooks {
    // Render thread: as a turn takes the planes' pictures (context lock held), and once
    // its frame is finished and handed over for painting.
    std::function<void()> willTakePictures;
    std::function<void()> didFinish;
    // Render thread, at its start: makes the context current by calling the function
    // given (a test may refuse instead).
    std::function<bool(const std::function<bool()>&)> makeCurrent;
    // GUI thread (posted to the owner's thread, at most one outstanding): a frame is
    // ready to paint.
    std::function<void()> frameReady;
    // GUI thread: the planes whose new pictures were drawn since the last call.
    std::function<void(const std::vector<int64_t>&)> picturesShown;
  };
  // WholeFrame: the whole wall, drawn into an off-screen target and read back at that
  // turn (the plane argument is not used).
  enum ImageKind { OwnImage, ShownImage, DragImage, WholeFrame };
  using Clock = std::chrono::steady_clock;

  // When the turn after one that started at start may start, the last such time having
  // been earliest. Turns average one a period, and no more than two start within one;
  // after a quiet spell a turn may follow the last at once. A recorder sends its
  // cameras' pictures in rounds that reach the wall over a few milliseconds: the first
  // picture starts a turn, and the rest of the round is drawn right after it rather than
  // a whole refresh later.
  static Clock::time_point nextTurn(Clock::time_point earliest, Clock::time_point start, Clock::duration period);

  // The context's format: compatibility profile (the kit's shaders need it).
  static QSurfaceFormat pixelFormat();

  // owner: the GUI-thread object the hooks' hops go to; it outlives the renderer.
  WallRenderer(int planes, QObject* owner, Hooks hooks);
  ~WallRenderer();
  WallRenderer(const WallRenderer&) = delete;
  WallRenderer& operator=(const WallRenderer&) = delete;

  // GUI thread, once: the context, its surface and the Screen at the target size. False
  // (nothing kept) when any of them did not set up. With a window (an X window id), the
  // frames are drawn into it and swapped; without, into an off-screen target and read
  // back.
  // inSoftwareToo: also where the window's context draws in software (otherwise false
  // there, nothing made).
  bool setUp(const VideoViewScreenFactory& factory, unsigned long window = 0, bool inSoftwareToo = true);
  // Whether frames go straight into the view's own window.
  bool drawsIntoWindow() const { return window_ != nullptr; }
  // The window's swap interval (0: the thread keeps its own beat; 1: each swap waits for
  // the display's refresh); -1 off the window's road.
  int swapInterval() const;
  // The GL renderer's name, once set up.
  const std::string& rendererName() const { return rendererName_; }
  // Starts the render thread, paced at this period; stop ends and joins it (requests
  // left unanswered get none). tearDown frees the Screen and the context.
  void start(double periodMs);
  void stop();
  void tearDown();
  bool running() const { return thread_ != nullptr; }
  bool hasScreen() const { return screen_ != nullptr; }
  // GUI thread: a change of the Screen that asks nothing back. It is queued and applied,
  // in order, by whoever holds the context lock next: the render thread at its next turn,
  // or the GUI thread before it reads the Screen. So the GUI never waits for a turn to
  // change what the wall shows. Dropped before set-up: there is no Screen to change.
  // The planes in dropping lose their waiting pictures in the same step (a clear), so
  // that no picture put before the change is drawn after it.
  void change(std::function<void(VideoViewScreen&)> change, const std::vector<int>& dropping = {});
  // Only with the context lock held: the Screen, every queued change applied.
  VideoViewScreen* screen();
  VideoViewGLLock& lock() { return lock_; }
  VideoViewPictureSlots& pictureSlots() { return slots_; }
  const VideoViewPictureSlots& pictureSlots() const { return slots_; }

  // GUI thread: what the next frame draws.
  void setTargetSize(int width, int height, double ratio);
  int targetWidth() const { return targetWidth_.load(); }
  int targetHeight() const { return targetHeight_.load(); }
  void setExposed(bool exposed);
  void setVisiblePlanes(uint64_t planes) { visiblePlanes_ = planes; }
  // The wall's state changed: the next turn draws a frame.
  void stateChanged();
  // Any thread: a picture for the plane; false when the frame holds none.
  bool put(int plane, const DecodedVideoFrame& frame, float verticalScale);
  // Whether the thread waits for a change, with none pending.
  bool waitsForAChange();

  // GUI thread: the plane's images of these kinds from one turn, each none when the
  // plane is not on the shown page; all none at once when the thread does not run or
  // could not make its context current, or after 5 s.
  std::vector<std::optional<RgbaImage>> requestImages(int plane, const std::vector<ImageKind>& kinds);
  uint64_t imageRequestCount() const { return imageRequests_; }

  // GUI thread, painting: the newest finished frame, held until endPaint (null: none);
  // the render thread draws the next one meanwhile.
  const QImage* beginPaint();
  void endPaint();
  // A copy of the newest finished frame (null before the first). On the window's road,
  // where nothing is read back, the wall drawn and read back for this request (none
  // when the thread does not run).
  QImage newestFrame();

  int renders() const { return renders_.load(); }
  double longestLockHoldMs() const { return longestLockHoldUs_.load() / 1000.0; }
  // The GUI thread's waits on the render thread: for the context lock and for images.
  const WaitTally& guiWaits() const { return lock_.guiWaits(); }
  void resetGuiWaits() { lock_.guiWaits().reset(); }

 private:
  struct ImageRequest;
  void loop();
  bool turn(float time, bool mayDraw, bool changed);
  int freeFrame();
  void allocateTarget(int width, int height);
  void readBack(int index, int width, int height);
  void answer(ImageRequest& request, float time);
  std::optional<RgbaImage> wholeFrame(float time);
  // Draws the wall into the window or the off-screen target, with the lock held.
  void draw(float time);
  static void stopAllAtExit();
  void deliverPicturesShown();
  // With the context lock held.
  void applyChanges();

  QObject* const owner_;
  const Hooks hooks_;
  VideoViewGLLock lock_;
  VideoViewPictureSlots slots_;
  // Changes queued by the GUI thread. A hidden wall takes no turns: past this many, the
  // GUI thread applies them itself rather than let them pile up.
  static constexpr size_t MaxQueuedChanges = 256;
  WallMutex changesMutex_{WallLockRank::Changes};
  std::vector<std::function<void(VideoViewScreen&)>> changes_;
  // Made and destroyed on the GUI thread while no render thread runs; in between used by
  // both under lock_.
  std::unique_ptr<VideoViewScreen> screen_;
  std::unique_ptr<QOpenGLContext> context_;
  std::unique_ptr<QOffscreenSurface> surface_;
  std::unique_ptr<WallWindowSurface> window_;
  std::string rendererName_;
  std::unique_ptr<QThread> thread_;
  QElapsedTimer sinceStart_;
  unsigned framebuffer_ = 0;
  unsigned texture_ = 0;
  int textureWidth_ = 0, textureHeight_ = 0;

  static constexpr int FrameCount = 3;
  // The render thread writes only a frame that is neither published nor in use; the GUI
  // reads only the one it has marked in use.
  std::array<QImage, FrameCount> frames_{};
  WallMutex frameMutex_{WallLockRank::Frame};
  int published_ = -1;
  int inUse_ = -1;

  WallMutex controlMutex_{WallLockRank::Control};
  std::condition_variable_any wake_;
  bool stop_ = false;
  bool loopEnded_ = false;
  // The thread could not make its context current: no image can come.
  bool contextFailed_ = false;
  // A frame was handed over for painting and no paint has taken it yet.
  bool awaitingPaint_ = false;
  static constexpr std::chrono::milliseconds MaxPaintWait{100};
  // What wakes the thread to draw: a change of the wall's state, a new picture (drawn
  // only when its plane is shown), both only while the view is exposed.
  bool stateChanged_ = true;
  bool picturesPending_ = false;
  bool exposed_ = false;
  bool idle_ = false;
  std::deque<std::shared_ptr<ImageRequest>> requests_;
  uint64_t imageRequests_ = 0;

  std::atomic<uint64_t> visiblePlanes_{0};
  std::atomic<int> targetWidth_{0};
  std::atomic<int> targetHeight_{0};
  std::atomic<double> targetRatio_{1.0};
  std::atomic<double> periodMs_{1000.0 / 60.0};
  std::atomic<int> renders_{0};
  std::atomic<bool> updatePosted_{false};
  std::atomic<int64_t> longestLockHoldUs_{0};

  // Planes drawn with a new picture since the last hand-over to the GUI thread.
  WallMutex shownMutex_{WallLockRank::Shown};
  std::vector<bool> shown_;
  bool shownPosted_ = false;
};

}  // namespace zelvo
