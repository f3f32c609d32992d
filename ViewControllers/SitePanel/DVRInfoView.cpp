/*
 * Draws a recorder's status page and keeps its child labels and alarm buttons in step with the
 * data the site panel pushes in. A view is built by replacePlaceholder or fillPlaceholder. Each
 * moves a form's widgets into the view, then calls awakeFromNib once to find the labels and
 * buttons by name. The update calls store counts, camera rows, masks and alarm states, then
 * schedule a repaint. Each resize recomputes how far the real size falls short of the 213 x 519
 * design. The width shortfall narrows the text fields and shifts the picture columns and alarm
 * buttons left. paintEvent draws the background strips and per-row pictures from a cache of loaded
 * images.
 */
#include "ViewControllers/SitePanel/DVRInfoView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "Foundation/Assert.h"
#include "Foundation/Log.h"
#include "Resources/Resources.h"
#include "ViewControllers/Store/SiteInfo.h"

namespace zelvo {

namespace {

// Offsets at the design size, turned to top-left coordinates: a picture whose bottom edge
// sat at y (counted up from the bottom) has its top at height - y - pictureHeight; with
// dH = 519 - height that is a fixed distance from the top.
constexpr double SiteBoxBottom = DVRInfoView::DesignHeight - 491.0;  // 28
// Vertical step between the four site-info strips: strip i has its bottom at 28 + 21 * i.
constexpr double SiteBoxSpacing = 21.0;
// Row i's background has its bottom at 127 + 26 * i (RowSpacing).
constexpr double RowBottom = DVRInfoView::DesignHeight - 392.0;        // 127
// The status pictures sit 3 above the row backgrounds, so row i's pictures end at 124 + 26 * i.
constexpr double IndicatorBottom = DVRInfoView::DesignHeight - 395.0;  // 124
constexpr double RowSpacing = 26.0;
// x positions at the design width; the column and right-hand values have changedViewWidthValue_
// subtracted when drawn, so they keep their distance from the right edge.
constexpr double SiteBoxLeft = 5.0;
constexpr double SiteBoxMiddle = 125.0;
constexpr double RowLeft = 1.0;
constexpr double RowRight = 87.0;
constexpr double VideoColumn = 95.0;
constexpr double MotionColumn = 117.0;
constexpr double SensorColumn = 139.0;
// Title width at the design width; resizeTextField subtracts the width shortfall, so a 200-wide
// view gives 81 - 13 = 68.
constexpr double CameraTextWidth = 81.0;
// The four info labels' width at the design width; a 200-wide view gives 125 - 13 = 112.
constexpr double InfoTextWidth = 125.0;

// A missing value reads as an empty string.
QString plain(const std::optional<QString>& text) { return text.value_or(QString()); }

// The drawing code names pictures with their extension ("right_dvr_video.png"); the extension is
// cut off, and the base name is looked up with "png" as its type.
QImage loadResourceImage(const QString& name) {
  QString base = name;
  if (base.endsWith(QLatin1String(".png"))) base.chop(4);
  return imageResource(base, QStringLiteral("png"));
}

}  // namespace

DVRInfoView::DVRInfoView(QWidget* parent) : QWidget(parent), loader_(loadResourceImage) {
  // paintEvent fills the exposed area white itself.
  setAutoFillBackground(false);
}

DVRInfoView::~DVRInfoView() = default;

DVRInfoView* DVRInfoView::replacePlaceholder(QWidget* placeholder) {
  ZELVO_PRECONDITION(placeholder != nullptr);
  QWidget* parent = placeholder->parentWidget();
  auto* view = new DVRInfoView(parent);
  view->setObjectName(placeholder->objectName());
  view->setGeometry(placeholder->geometry());
  view->setMinimumSize(placeholder->minimumSize());
  view->setMaximumSize(placeholder->maximumSize());
  view->setSizePolicy(placeholder->sizePolicy());
  // Taken as a copy: each setParent below removes a child from the placeholder's own list while
  // the loop runs.
  const QObjectList children = placeholder->children();
  for (QObject* child : children) {
    if (auto* widget = qobject_cast<QWidget*>(child)) {
      // Geometry and hidden state are read before setParent, because a reparented widget is hidden
      // and must be shown again.
      const QRect frame = widget->geometry();
      const bool hidden = widget->isHidden();
      widget->setParent(view);
      widget->setGeometry(frame);
      widget->setVisible(!hidden);
    }
  }
  const bool hidden = placeholder->isHidden();
  // In a page stack the view must take the placeholder's index and, if it was showing, its place
  // as the current page.
  if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
    // The page stack shows and hides its pages itself.
    const int page = stack->indexOf(placeholder);
    const bool current = stack->currentWidget() == placeholder;
    // Inserted before the placeholder is removed, so `page` is still the right index.
    stack->insertWidget(page, view);
    stack->removeWidget(placeholder);
    if (current) stack->setCurrentWidget(view);
  } else {
    // replaceWidget hands back the layout item that held the placeholder, and the caller owns it,
    // so it is deleted here.
    if (parent && parent->layout() && parent->layout()->indexOf(placeholder) >= 0)
      delete parent->layout()->replaceWidget(placeholder, view);
    view->setVisible(!hidden);
  }
  // Safe to delete only now: its children already belong to the view.
  delete placeholder;
  // Called after the children are moved, so findChild in awakeFromNib can see them.
  view->awakeFromNib();
  return view;
}

DVRInfoView* DVRInfoView::fillPlaceholder(QWidget* page) {
  ZELVO_PRECONDITION(page != nullptr);
  // The view is itself one of the page's children from here on, so the loop below skips it.
  auto* view = new DVRInfoView(page);
  view->setObjectName(page->objectName() + QStringLiteral("Status"));
  const QObjectList children = page->children();
  for (QObject* child : children) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || widget == view) continue;
    const QRect frame = widget->geometry();
    const bool hidden = widget->isHidden();
    widget->setParent(view);
    widget->setGeometry(frame);
    widget->setVisible(!hidden);
  }
  // A widget takes only one layout, so the form's layout is removed before the scroll area's
  // layout is installed.
  delete page->layout();
  // A page lower than the sixteen rows (a small window) scrolls them, so that the last
  // camera can still be read; the view keeps the page's width.
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  // The page is read, not typed into: Tab passes it by, as before it scrolled.
  scroll->setFocusPolicy(Qt::NoFocus);
  // With widgetResizable set, this minimum makes the scroll area scroll once the page is lower
  // than 519, instead of squeezing the rows.
  view->setMinimumHeight(static_cast<int>(DesignHeight));
  scroll->setWidget(view);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  // Awakened after the reparenting, so every moved label and button is found.
  view->awakeFromNib();
  return view;
}

void DVRInfoView::awakeFromNib() {
  // Only once: a second call would append every label and button to the arrays again and connect
  // each button twice.
  ZELVO_PRECONDITION(!awake_);
  awake_ = true;
  auto field = [this](const QString& name) {
    QLabel* label = findChild<QLabel*>(name);
    // Names, addresses and titles come from recorders and operators: never markup.
    if (label)
      label->setTextFormat(Qt::PlainText);
    else
      zelvoLog("DVRInfoView: no field %s", qPrintable(name));
    return label;
  };
  siteName_ = field(QStringLiteral("siteName"));
  address_ = field(QStringLiteral("address"));
  siteInfo_ = field(QStringLiteral("siteInfo"));
  userInfo_ = field(QStringLiteral("userInfo"));
  // Rows 0 to 15 look for "cameraText1" to "cameraText16" and "alarm1" to "alarm16".
  for (int row = 0; row < FieldCount; ++row) {
    if (QLabel* label = field(cameraTextName(row))) {
      cameraTextArray_.push_back(label);
      // The by-row table keeps a null where a label is missing; cameraTextArray_ holds only the
      // labels found.
      cameraTextByTag_[static_cast<size_t>(row)] = label;
    }
    if (auto* button = findChild<QAbstractButton*>(alarmButtonName(row))) {
      button->setCheckable(true);
      alarmButtonArray_.push_back(button);
      // The x is recorded before resizeView moves anything, so placeAlarmButtons can always shift
      // from the form's own position.
      alarmButtonDesignX_.push_back(button->x());
      // The row is captured, so a click on "alarm3" emits channel 2 with the button's new checked
      // state.
      connect(button, &QAbstractButton::clicked, this, [this, row](bool on) { emit changeAlarmState(row, on); });
    }
  }
  // Applies the current size to the labels and buttons just found.
  resizeView();
  // Unchecks every button, and hides each one at or past alarmCount_.
  enableAlarmButton(false);
}

void DVRInfoView::setImageLoader(ImageLoader loader) {
  loader_ = std::move(loader);
  // Emptied so that every picture is read again through the new loader.
  images_.clear();
  update();
}

// Contents.

void DVRInfoView::showSiteStatus(const SiteInfo* site) {
  // A label missing from the form is skipped.
  auto show = [](QLabel* field, const QString& text) {
    if (field) field->setText(text);
  };
  // No site: the labels are emptied and all counts become 0.
  if (!site) {
    show(siteName_, QString());
    show(address_, QString());
    show(siteInfo_, QString());
    show(userInfo_, QString());
    updateCameraCount(0, 0, 0);
    return;
  }
  show(siteName_, plain(site->name()));
  // With auto-detection on, "Auto Detection" stands in place of the address.
  show(address_, site->autoDetect().value_or(false) ? QStringLiteral("Auto Detection") : plain(site->address()));
  show(siteInfo_, plain(site->dvrInfo()));
  show(userInfo_, plain(site->user()));
  // Counts come from the recorder; they are bounded to what a 32-bit count holds.
  auto count = [](std::optional<qint64> value) {
    // A missing count becomes 0, and 5,000,000,000 becomes INT32_MAX (2147483647).
    return static_cast<int32_t>(std::clamp<qint64>(value.value_or(0), INT32_MIN, INT32_MAX));
  };
  updateCameraCount(count(site->cameraCount()), count(site->sensorCount()), count(site->alarmCount()));
}

// Only stores and repaints: the alarm buttons follow a new alarmCount only when enableAlarmButton
// or updateAlarmInfo runs.
void DVRInfoView::updateCameraCount(int32_t cameraCount, int32_t sensorCount, int32_t alarmCount) {
  cameraCount_ = cameraCount;
  sensorCount_ = sensorCount;
  alarmCount_ = alarmCount;
  update();
}

void DVRInfoView::updateCameraInfoArray(std::vector<CameraInfo> cameraInfo) {
  cameraInfo_ = std::move(cameraInfo);
  // Labels are filled before they are resized, and both happen before the repaint.
  updateCameraText();
  // The titles of newly shown rows take the width the view's size gives them.
  resizeTextField();
  update();
}

void DVRInfoView::updateMotionMask(BitMask32 mask) {
  motionMask_ = mask;
  update();
}

void DVRInfoView::updateSensorMask(BitMask32 mask) {
  sensorMask_ = mask;
  update();
}

void DVRInfoView::updateAlarmInfo(const std::optional<std::vector<AlarmCommand>>& alarmInfo) {
  alarmInfo_ = alarmInfo;
  // The buttons change at once; the view is not repainted, as the buttons are child widgets.
  updateAlarmButton();
}

QString DVRInfoView::stringByCameraInfo(const CameraInfo* info, int /*selectedCamera*/) {
  if (!info) return QString();
  const int32_t status = info->status();
  // Statuses 1, 2 and 3 show the title; any other status shows nothing.
  if (status == 1 || status == 2 || status == 3) return QString::fromStdString(info->titleWithDefaultValue());
  return QString();
}

// Names count from 1: row 0 is "cameraText1", channel 0 is "alarm1".
QString DVRInfoView::cameraTextName(int row) { return QStringLiteral("cameraText%1").arg(row + 1); }
QString DVRInfoView::alarmButtonName(int channel) { return QStringLiteral("alarm%1").arg(channel + 1); }

QLabel* DVRInfoView::textFieldForTag(int tag) const {
  // Found once, when the form was read: a camera table comes with every change of one
  // camera, and a recorder may have hundreds.
  if (tag < 0 || tag >= FieldCount) return nullptr;
  return cameraTextByTag_[static_cast<size_t>(tag)];
}

QAbstractButton* DVRInfoView::alarmButtonForTag(int tag) const {
  // Linear search by name; a tag outside 0 to 15 matches no name and yields null.
  for (QAbstractButton* button : alarmButtonArray_)
    if (button->objectName() == alarmButtonName(tag)) return button;
  return nullptr;
}

void DVRInfoView::updateCameraText() {
  // Each field is set once, to its camera's title or to nothing: a field that keeps
  // its text is not laid out and drawn again. Rows past the sixteenth have no field:
  // a recorder may report more cameras.
  for (int tag = 0; tag < FieldCount; ++tag) {
    QLabel* field = textFieldForTag(tag);
    if (!field) continue;
    const auto row = static_cast<size_t>(tag);
    // Labels for rows past the camera table are emptied, so a shorter table leaves no stale
    // titles.
    field->setText(row < cameraInfo_.size() ? stringByCameraInfo(&cameraInfo_[row], tag) : QString());
  }
}

// With alarmCount_ 4, alarm1 to alarm4 are shown and alarm5 to alarm16 hidden and unchecked; flag
// false also unchecks the shown ones, and flag true leaves their state.
void DVRInfoView::enableAlarmButton(bool flag) {
  for (int tag = 0; tag < FieldCount; ++tag) {
    QAbstractButton* button = alarmButtonForTag(tag);
    if (!button) continue;
    if (tag >= alarmCount_) {
      button->hide();
      button->setChecked(false);
    } else {
      button->show();
      if (!flag) button->setChecked(false);
    }
  }
}

void DVRInfoView::updateAlarmButton() {
  // No alarm list: the buttons below alarmCount_ (at most 16) are unchecked and disabled; a count
  // of 0 or less touches none.
  if (!alarmInfo_) {
    for (int tag = 0; tag < std::min<int32_t>(alarmCount_, FieldCount); ++tag) {
      if (QAbstractButton* button = alarmButtonForTag(tag)) {
        button->setChecked(false);
        button->setEnabled(false);
      }
    }
    return;
  }
  // Only the listed channels change; buttons for channels missing from the list keep their state.
  for (const AlarmCommand& alarm : *alarmInfo_) {
    // An output channel the view has no button for (16 and above, or a bad channel) is left out.
    if (alarm.channel() < 0 || alarm.channel() >= FieldCount) continue;
    if (QAbstractButton* button = alarmButtonForTag(static_cast<int>(alarm.channel()))) {
      button->setChecked(alarm.on());
      button->setEnabled(true);
    }
  }
}

// Size.

void DVRInfoView::resizeEvent(QResizeEvent* event) {
  // The base handler runs first, then the labels and buttons are laid out for the new size.
  QWidget::resizeEvent(event);
  resizeView();
}

void DVRInfoView::resizeView() {
  // Example: a 200 x 400 view gives 13 and 119.
  changedViewWidthValue_ = DesignWidth - width();
  changedViewHeightValue_ = DesignHeight - height();
  resizeTextField();
  resizeDVRInfoTextField();
  placeAlarmButtons();
}

void DVRInfoView::resizeTextField() {
  // Clamped at 0: a 100-wide view would give 81 - 113, so its titles get width 0.
  const int fieldWidth = std::max(0, static_cast<int>(CameraTextWidth - changedViewWidthValue_));
  // Only rows that have a camera are resized; updateCameraInfoArray resizes again when the table
  // grows.
  const size_t count = std::min(cameraInfo_.size(), static_cast<size_t>(FieldCount));
  for (size_t i = 0; i < count; ++i) {
    QLabel* field = textFieldForTag(static_cast<int>(i));
    if (!field) continue;
    field->resize(fieldWidth, field->height());
  }
}

void DVRInfoView::resizeDVRInfoTextField() {
  if (!siteName_) return;
  // All four labels take this width, and siteName's current height.
  const int fieldWidth = std::max(0, static_cast<int>(InfoTextWidth - changedViewWidthValue_));
  const int fieldHeight = siteName_->height();
  for (QLabel* field : {siteName_, address_, siteInfo_, userInfo_})
    if (field) field->resize(fieldWidth, fieldHeight);
}

void DVRInfoView::placeAlarmButtons() {
  // The buttons sit at the right end of their rows, as the picture columns do.
  for (size_t i = 0; i < alarmButtonArray_.size(); ++i) {
    QAbstractButton* button = alarmButtonArray_[i];
    // Example: a button placed at x 190 in the form moves to 177 in a 200-wide view; its y is
    // kept.
    button->move(static_cast<int>(alarmButtonDesignX_[i] - changedViewWidthValue_), button->y());
  }
}

// Drawing.

const QImage& DVRInfoView::image(const QString& name) const {
  // Linear search of the cache; each name is loaded once.
  for (const auto& [key, picture] : images_)
    if (key == name) return picture;
  // A failed load is cached as a null image too, so the message is logged once per name.
  images_.emplace_back(name, loader_ ? loader_(name) : QImage());
  if (images_.back().second.isNull()) zelvoLog("DVRInfoView: no image %s", qPrintable(name));
  return images_.back().second;
}

void DVRInfoView::drawImage(QPainter& painter, const QString& name, double x, double top, double width) const {
  const QImage& picture = image(name);
  // An unloaded picture draws nothing.
  if (picture.isNull()) return;
  // The logical size of the image, so a high-density picture draws at the same size as a plain
  // one.
  const QSizeF size = picture.deviceIndependentSize();
  const QRectF target(x, top, width < 0 ? size.width() : width, size.height());
  painter.drawImage(target, picture);
}

bool DVRInfoView::isBitSet(BitMask32 mask, int64_t bit) {
  // A mask has 32 channels; a recorder may report more cameras or sensors than that.
  return bit >= 0 && bit < BitMask32::BitCount && mask.isSet(static_cast<int>(bit));
}

void DVRInfoView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // Only the exposed area is cleared; the later calls draw over it in this order: strips, row
  // backgrounds, then the status pictures on top.
  painter.fillRect(event->rect(), Qt::white);
  drawSiteInfoBox(painter);
  drawBorder(painter);
  drawCameraState(painter);
  drawMotionEvent(painter);
  drawSensorEvent(painter);
}

void DVRInfoView::drawSiteInfoBox(QPainter& painter) {
  // The stretched centre piece: 125 at the design width, none at width 88 or less, where nothing
  // of the box is drawn.
  const double middle = SiteBoxMiddle - changedViewWidthValue_;
  if (middle <= 0) return;
  const QString left = QStringLiteral("right_info_bg_3.png");
  const QString centre = QStringLiteral("right_dvr_info_bg_2.png");
  const QString right = QStringLiteral("right_dvr_info_bg_1.png");
  const double leftWidth = image(left).deviceIndependentSize().width();
  // Each strip is a left cap, a centre stretched to `middle`, and a right cap; the top is the
  // strip's bottom minus the picture's height.
  for (int i = 0; i < 4; ++i) {
    drawImage(painter, left, SiteBoxLeft,
              SiteBoxBottom + SiteBoxSpacing * i - image(left).deviceIndependentSize().height());
    drawImage(painter, centre, SiteBoxLeft + leftWidth,
              SiteBoxBottom + SiteBoxSpacing * i - image(centre).deviceIndependentSize().height(), middle);
    drawImage(painter, right, SiteBoxLeft + leftWidth + middle,
              SiteBoxBottom + SiteBoxSpacing * i - image(right).deviceIndependentSize().height());
  }
}

void DVRInfoView::drawBorder(QPainter& painter) {
  // One background per row of the tallest column: 8 cameras, 16 sensors and 4 alarms give 16 rows.
  const int64_t rows = std::max<int64_t>({static_cast<int64_t>(cameraInfo_.size()), sensorCount_, alarmCount_});
  const QString left = QStringLiteral("right_dvr_camera_bg_1.png");
  const QString centre = QStringLiteral("right_dvr_camera_bg_2.png");
  const QString right = QStringLiteral("right_dvr_bg_3.png");
  const double leftWidth = image(left).deviceIndependentSize().width();
  // Nothing below the view's bottom edge can show: rows past it are not drawn.
  for (int64_t i = 0; i < rows && RowBottom + RowSpacing * i - RowSpacing <= height(); ++i) {
    const double bottom = RowBottom + RowSpacing * static_cast<double>(i);
    drawImage(painter, left, RowLeft, bottom - image(left).deviceIndependentSize().height());
    const double middle = RowRight - leftWidth - changedViewWidthValue_;
    // When the view is so narrow that no centre remains, drawing stops after the first row's left
    // piece.
    if (middle <= 0) return;
    drawImage(painter, centre, leftWidth, bottom - image(centre).deviceIndependentSize().height(), middle);
    drawImage(painter, right, RowRight - changedViewWidthValue_,
              bottom - image(right).deviceIndependentSize().height());
  }
}

size_t DVRInfoView::visibleRows(size_t rows) const {
  // Nothing below the view's bottom edge can show; a recorder may have hundreds of
  // cameras, of which a few rows fit.
  size_t shown = 0;
  while (shown < rows && IndicatorBottom + RowSpacing * static_cast<double>(shown) - RowSpacing <= height()) ++shown;
  return shown;
}

void DVRInfoView::drawCameraState(QPainter& painter) {
  const size_t rows = visibleRows(cameraInfo_.size());
  for (size_t i = 0; i < rows; ++i) {
    const CameraInfo& camera = cameraInfo_[i];
    QString name;
    // Order matters: rows past the reported camera count are dimmed whatever their status, status
    // 3 comes before the inactive check, and a status other than 1, 2 or 3 with covertLevel 1
    // draws nothing.
    if (static_cast<int64_t>(i) >= cameraCount_)
      name = QStringLiteral("right_dvr_video_dimmed.png");
    else if (camera.status() == 3)
      name = QStringLiteral("right_dvr_videoloss.png");
    else if (camera.status() == 2 || camera.covertLevel() != 1)
      name = QStringLiteral("right_dvr_inactive.png");
    else if (camera.status() == 1)
      name = QStringLiteral("right_dvr_video.png");
    else
      continue;
    drawImage(painter, name, VideoColumn - changedViewWidthValue_,
              IndicatorBottom + RowSpacing * static_cast<double>(i) - image(name).deviceIndependentSize().height());
  }
}

void DVRInfoView::drawMotionEvent(QPainter& painter) {
  const size_t rows = visibleRows(cameraInfo_.size());
  for (size_t i = 0; i < rows; ++i) {
    QString name;
    // Rows past the camera count are dimmed; the others are lit where their motion bit is set.
    if (static_cast<int64_t>(i) >= cameraCount_)
      name = QStringLiteral("right_dvr_motion_dimmed.png");
    else if (isBitSet(motionMask_, static_cast<int64_t>(i)))
      name = QStringLiteral("right_dvr_motion_select.png");
    else
      name = QStringLiteral("right_dvr_motion_normal.png");
    drawImage(painter, name, MotionColumn - changedViewWidthValue_,
              IndicatorBottom + RowSpacing * static_cast<double>(i) - image(name).deviceIndependentSize().height());
  }
}

void DVRInfoView::drawSensorEvent(QPainter& painter) {
  // Sensor rows come from the sensor count, not the camera table; a negative count gives none.
  const size_t rows = visibleRows(static_cast<size_t>(std::max<int64_t>(sensorCount_, 0)));
  for (size_t i = 0; i < rows; ++i) {
    const QString name = isBitSet(sensorMask_, static_cast<int64_t>(i)) ? QStringLiteral("right_dvr_sensor_select.png")
                                                                        : QStringLiteral("right_dvr_sensor_normal.png");
    drawImage(painter, name, SensorColumn - changedViewWidthValue_,
              IndicatorBottom + RowSpacing * static_cast<double>(i) - image(name).deviceIndependentSize().height());
  }
}

}  // namespace zelvo
