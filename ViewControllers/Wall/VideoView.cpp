#include "ViewControllers/Wall/VideoView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QUrl>

#include <algorithm>

#include "Foundation/Assert.h"
#include "Foundation/Log.h"
#include "ViewControllers/Wall/PlaneSnapshotFile.h"
#include "ViewControllers/Wall/SnapshotMimeData.h"

namespace zelvo {

namespace {

constexpr int StartLayout = 3;

Rgba grey(float white) { return {white, white, white, 1.0f}; }

}  // namespace

Gradient VideoView::inactiveGradient() { return {grey(0.69f), grey(0.36f)}; }
Gradient VideoView::videoLossGradient() { return {{0.14f, 0.48f, 0.88f, 1.0f}, {0.11f, 0.27f, 0.83f, 1.0f}}; }
Gradient VideoView::disconnectedGradient() { return {grey(0.24f), grey(0.05f)}; }
Gradient VideoView::focusedRingGradient() { return {{0.98f, 0.87f, 0.47f, 1.0f}, {0.95f, 0.67f, 0.19f, 1.0f}}; }
Gradient VideoView::unfocusedRingGradient() { return {{0.73f, 0.78f, 0.85f, 1.0f}, {0.73f, 0.78f, 0.85f, 1.0f}}; }

QSurfaceFormat VideoView::defaultPixelFormat() { return WallRenderer::pixelFormat(); }

bool VideoView::drawsIntoOwnWindowByDefault() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  return qgetenv("ZELVO_WALL_ROUTE") != "readback";
}

VideoView::VideoView(QWidget* parent)
    : QWidget(parent),
      screenFactory_(makeKitVideoViewScreen),
      clock_([] { return QDateTime::currentDateTime(); }),
      renderer_(static_cast<int>(WallPlaneCount), this,
                {[this] { renderWillTakePictures(); }, [this] { renderDidFinish(); },
                 [this](const std::function<bool()>& makeCurrent) { return makeRenderContextCurrent(makeCurrent); },
                 [this] {
                   // Into its own window the frame is on the screen already; a read-back
                   // frame is painted.
                   if (renderer_.drawsIntoWindow())
                     emit frameShown();
                   else
                     update();
                 },
                 [this](const std::vector<int64_t>& planes) {
                   if (picturesShown_) picturesShown_(planes);
                 }}) {
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  // Every paint covers the whole view with a frame (or black).
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  ownWindow_ = drawsIntoOwnWindowByDefault();
  if (ownWindow_) {
    // A window of its own that Qt never paints: the render thread draws into it. Its
    // ancestors stay as they are, painted by Qt into their window's backing store.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
  }
  // The view's own drag types; the controller adds its own.
  draggedTypes_ = {QString::fromLatin1(PasteBoardTypeConnectionTarget),
                   QString::fromLatin1(PasteBoardTypePlaneDragged)};
  noteVisiblePlanes();
}

// The render thread ends before anything it calls back into goes.
VideoView::~VideoView() { renderer_.tearDown(); }

void VideoView::setScreenFactory(VideoViewScreenFactory factory) {
  ZELVO_PRECONDITION(factory != nullptr && !setUpTried_);
  screenFactory_ = std::move(factory);
}

void VideoView::registerForDraggedTypes(const QStringList& types) {
  for (const QString& type : types)
    if (!draggedTypes_.contains(type)) draggedTypes_.append(type);
}

// --- GL set-up ---

void VideoView::noteTargetSize() {
  const double ratio = devicePixelRatioF();
  renderer_.setTargetSize(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio), ratio);
}

void VideoView::setUpScreen() {
  setUpTried_ = true;
  noteTargetSize();
  bool setUp = false;
  if (ownWindow_) {
    // Measured under Xvfb: with software GL the read-back keeps up better than the
    // swap, whose copy into the server the render thread waits for while the read-back
    // road draws the next frame meanwhile. The window's road is for a GPU, unless asked.
    setUp =
        renderer_.setUp(screenFactory_, static_cast<unsigned long>(winId()), qgetenv("ZELVO_WALL_ROUTE") == "native");
    if (!setUp) {
      // Then Qt paints the view again, from frames read back.
      ownWindow_ = false;
      setAttribute(Qt::WA_PaintOnScreen, false);
    }
  }
  if (!setUp) setUp = renderer_.setUp(screenFactory_);
  if (!setUp) {
    zelvoLog("VideoView: the wall's screen did not set up; the view stays black");
    update();
    return;
  }
  setSelectedPlane(0);
  setLayout(StartLayout);
  const bool keep = preferences_ && preferences_->aspectRatio();
  changeScreen([keep, ring = hasFocus() ? focusedRingGradient() : unfocusedRingGradient(),
                selected = static_cast<int>(pages_.selectedPlane()),
                perRow = pages_.planeCountPerOnRowOfCurrentLayout()](VideoViewScreen& s) {
    s.setKeepAspectRatio(keep);
    s.setSelectionGradient(ring);
    // The new Screen has no page yet, and the two calls above queue none when the view
    // held plane 0 and the start layout already: give it the page the view holds.
    s.setLayout(selected, perRow);
  });
  renderer_.start(refreshPeriodMs());
}

double VideoView::refreshPeriodMs() const {
  const QScreen* display = screen();
  const double rate = display ? display->refreshRate() : 0.0;
  return 1000.0 / (rate >= 1.0 ? rate : 60.0);
}

void VideoView::resizeEvent(QResizeEvent* event) {
  noteTargetSize();
  raiseOverlappingSiblings();
  QWidget::resizeEvent(event);
}

void VideoView::moveEvent(QMoveEvent* event) {
  raiseOverlappingSiblings();
  QWidget::moveEvent(event);
}

// Spontaneous ones too: a window minimised hides its widgets, and shows them restored.
void VideoView::showEvent(QShowEvent* event) {
  renderer_.setExposed(true);
  raiseOverlappingSiblings();
  QWidget::showEvent(event);
}

QPaintEngine* VideoView::paintEngine() const {
  // Nothing paints the view's own window but the render thread.
  return ownWindow_ ? nullptr : QWidget::paintEngine();
}

void VideoView::raiseOverlappingSiblings() {
  if (!ownWindow_ || !parentWidget()) return;
  // Children are listed bottom to top: those after the view are drawn over it. Qt would
  // paint them into the parent's backing store, under the view's window, where they
  // can be neither seen nor pressed.
  bool above = false;
  for (QObject* child : parentWidget()->children()) {
    if (child == this) {
      above = true;
      continue;
    }
    auto* sibling = qobject_cast<QWidget*>(child);
    if (!above || !sibling || sibling->isWindow() || sibling->testAttribute(Qt::WA_NativeWindow)) continue;
    if (!sibling->geometry().intersects(geometry())) continue;
    sibling->setAttribute(Qt::WA_DontCreateNativeAncestors);
    sibling->setAttribute(Qt::WA_NativeWindow);
    // The new window goes to the top of its parent's, as the widget stands, and is
    // painted: it starts with nothing of its own in it.
    sibling->raise();
    sibling->update();
  }
}

void VideoView::hideEvent(QHideEvent* event) {
  renderer_.setExposed(false);
  QWidget::hideEvent(event);
}

void VideoView::requestRender() { renderer_.stateChanged(); }

bool VideoView::renderThreadWaits() { return renderer_.waitsForAChange(); }

void VideoView::noteVisiblePlanes() {
  static_assert(WallPlaneCount <= 64, "the render thread holds the shown planes as one 64-bit mask");
  uint64_t mask = 0;
  for (int64_t plane : pages_.visiblePlanes())
    if (0 <= plane && plane < WallPlaneCount) mask |= uint64_t{1} << plane;
  renderer_.setVisiblePlanes(mask);
}

bool VideoView::makeRenderContextCurrent(const std::function<bool()>& makeCurrent) { return makeCurrent(); }

// --- images ---

std::optional<RgbaImage> VideoView::imageOfPlane(int64_t plane, bool asShown) {
  return std::move(requestImages(plane, {asShown ? WallRenderer::ShownImage : WallRenderer::OwnImage}).front());
}

std::optional<RgbaImage> VideoView::dragImageOfPlane(int64_t plane) {
  return std::move(requestImages(plane, {WallRenderer::DragImage}).front());
}

VideoView::ShownAndOwn VideoView::shownAndOwnImagesOfPlane(int64_t plane) {
  std::vector<std::optional<RgbaImage>> images =
      requestImages(plane, {WallRenderer::ShownImage, WallRenderer::OwnImage});
  return {std::move(images[0]), std::move(images[1])};
}

std::vector<std::optional<RgbaImage>> VideoView::requestImages(int64_t plane,
                                                               const std::vector<WallRenderer::ImageKind>& kinds) {
  ZELVO_PRECONDITION(0 <= plane && plane < WallPlaneCount);
  return renderer_.requestImages(static_cast<int>(plane), kinds);
}

QImage VideoView::newestFrame() { return renderer_.newestFrame(); }

void VideoView::paintEvent(QPaintEvent*) {
  // At the first paint, not at the show: showing a window's first widget may start
  // helpers of Qt's own (the accessibility bridge launching a session bus forks), and
  // a process that forks must not have the render thread and the driver's threads yet.
  const bool ownWindow = ownWindow_;
  if (!setUpTried_) setUpScreen();
  noteTargetSize();
  if (ownWindow && ownWindow_) {
    QPoint offset;
    if (redirected(&offset)) {
      // Painted into an image (QWidget::grab, render): the wall drawn and read back for
      // it, the GUI waiting for that one turn.
      const QImage frame = newestFrame();
      QPainter painter(this);
      if (frame.isNull())
        painter.fillRect(rect(), Qt::black);
      else
        painter.drawImage(QPointF(0, 0), frame);
      return;
    }
  }
  if (ownWindow) {
    // An exposure: the server has cleared what was uncovered to black, and the render
    // thread draws the wall there again. Nothing is painted from here, not even when
    // the window could not be drawn into (the next paint paints read-back frames).
    if (ownWindow_)
      renderer_.stateChanged();
    else
      update();
    return;
  }
  QPainter painter(this);
  const QImage* frame = nullptr;
  if (renderer_.running())
    frame = renderer_.beginPaint();
  else
    ++blackPaints_;
  if (!frame) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  // A frame drawn before a resize is not shown stretched: the wall stays black for the
  // moment until the render thread, told of the new size, has drawn one of it.
  const bool current = frame->width() == renderer_.targetWidth() && frame->height() == renderer_.targetHeight();
  if (current)
    painter.drawImage(QPointF(0, 0), *frame);
  else
    painter.fillRect(rect(), Qt::black);
  painter.end();
  renderer_.endPaint();
  if (current) emit frameShown();
}

// --- signals ---

VideoViewSignals& VideoView::unlockedSignals() {
  ZELVO_ASSERT(renderer_.lock().depth() == 0, "a signal emitted with the context locked");
  return viewSignals_;
}

void VideoView::apply(const VideoViewChange& change) {
  noteVisiblePlanes();
  if (change.screenLayout)
    changeScreen(
        [selected = static_cast<int>(pages_.selectedPlane()),
         perRow = pages_.planeCountPerOnRowOfCurrentLayout()](VideoViewScreen& s) { s.setLayout(selected, perRow); });
  if (change.selectedPlaneChanged) emit unlockedSignals().selectedPlaneChanged();
  if (change.layoutChanged) emit unlockedSignals().layoutChanged();
}

// --- layout and selection ---

void VideoView::setSelectedPlane(int64_t plane) { apply(pages_.setSelectedPlane(plane)); }
void VideoView::setLayout(VideoViewLayout layout) { apply(pages_.setLayout(layout)); }
void VideoView::toggleFullLayout() { apply(pages_.toggleFullLayout()); }
void VideoView::changeToPreviousLayout() { apply(pages_.changeToPreviousLayout()); }
void VideoView::changeToNextLayoutWithRotation(bool rotation, bool ignoreUnboundPlanes) {
  apply(pages_.changeToNextLayout(rotation, ignoreUnboundPlanes, boundQuery()));
}
void VideoView::moveLeft() { apply(pages_.moveLeft()); }
void VideoView::moveRight() { apply(pages_.moveRight()); }
void VideoView::moveUp() { apply(pages_.moveUp()); }
void VideoView::moveDown() { apply(pages_.moveDown()); }
void VideoView::performDelete() { emit unlockedSignals().deleteRequested(); }

bool VideoView::isBound(int64_t plane) const { return queries_ && queries_->hasNetworkClientForPlane(plane); }

std::function<bool(int64_t)> VideoView::boundQuery() const {
  return [this](int64_t plane) { return isBound(plane); };
}

// --- painting ---

QString VideoView::defaultTitleOfPlane(int64_t plane) { return QString::number(plane + 1); }

void VideoView::updatePlane(int64_t plane, const CameraInfo& info, int typeUpdated, bool force) {
  ZELVO_PRECONDITION(0 <= plane && plane < WallPlaneCount);
  const int p = static_cast<int>(plane);
  changeScreen([p, info, typeUpdated, force](VideoViewScreen& s) {
    if (force || typeUpdated == CameraInfoTypeStatus || typeUpdated == CameraInfoTypeCovertLevel) {
      if (info.status() == CameraStatusInactive || info.covertLevel() != CameraCovertLevelNone)
        s.clearPlaneWithGradient(p, inactiveGradient());
      else if (info.status() == CameraStatusVideoLoss)
        s.clearPlaneWithGradient(p, videoLossGradient());
      else if (info.status() == CameraStatusNormal)
        s.clearPlane(p);
    }
    s.setTitle(p, info.titleWithDefaultValue());
    if (info.isPtzAvaliable())
      s.showPtzIcon(p);
    else
      s.hidePtzIcon(p);
  });
}

void VideoView::clearPlanes(const std::vector<int64_t>& planes, bool withGradient, bool includingTitle) {
  for (int64_t plane : planes) ZELVO_PRECONDITION(0 <= plane && plane < WallPlaneCount);
  // A picture put before the clear is dropped now; the render thread applies the clear
  // before it takes the next pictures, so none put before it is drawn after it.
  std::vector<int> dropping;
  dropping.reserve(planes.size());
  for (int64_t plane : planes) dropping.push_back(static_cast<int>(plane));
  renderer_.change(
      [planes, withGradient, includingTitle](VideoViewScreen& s) {
        for (int64_t plane : planes) {
          const int p = static_cast<int>(plane);
          s.clearPlane(p);
          if (withGradient) s.clearPlaneWithGradient(p, disconnectedGradient());
          if (includingTitle) s.setTitle(p, defaultTitleOfPlane(plane).toStdString());
          s.hidePtzIcon(p);
        }
      },
      dropping);
}

void VideoView::clearAllPlanes() {
  std::vector<int> dropping;
  dropping.reserve(static_cast<size_t>(WallPlaneCount));
  for (int plane = 0; plane < static_cast<int>(WallPlaneCount); ++plane) dropping.push_back(plane);
  renderer_.change([](VideoViewScreen& s) { s.clearAllPlanes(); }, dropping);
}

void VideoView::setVideoFrame(const DecodedVideoFrame& frame, int64_t plane, float verticalScale) {
  ZELVO_PRECONDITION(0 <= plane && plane < WallPlaneCount);
  renderer_.put(static_cast<int>(plane), frame, verticalScale);
}

void VideoView::setCameraConfiguration(const CameraConfiguration& configuration, int64_t plane) {
  ZELVO_PRECONDITION(0 <= plane && plane < WallPlaneCount);
  changeScreen(
      [p = static_cast<int>(plane), configuration](VideoViewScreen& s) { s.setCameraConfiguration(p, configuration); });
}

CameraConfiguration VideoView::getCameraConfigurationFromPlane(int64_t plane) {
  ZELVO_PRECONDITION(0 <= plane && plane < WallPlaneCount);
  CameraConfiguration configuration;
  withScreen([&](VideoViewScreen& s) { configuration = s.getCameraConfiguration(static_cast<int>(plane)); });
  return configuration;
}

void VideoView::setKeepAspectRatio(bool keep) {
  changeScreen([keep](VideoViewScreen& s) { s.setKeepAspectRatio(keep); });
}

// --- focus, keys and mouse ---

void VideoView::focusInEvent(QFocusEvent* event) {
  changeScreen([](VideoViewScreen& s) { s.setSelectionGradient(focusedRingGradient()); });
  QWidget::focusInEvent(event);
}

void VideoView::focusOutEvent(QFocusEvent* event) {
  changeScreen([](VideoViewScreen& s) { s.setSelectionGradient(unfocusedRingGradient()); });
  QWidget::focusOutEvent(event);
}

void VideoView::keyPressEvent(QKeyEvent* event) {
  if (dragging_) {
    event->accept();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
      moveLeft();
      break;
    case Qt::Key_Right:
      moveRight();
      break;
    case Qt::Key_Up:
      moveUp();
      break;
    case Qt::Key_Down:
      moveDown();
      break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      toggleFullLayout();
      break;
    case Qt::Key_Backspace:
      performDelete();
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void VideoView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  pressPoint_ = event->position();
  const int64_t plane = planeAtPoint(event->position());
  if (plane >= 0) setSelectedPlane(plane);
}

void VideoView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  dragging_ = true;
  pressPoint_ = event->position();
  if (planeAtPoint(event->position()) >= 0) toggleFullLayout();
}

void VideoView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  QWidget::mouseReleaseEvent(event);
}

void VideoView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
  if ((event->position() - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
  startPlaneDrag(pressPoint_);
}

// --- snapshots ---

QString VideoView::snapshotFolder() const {
  return snapshotFolder_.isEmpty() ? zelvo::snapshotFolder() : snapshotFolder_;
}

bool VideoView::canPlaneSnapshotTaken(int64_t plane) const {
  if (!queries_ || plane < 0 || plane >= WallPlaneCount || !queries_->hasNetworkClientForPlane(plane)) return false;
  const std::optional<CameraInfo> info = queries_->cameraInfoForPlane(plane);
  return info && info->status() == CameraStatusNormal && info->covertLevel() == CameraCovertLevelNone;
}

QString VideoView::snapshotTitleOfPlane(int64_t plane) const {
  if (!queries_) return {};
  const std::shared_ptr<SiteInfo> site = queries_->siteInfoForPlane(plane);
  if (!site) return {};
  return site->cameraTitleAtIndex(queries_->cameraForPlane(plane) + 1);
}

void VideoView::removePreviousTempSnapshotFile() {
  if (!snapshotName_) return;
  if (!snapshotPath_.isEmpty()) QFile::remove(snapshotPath_);
  snapshotName_.reset();
  snapshotPath_.clear();
}

void VideoView::takeSnapshot(int64_t plane, const std::optional<RgbaImage>& image) {
  removePreviousTempSnapshotFile();
  planeSnapshot_ = QImage();
  if (image) planeSnapshot_ = imageFromRgba(*image);
  snapshotName_ = snapshotFilename(snapshotTitleOfPlane(plane), clock_());
  const QString folder = snapshotFolder();
  snapshotPath_ = folder.isEmpty() ? QString() : QDir(folder).filePath(*snapshotName_);
}

void VideoView::copy() {
  const int64_t plane = selectedPlane();
  if (!canPlaneSnapshotTaken(plane)) return;
  cleanupSnapshot();
  const bool taken = hasScreen();
  if (taken) takeSnapshot(plane, imageOfPlane(plane, false));
  if (!taken || planeSnapshot_.isNull()) {
    zelvoLog("VideoView: plane %lld gave no snapshot to copy", static_cast<long long>(plane));
    cleanupSnapshot();
    return;
  }
  // The clipboard keeps its own picture and name: what the wall does next cannot change
  // what a paste gets. Its file lies apart from the drag snapshots for the same reason.
  QString folder = snapshotFolder();
  if (!folder.isEmpty()) {
    QDir dir(folder);
    if (dir.mkpath(QStringLiteral("copy"))) {
      QFile::setPermissions(dir.filePath(QStringLiteral("copy")),
                            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
      folder = dir.filePath(QStringLiteral("copy"));
    } else {
      folder.clear();
    }
  }
  auto* data = new SnapshotMimeData(planeSnapshot_, folder, *snapshotName_);
  // The file the clipboard offers is the clipboard's: no later drag may take it back, only
  // the next copy, which replaces what the clipboard offers (and whose file, named in the
  // same second, must not be the old one).
  if (!clipboardSnapshotPath_.isEmpty()) QFile::remove(clipboardSnapshotPath_);
  clipboardSnapshotPath_ = data->filePath();
  if (!clipboardSnapshotPath_.isEmpty()) QFile::remove(clipboardSnapshotPath_);
  cleanupSnapshot();
  QGuiApplication::clipboard()->setMimeData(data);
}

// --- drag source ---

void VideoView::startPlaneDrag(QPointF point) {
  const int64_t plane = planeAtPoint(point);
  if (plane < 0) return;
  const QRectF cell = planeBoundsAtPoint(point);
  const bool snapshottable = canPlaneSnapshotTaken(plane);
  QImage image;
  if (hasScreen()) {
    std::optional<RgbaImage> tile;
    if (snapshottable) {
      ShownAndOwn images = shownAndOwnImagesOfPlane(plane);
      tile = std::move(images.shown);
      takeSnapshot(plane, images.own);
    } else {
      tile = dragImageOfPlane(plane);
    }
    if (tile) image = imageFromRgba(*tile);
  }

  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(PasteBoardTypePlaneDragged), planeDraggedData(plane));
  // No promised files here: the snapshot is written now, and a file manager copies it.
  if (snapshottable && !planeSnapshot_.isNull() && !snapshotPath_.isEmpty() &&
      writeSnapshotJpeg(planeSnapshot_, snapshotPath_))
    data->setUrls({QUrl::fromLocalFile(snapshotPath_)});

  QDrag drag(this);
  drag.setMimeData(data);
  if (!image.isNull()) {
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    drag.setPixmap(pixmap);
    drag.setHotSpot((point - cell.topLeft()).toPoint());
  }
  ownDragRunning_ = true;
  drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
  ownDragRunning_ = false;
  // The drag loop took the button's release.
  hideHighlight();
  cleanupSnapshot();
  dragging_ = false;
  flushPendingDrops();
  emit planeDragFinished();
}

// --- drop target ---

void VideoView::hideHighlight() {
  highlighted_.clear();
  changeScreen([](VideoViewScreen& s) { s.hideHighlight(); });
}

void VideoView::updateDropHighlight(const VideoViewDragContents& contents, QPointF point) {
  std::vector<int64_t> planes = dropHighlight(contents, planeAtPoint(point), firstPlaneInCurrentLayout(),
                                              lastPlaneInCurrentLayout(), boundQuery());
  // Most moves stay over the same planes.
  if (planes == highlighted_) return;
  highlighted_ = std::move(planes);
  changeScreen([shown = highlighted_](VideoViewScreen& s) {
    s.hideHighlight();
    for (int64_t plane : shown) s.showHighlight(static_cast<int>(plane));
  });
}

void VideoView::dragEnterEvent(QDragEnterEvent* event) {
  const VideoViewDragContents contents = VideoViewDragContents::of(event->mimeData(), event->source() != nullptr);
  const Qt::DropActions actions = dragOperationSupported(event->possibleActions(), contents);
  if (!contents.connectionTarget && event->mimeData() &&
      event->mimeData()->hasFormat(QString::fromLatin1(PasteBoardTypeConnectionTarget)))
    zelvoLog("VideoView: a favourite or an unreadable target from another application is refused");
  if (!actions) {
    event->ignore();
    return;
  }
  event->setDropAction(actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
  updateDropHighlight(contents, event->position());
}

void VideoView::dragMoveEvent(QDragMoveEvent* event) {
  const VideoViewDragContents contents = VideoViewDragContents::of(event->mimeData(), event->source() != nullptr);
  updateDropHighlight(contents, event->position());
  const Qt::DropActions actions = dragOperationSupported(event->possibleActions(), contents);
  // No answer rectangle: the highlight must follow every move.
  if (!actions || !prepareForDragOperation(contents, planeAtPoint(event->position()), boundQuery())) {
    event->ignore();
    return;
  }
  event->setDropAction(actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
}

void VideoView::dragLeaveEvent(QDragLeaveEvent* event) {
  hideHighlight();
  event->accept();
}

void VideoView::dropEvent(QDropEvent* event) {
  const VideoViewDragContents contents = VideoViewDragContents::of(event->mimeData(), event->source() != nullptr);
  const Qt::DropActions actions = dragOperationSupported(event->possibleActions(), contents);
  const VideoViewDrop drop =
      actions ? performDragOperation(contents, planeAtPoint(event->position()), boundQuery()) : VideoViewDrop{};
  hideHighlight();
  if (drop.kind == VideoViewDrop::None) {
    event->ignore();
    return;
  }
  event->setDropAction(actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
  event->accept();
  if (drop.kind == VideoViewDrop::ConnectionTarget) {
    setFocus(Qt::OtherFocusReason);
    activateWindow();
  }
  // Told after the drop event and the drag loop have returned: the controller may ask
  // for a login, which must not run inside the drag.
  pendingDrops_.push_back(drop);
  if (!ownDragRunning_)
    QMetaObject::invokeMethod(
        this, [this] { flushPendingDrops(); }, Qt::QueuedConnection);
}

void VideoView::flushPendingDrops() {
  if (ownDragRunning_) return;
  while (!pendingDrops_.empty()) {
    const VideoViewDrop drop = pendingDrops_.front();
    pendingDrops_.pop_front();
    deliverDrop(drop);
  }
}

void VideoView::deliverDrop(const VideoViewDrop& drop) {
  if (drop.kind == VideoViewDrop::ConnectionTarget)
    emit unlockedSignals().connectionTargetDropped(drop.plane, drop.data);
  else if (drop.kind == VideoViewDrop::PlaneDragged)
    emit unlockedSignals().planeDragged(drop.source, drop.plane);
}

}  // namespace zelvo
