// Before Qt's GL headers, which would take the GL headers without their prototypes.
#include "openglkit/OpenGL.h"

#include "ViewControllers/Wall/WallRenderer.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QThread>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <future>

#include "Foundation/Assert.h"
#include "Foundation/Log.h"
#include "Foundation/QueuedHandOff.h"
#include "openglkit/FrameBuffer.h"
#include "openglkit/Texture.h"

namespace zelvo {

struct WallRenderer::ImageRequest {
  int plane = 0;
  std::vector<ImageKind> kinds;
  std::promise<std::vector<std::optional<RgbaImage>>> result;
};

QSurfaceFormat WallRenderer::pixelFormat() {
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  return format;
}

WallRenderer::WallRenderer(int planes, QObject* owner, Hooks hooks)
    : owner_(owner),
      hooks_(std::move(hooks)),
      lock_([this] { return screen_ != nullptr; }),
      slots_(planes),
      shown_(static_cast<size_t>(planes), false) {
  sinceStart_.start();
}

WallRenderer::~WallRenderer() { tearDown(); }

namespace {

// The renderers whose threads run: a process that exits without closing its windows (its
// X connection broken, say) ends them first, so that no render thread draws while the
// process's statics go.
// Never destroyed: the process's exit handlers, which read them, may run after statics go.
WallMutex& runningMutex() {
  static auto* mutex = new WallMutex(WallLockRank::Running);
  return *mutex;
}
std::vector<WallRenderer*>& runningRenderers() {
  static auto* renderers = new std::vector<WallRenderer*>;
  return *renderers;
}

}  // namespace

void WallRenderer::stopAllAtExit() {
  std::vector<WallRenderer*> renderers;
  {
    std::lock_guard lock(runningMutex());
    renderers = runningRenderers();
  }
  // A render thread that is itself ending the process is not waited for.
  for (WallRenderer* renderer : renderers)
    if (renderer->thread_.get() != QThread::currentThread()) renderer->stop();
}

int WallRenderer::swapInterval() const { return window_ ? window_->swapInterval() : -1; }

bool WallRenderer::setUp(const VideoViewScreenFactory& factory, unsigned long window, bool inSoftwareToo) {
  ZELVO_PRECONDITION(!screen_ && !context_ && !window_);
  if (window) {
    std::string error;
    std::unique_ptr<WallWindowSurface> surface = WallWindowSurface::create(window, error);
    if (!surface) {
      zelvoLog("WallRenderer: the render thread cannot draw into the view's window (%s)", error.c_str());
      return false;
    }
    if (surface->softwareRenderer() && !inSoftwareToo) return false;
    std::unique_ptr<VideoViewScreen> screen;
    if (surface->makeCurrent()) {
      FrameBuffer::setDefaultFramebuffer(0);
      screen = factory(slots_.planeCount());
      if (screen && screen->init(static_cast<float>(targetWidth_.load()), static_cast<float>(targetHeight_.load())))
        glGenFramebuffers(1, &framebuffer_);
      else
        screen.reset();
      surface->doneCurrent();
    }
    if (!screen) return false;
    rendererName_ = surface->renderer();
    screen_ = std::move(screen);
    window_ = std::move(surface);
    return true;
  }
  // Set up here (the surface must be made on the GUI thread), then handed to the thread.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) WallWindowSurface::guardGuiConnection();
  auto surface = std::make_unique<QOffscreenSurface>();
  surface->setFormat(pixelFormat());
  surface->create();
  auto context = std::make_unique<QOpenGLContext>();
  context->setFormat(pixelFormat());
  std::unique_ptr<VideoViewScreen> screen;
  if (surface->isValid() && context->create() && context->makeCurrent(surface.get())) {
    FrameBuffer::setDefaultFramebuffer(0);
    screen = factory(slots_.planeCount());
    if (screen && screen->init(static_cast<float>(targetWidth_.load()), static_cast<float>(targetHeight_.load())))
      glGenFramebuffers(1, &framebuffer_);
    else
      screen.reset();
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) rendererName_ = name;
    context->doneCurrent();
  }
  if (!screen) return false;
  screen_ = std::move(screen);
  context_ = std::move(context);
  surface_ = std::move(surface);
  return true;
}

void WallRenderer::tearDown() {
  stop();
  {
    std::lock_guard lock(changesMutex_);
    changes_.clear();
  }
  if (window_) {
    if (window_->makeCurrent()) {
      if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
      if (texture_) glDeleteTextures(1, &texture_);
      FrameBuffer::setDefaultFramebuffer(0);
      screen_.reset();
      window_->doneCurrent();
    } else {
      // The window is gone, and with it what the context held.
      (void)screen_.release();
    }
    framebuffer_ = texture_ = 0;
    textureWidth_ = textureHeight_ = 0;
    window_.reset();
  }
  if (screen_ || context_) {
    if (context_ && surface_ && context_->makeCurrent(surface_.get())) {
      if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
      if (texture_) glDeleteTextures(1, &texture_);
      FrameBuffer::setDefaultFramebuffer(0);
      screen_.reset();
      context_->doneCurrent();
    } else {
      // Without a context nothing GL can be freed any more; the objects go with it.
      (void)screen_.release();
    }
    framebuffer_ = texture_ = 0;
    textureWidth_ = textureHeight_ = 0;
    context_.reset();
    surface_.reset();
  }
  std::lock_guard lock(frameMutex_);
  published_ = inUse_ = -1;
  frames_ = {};
}

void WallRenderer::change(std::function<void(VideoViewScreen&)> change, const std::vector<int>& dropping) {
  if (!screen_) {
    for (int plane : dropping) slots_.drop(plane);
    return;
  }
  size_t queued = 0;
  {
    std::lock_guard lock(changesMutex_);
    for (int plane : dropping) slots_.drop(plane);
    changes_.push_back(std::move(change));
    queued = changes_.size();
  }
  if (queued >= MaxQueuedChanges) {
    VideoViewGLLocker locker(lock_);
    if (locker.usable()) applyChanges();
  }
  stateChanged();
}

VideoViewScreen* WallRenderer::screen() {
  if (screen_) applyChanges();
  return screen_.get();
}

void WallRenderer::applyChanges() {
  std::vector<std::function<void(VideoViewScreen&)>> changes;
  {
    std::lock_guard lock(changesMutex_);
    changes.swap(changes_);
  }
  for (const auto& change : changes) change(*screen_);
}

void WallRenderer::setTargetSize(int width, int height, double ratio) {
  targetRatio_ = ratio;
  const bool wider = targetWidth_.exchange(width) != width;
  const bool higher = targetHeight_.exchange(height) != height;
  if (wider || higher) stateChanged();
}

void WallRenderer::setExposed(bool exposed) {
  {
    std::lock_guard lock(controlMutex_);
    exposed_ = exposed;
    if (exposed) stateChanged_ = true;
  }
  wake_.notify_all();
}

void WallRenderer::stateChanged() {
  bool first = false;
  {
    std::lock_guard lock(controlMutex_);
    first = !stateChanged_;
    stateChanged_ = true;
  }
  if (first) wake_.notify_all();
}

bool WallRenderer::put(int plane, const DecodedVideoFrame& frame, float verticalScale) {
  if (!slots_.put(plane, frame, verticalScale)) return false;
  bool first = false;
  {
    std::lock_guard lock(controlMutex_);
    first = !picturesPending_;
    picturesPending_ = true;
  }
  // Only the first picture since the last turn wakes the thread: the others would wake
  // it for nothing while it paces itself.
  if (first) wake_.notify_all();
  return true;
}

bool WallRenderer::waitsForAChange() {
  std::lock_guard lock(controlMutex_);
  return idle_ && requests_.empty() && !(exposed_ && (stateChanged_ || picturesPending_));
}

// --- the thread ---

void WallRenderer::start(double periodMs) {
  ZELVO_PRECONDITION((context_ || window_) && screen_ && !thread_);
  {
    std::lock_guard lock(controlMutex_);
    stop_ = false;
    loopEnded_ = false;
    contextFailed_ = false;
  }
  periodMs_ = periodMs;
  thread_.reset(QThread::create([this] {
    loop();
    std::deque<std::shared_ptr<ImageRequest>> left;
    {
      // Told with the mutex held: once the GUI sees it, the renderer may go at once.
      std::lock_guard lock(controlMutex_);
      loopEnded_ = true;
      left.swap(requests_);
      wake_.notify_all();
    }
    // Requests that no turn will answer have theirs now: none.
    for (auto& request : left) request->result.set_value({});
  }));
  thread_->setObjectName(QStringLiteral("wall render"));
  if (context_) context_->moveToThread(thread_.get());
  {
    std::lock_guard lock(runningMutex());
    static const bool registered = std::atexit(stopAllAtExit) == 0;
    (void)registered;
    runningRenderers().push_back(this);
  }
  thread_->start();
}

void WallRenderer::stop() {
  if (!thread_) return;
  {
    std::lock_guard lock(controlMutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_->wait();
  {
    std::lock_guard lock(runningMutex());
    std::erase(runningRenderers(), this);
  }
  {
    // Qt's wait is not seen by the race detector: the loop's last word, under our own
    // mutex, is what orders its last use of the context before what follows here.
    std::unique_lock lock(controlMutex_);
    wake_.wait(lock, [&] { return loopEnded_; });
  }
  thread_.reset();
}

void WallRenderer::loop() {
  WallWindowSurface::markRenderThread();
  // Made current once: on the window's road the context stays on the window for the
  // thread's life, every frame drawn into its back buffer.
  const std::function<bool()> makeCurrent = [this] {
    return window_ ? window_->makeCurrent() : context_->makeCurrent(surface_.get());
  };
  const bool current = hooks_.makeCurrent ? hooks_.makeCurrent(makeCurrent) : makeCurrent();
  if (!current) {
    zelvoLog("WallRenderer: the render thread could not use its context; the wall stays as it is");
    {
      std::lock_guard lock(controlMutex_);
      contextFailed_ = true;
    }
    if (context_) context_->moveToThread(QCoreApplication::instance()->thread());
    return;
  }
  Clock::time_point next = Clock::now();
  for (;;) {
    bool mayDraw = false, changed = false;
    {
      std::unique_lock lock(controlMutex_);
      // Nothing to draw until something changes while the view is exposed.
      idle_ = true;
      wake_.wait(lock,
                 [&] { return stop_ || !requests_.empty() || (exposed_ && (stateChanged_ || picturesPending_)); });
      idle_ = false;
      if (stop_) break;
      // Paced to the refresh (nextTurn); images are answered at once.
      wake_.wait_until(lock, next, [&] { return stop_ || !requests_.empty(); });
      if (stop_) break;
      // A frame that nobody sees is drawing for nothing, and software drawing takes
      // cores the decoders need: the next frame waits until the GUI thread has taken
      // the last one to paint, or for MaxPaintWait when that thread is busy elsewhere.
      // It is drawn while that one is painted: waiting for the paint to end too cost a
      // fifth of the frames.
      if (requests_.empty() && awaitingPaint_)
        wake_.wait_for(lock, MaxPaintWait, [&] { return stop_ || !requests_.empty() || !awaitingPaint_; });
      if (stop_) break;
      awaitingPaint_ = false;
      // Taken now: what changes from here on is drawn at the next turn.
      mayDraw = exposed_;
      if (mayDraw) {
        changed = stateChanged_;
        stateChanged_ = picturesPending_ = false;
      }
    }
    const Clock::time_point start = Clock::now();
    if (turn(static_cast<float>(sinceStart_.nsecsElapsed() / 1e9), mayDraw, changed)) {
      // A swap that waits for the display's refresh is the beat itself.
      next = window_ && window_->swapInterval() > 0
                 ? start
                 : nextTurn(next, start, std::chrono::microseconds(static_cast<int64_t>(periodMs_.load() * 1000.0)));
    }
    if (window_ && window_->lost()) {
      zelvoLog("WallRenderer: the wall's window is gone; its render thread ends");
      std::lock_guard lock(controlMutex_);
      contextFailed_ = true;
      break;
    }
  }
  if (window_) {
    if (!window_->lost()) {
      glFinish();
      window_->doneCurrent();
    }
    return;
  }
  glFinish();
  context_->doneCurrent();
  // Back to the GUI thread, which frees what the context holds.
  context_->moveToThread(QCoreApplication::instance()->thread());
}

WallRenderer::Clock::time_point WallRenderer::nextTurn(Clock::time_point earliest, Clock::time_point start,
                                                       Clock::duration period) {
  // The credit left from a quiet spell is one refresh at most: a turn that took longer
  // than a refresh, or came after a pause, is followed by the next at once, and a steady
  // flow keeps to the refresh's beat rather than to each turn's start.
  return std::max(earliest, start - period) + period;
}

int WallRenderer::freeFrame() {
  std::lock_guard lock(frameMutex_);
  for (int i = 0; i < FrameCount; ++i)
    if (i != published_ && i != inUse_) return i;
  ZELVO_ASSERT(false, "three frames, and at most two taken");
  return 0;
}

void WallRenderer::allocateTarget(int width, int height) {
  if (texture_ && textureWidth_ == width && textureHeight_ == height) return;
  if (!texture_) glGenTextures(1, &texture_);
  // Unit 4 holds the Screen's render target for its whole life: bind elsewhere.
  Texture::activeTexture(GL_TEXTURE6);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);
  textureWidth_ = width;
  textureHeight_ = height;
}

void WallRenderer::readBack(int index, int width, int height) {
  QImage& image = frames_[static_cast<size_t>(index)];
  if (image.width() != width || image.height() != height) image = QImage(width, height, QImage::Format_RGB32);
  if (image.isNull()) return;  // no memory for it: a black frame rather than none
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // The frame was drawn upside down, so GL's first row is the image's top row. Packed as
  // 0xAARRGGBB words, BGRA bytes on little-endian: the image's own format, which is also
  // the X server's 32-bit order, so neither Qt nor the server converts it.
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, image.bits());
  image.setDevicePixelRatio(targetRatio_.load());
}

bool WallRenderer::turn(float time, bool mayDraw, bool changed) {
  const int index = freeFrame();
  std::deque<std::shared_ptr<ImageRequest>> requests;
  {
    std::lock_guard lock(controlMutex_);
    requests.swap(requests_);
  }

  std::vector<VideoViewPictureSlots::Taken> pictures;
  int width = 1, height = 1;
  bool draw = false;
  {
    std::lock_guard lock(lock_.mutex());
    const auto held = std::chrono::steady_clock::now();
    // What the GUI changed comes first: the pictures and the images asked for below
    // meet the wall as the GUI last left it. The changes and the pictures are taken in
    // one step, as a clear drops its planes' pictures in the step that queues it: a
    // picture put after a clear is never taken before that clear is applied.
    if (mayDraw && hooks_.willTakePictures) hooks_.willTakePictures();
    std::vector<std::function<void(VideoViewScreen&)>> changes;
    {
      std::lock_guard changesLock(changesMutex_);
      changes.swap(changes_);
      if (mayDraw) pictures = slots_.take();
    }
    for (const auto& change : changes) change(*screen_);
    if (mayDraw) {
      width = std::max(1, targetWidth_.load());
      height = std::max(1, targetHeight_.load());
      // Into the window, a frame has the size the server gives the window now: never
      // one of the size before a resize, which the server has cleared to black.
      if (window_) {
        int w = 0, h = 0;
        if (window_->size(w, h) && w > 0 && h > 0) {
          width = w;
          height = h;
        }
      }
      if (screen_->viewWidth() != static_cast<float>(width) || screen_->viewHeight() != static_cast<float>(height)) {
        screen_->reshape(static_cast<float>(width), static_cast<float>(height));
        changed = true;
      }
      if (!window_) allocateTarget(width, height);
      // Every picture is uploaded, so that a page turned to shows the newest at once;
      // only those of the shown page make a frame.
      const uint64_t visible = visiblePlanes_.load();
      draw = changed;
      for (const VideoViewPictureSlots::Taken& taken : pictures) {
        const AVFrame* picture = taken.picture.frame.get();
        screen_->setVideoFrame(taken.plane, taken.picture.width, taken.picture.height, picture->linesize[0],
                               picture->data[0], 1.0f, taken.picture.verticalScale, picture->data[1], picture->data[2]);
        if (visible & (uint64_t{1} << taken.plane)) draw = true;
      }
    }
    if (draw) this->draw(time);
    for (auto& request : requests) answer(*request, time);
    const int64_t us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - held).count();
    if (us > longestLockHoldUs_.load()) longestLockHoldUs_ = us;
  }
  if (!draw) return false;
  if (window_) {
    // The drawing finishes here, with the lock released: the swap waits for it, then
    // the server copies the frame into the window. Nothing for the GUI thread to paint.
    if (!window_->swap()) return true;
  } else {
    // The drawing finishes here, with the lock released: the read waits for it.
    readBack(index, width, height);
    {
      std::lock_guard lock(frameMutex_);
      published_ = index;
    }
    {
      std::lock_guard lock(controlMutex_);
      awaitingPaint_ = true;
    }
  }
  ++renders_;
  if (hooks_.didFinish) hooks_.didFinish();
  if (!updatePosted_.exchange(true))
    invokeOnThreadOf(owner_, [this] {
      updatePosted_ = false;
      if (hooks_.frameReady) hooks_.frameReady();
    });
  if (!pictures.empty()) {
    bool post = false;
    {
      std::lock_guard lock(shownMutex_);
      for (const auto& taken : pictures) shown_[static_cast<size_t>(taken.plane)] = true;
      post = !shownPosted_;
      shownPosted_ = true;
    }
    if (post) invokeOnThreadOf(owner_, [this] { deliverPicturesShown(); });
  }
  // The pictures' buffers go back to their decoders here, after the drawing is done.
  pictures.clear();
  return true;
}

// --- images ---

void WallRenderer::draw(float time) {
  if (window_) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    FrameBuffer::setDefaultFramebuffer(0);
    screen_->setTopRowFirst(false);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    FrameBuffer::setDefaultFramebuffer(framebuffer_);
    // Drawn upside down: the read-back then needs no flip.
    screen_->setTopRowFirst(true);
  }
  screen_->renderIfNeeded(time);
}

std::optional<RgbaImage> WallRenderer::wholeFrame(float time) {
  const int width = static_cast<int>(screen_->viewWidth());
  const int height = static_cast<int>(screen_->viewHeight());
  if (width < 1 || height < 1) return std::nullopt;
  allocateTarget(width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
  FrameBuffer::setDefaultFramebuffer(framebuffer_);
  screen_->setTopRowFirst(true);
  screen_->renderIfNeeded(time);
  RgbaImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * static_cast<size_t>(height) * 4)};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  // Back to the frame's own road.
  glBindFramebuffer(GL_FRAMEBUFFER, window_ ? 0 : framebuffer_);
  FrameBuffer::setDefaultFramebuffer(window_ ? 0 : framebuffer_);
  screen_->setTopRowFirst(!window_);
  return image;
}

void WallRenderer::answer(ImageRequest& request, float time) {
  std::vector<std::optional<RgbaImage>> images;
  for (ImageKind kind : request.kinds) {
    switch (kind) {
      case WholeFrame:
        images.push_back(wholeFrame(time));
        break;
      case OwnImage:
        images.push_back(screen_->imageOfPlane(request.plane, false));
        break;
      case ShownImage:
        images.push_back(screen_->imageOfPlane(request.plane, true));
        break;
      case DragImage:
        images.push_back(screen_->dragImageOfPlane(request.plane));
        break;
    }
  }
  request.result.set_value(std::move(images));
}

std::vector<std::optional<RgbaImage>> WallRenderer::requestImages(int plane, const std::vector<ImageKind>& kinds) {
  // The render thread takes the context lock to answer: a caller holding it would wait
  // for ever.
  ZELVO_ASSERT(lock_.depth() == 0, "an image asked for with the context locked");
  std::vector<std::optional<RgbaImage>> none(kinds.size());
  if (!thread_) return none;
  auto request = std::make_shared<ImageRequest>();
  request->plane = plane;
  request->kinds = kinds;
  std::future<std::vector<std::optional<RgbaImage>>> result = request->result.get_future();
  {
    std::lock_guard lock(controlMutex_);
    // A thread without its context, or whose loop has ended, answers nothing.
    if (contextFailed_ || loopEnded_) return none;
    requests_.push_back(request);
  }
  ++imageRequests_;
  wake_.notify_all();
  // One turn of the render thread; a wall that cannot draw within this gives none.
  const auto asked = std::chrono::steady_clock::now();
  const bool ready = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  lock_.guiWaits().record(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - asked).count());
  if (!ready) {
    zelvoLog("WallRenderer: no image of plane %d from the render thread", plane);
    return none;
  }
  std::vector<std::optional<RgbaImage>> images = result.get();
  // A request the ending loop let go of has no images.
  return images.size() == none.size() ? images : none;
}

void WallRenderer::deliverPicturesShown() {
  std::vector<int64_t> planes;
  {
    std::lock_guard lock(shownMutex_);
    shownPosted_ = false;
    for (size_t i = 0; i < shown_.size(); ++i)
      if (shown_[i]) {
        planes.push_back(static_cast<int64_t>(i));
        shown_[i] = false;
      }
  }
  if (!planes.empty() && hooks_.picturesShown) hooks_.picturesShown(planes);
}

// --- painting ---

const QImage* WallRenderer::beginPaint() {
  if (!thread_) return nullptr;
  int index = -1;
  {
    std::lock_guard lock(frameMutex_);
    inUse_ = published_;
    index = inUse_;
  }
  // Taken: the render thread may draw the next one into the third image meanwhile.
  {
    std::lock_guard lock(controlMutex_);
    awaitingPaint_ = false;
  }
  wake_.notify_all();
  // Only this thread reads a frame while it is in use here.
  return index < 0 ? nullptr : &frames_[static_cast<size_t>(index)];
}

void WallRenderer::endPaint() {
  std::lock_guard lock(frameMutex_);
  inUse_ = -1;
}

QImage WallRenderer::newestFrame() {
  if (window_) {
    std::vector<std::optional<RgbaImage>> images = requestImages(0, {WholeFrame});
    if (!images.front()) return {};
    const RgbaImage& frame = *images.front();
    QImage image(frame.pixels.data(), frame.width, frame.height, qsizetype{frame.width} * 4, QImage::Format_RGBX8888);
    QImage copy = image.convertToFormat(QImage::Format_RGB32);
    copy.setDevicePixelRatio(targetRatio_.load());
    return copy;
  }
  std::lock_guard lock(frameMutex_);
  if (published_ < 0) return {};
  // A deep copy: the render thread writes into this frame again later.
  return frames_[static_cast<size_t>(published_)].copy();
}

}  // namespace zelvo
