/*
 * Paints list rows made of an optional picture, a title and an optional grey subtitle, wraps both
 * texts to the row's width, and sizes rows to fit them. paint and sizeHint both read a row's model
 * roles through contentsOf and rely on the same layout. The layout puts the picture at the left,
 * wraps the title in the room to its right and places the subtitle under the title. rowHeight
 * measures that layout, and drawInterior draws it clipped to the row. The functions in
 * subtitlecell hold the geometry, so measuring and drawing agree.
 */
#include "ViewControllers/SitePanel/ImageAndSubTitleCell.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "ViewControllers/SitePanel/LogModel.h"

namespace zelvo {

namespace subtitlecell {

QRectF imageRect(const QRectF& frame, QSizeF imageSize) {
  // 5 in from the left, centred, with the centring offset rounded up, then 1 up: a 40-high row
  // with a 16-high picture puts it at y + 11.
  return QRectF(frame.x() + 5, frame.y() - 1 + std::ceil((frame.height() - imageSize.height()) / 2), imageSize.width(),
                imageSize.height());
}

QRectF titleRect(const QRectF& frame, QSizeF imageSize, QSizeF titleSize) {
  // The title starts 12 past the picture; its width is cut to the room left, which is never
  // negative.
  const double x = frame.x() + imageSize.width() + 12;
  const double room = std::max(0.0, frame.x() + frame.width() - x);
  return QRectF(x, frame.y() + 1, std::min(titleSize.width(), room), titleSize.height());
}

QRectF subtitleRect(const QRectF& frame, const QRectF& title, bool hasSubtitle) {
  if (!hasSubtitle) return QRectF();
  // The subtitle starts under the title at the title's x and takes the rest of the row's width;
  // its height is the whole row's, so it runs past the bottom and drawInterior clips it.
  const double width = title.x() > frame.x() ? frame.width() - (title.x() - frame.x()) : frame.width();
  return QRectF(title.x(), title.y() + title.height(), width, frame.height());
}

QStringList wrapLines(const QString& text, const QFont& font, double width) {
  QStringList lines;
  if (text.isEmpty()) return lines;
  // A space before a colon ("Network Disconnected : Invalid password") is no place for a
  // break: a line starting with the colon reads as a fragment. It is laid out as a
  // no-break space of the same width; the lines are cut from the text as it is.
  QString laidOut = text;
  // One character replaced by one, so every line's textStart and textLength still index the
  // original text.
  for (qsizetype i = 0; i + 1 < laidOut.size(); ++i)
    if (laidOut[i] == QLatin1Char(' ') && laidOut[i + 1] == QLatin1Char(':')) laidOut[i] = QChar(0x00A0);
  QTextLayout layout(laidOut, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  // A line takes at least one character, however narrow the room.
  const double lineWidth = std::max(1.0, width);
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(lineWidth);
    // Cut from the original, so the space before a colon comes back as an ordinary space.
    lines << text.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  return lines;
}

QSizeF wrappedSize(const QStringList& lines, const QFont& font) {
  if (lines.isEmpty()) return QSizeF(0, 0);
  const QFontMetricsF metrics(font);
  double width = 0;
  // The widest line, trimmed of the spaces left at breaks and rounded up; the height is one line
  // height per line.
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line.trimmed()));
  return QSizeF(std::ceil(width), metrics.height() * lines.size());
}

bool isGroupCell(bool hasImage, const QString& title) { return !hasImage && !title.isEmpty(); }

// 3 points of room are added to the picture's width beside the text; the height is kept.
QSizeF cellSize(QSizeF base, QSizeF imageSize) { return QSizeF(base.width() + imageSize.width() + 3, base.height()); }

}  // namespace subtitlecell

ImageAndSubTitleCell::ImageAndSubTitleCell(QObject* parent) : QStyledItemDelegate(parent) {}

QFont ImageAndSubTitleCell::titleFont() {
  QFont font = QGuiApplication::font();
  font.setPointSizeF(11);
  return font;
}

QFont ImageAndSubTitleCell::subtitleFont() {
  QFont font(QStringLiteral("Helvetica"));
  font.setPointSizeF(10);
  return font;
}

QColor ImageAndSubTitleCell::subtitleColor() { return QColor(120, 120, 120); }

// The texts and pictures come from the display, decoration and LogModel roles; a missing picture
// reads as a null image.
ImageAndSubTitleCell::Contents ImageAndSubTitleCell::contentsOf(const QModelIndex& index) {
  Contents contents;
  contents.title = index.data(Qt::DisplayRole).toString();
  contents.image = index.data(Qt::DecorationRole).value<QImage>();
  contents.subTitleText = index.data(LogModel::SubtitleRole).toString();
  contents.backgroundImage = index.data(LogModel::BackgroundImageRole).value<QImage>();
  return contents;
}

namespace {
// Lines are broken this far inside the room, so that no glyph touches the row's edge.
constexpr double WrapInset = 3;
// Under the last line of a grown row.
constexpr double BottomMargin = 1;
}  // namespace

ImageAndSubTitleCell::Layout ImageAndSubTitleCell::layout(const QRectF& frame, const Contents& contents) {
  Layout result;
  const QSizeF imageSize = contents.image.isNull() ? QSizeF(0, 0) : QSizeF(contents.image.size());
  result.image = subtitlecell::imageRect(frame, imageSize);
  const QFont title = titleFont();
  // The same room titleRect gives: a 200-wide row with a 16-wide picture has 172, and the title is
  // wrapped at 169.
  const double titleRoom = frame.x() + frame.width() - (frame.x() + imageSize.width() + 12);
  result.titleLines = subtitlecell::wrapLines(contents.title, title, titleRoom - WrapInset);
  result.title = subtitlecell::titleRect(frame, imageSize, subtitlecell::wrappedSize(result.titleLines, title));
  const bool hasSubtitle = !contents.subTitleText.isEmpty();
  result.subtitle = subtitlecell::subtitleRect(frame, result.title, hasSubtitle);
  if (hasSubtitle)
    result.subtitleLines =
        subtitlecell::wrapLines(contents.subTitleText, subtitleFont(), result.subtitle.width() - WrapInset);
  return result;
}

int ImageAndSubTitleCell::rowHeight(const Contents& contents, double width) {
  // Laid out at the origin, so the title's bottom edge is also its height from the row's top.
  const Layout laid = layout(QRectF(0, 0, width, RowHeight), contents);
  const double subtitle = QFontMetricsF(subtitleFont()).height() * laid.subtitleLines.size();
  const double needed = laid.title.y() + laid.title.height() + subtitle + BottomMargin;
  // Title bottom, subtitle lines and bottom margin, rounded up, but never below RowHeight.
  return std::max(RowHeight, static_cast<int>(std::ceil(needed)));
}

void ImageAndSubTitleCell::drawInterior(QPainter& painter, const QRectF& frame, const Contents& contents) {
  painter.save();
  // The subtitle's rectangle runs past the row's bottom: nothing may spill into the next row.
  painter.setClipRect(frame, Qt::IntersectClip);
  // The background is stretched over the whole row, under everything else.
  if (!contents.backgroundImage.isNull()) painter.drawImage(frame, contents.backgroundImage);

  const Layout laid = layout(frame, contents);
  if (!contents.image.isNull()) {
    painter.drawImage(laid.image, contents.image);
  } else {
    painter.fillRect(laid.image, Qt::gray);  // of zero size: nothing shows
  }

  auto drawLines = [&painter](const QStringList& lines, const QRectF& box, const QFont& font, const QColor& colour) {
    const double lineHeight = QFontMetricsF(font).height();
    painter.setFont(font);
    painter.setPen(colour);
    // Each line gets its own line-high box; the width gets WrapInset back, as the lines were
    // broken that far inside the room.
    for (qsizetype i = 0; i < lines.size(); ++i)
      painter.drawText(
          QRectF(box.x(), box.y() + lineHeight * static_cast<double>(i), box.width() + WrapInset, lineHeight),
          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines[i].trimmed());
  };
  // A title squeezed to zero width is not drawn.
  if (!laid.titleLines.isEmpty() && laid.title.width() > 0)
    drawLines(laid.titleLines, laid.title, titleFont(), QGuiApplication::palette().color(QPalette::Text));
  if (!laid.subtitleLines.isEmpty()) drawLines(laid.subtitleLines, laid.subtitle, subtitleFont(), subtitleColor());
  // Undoes the clip, font and pen for the next row.
  painter.restore();
}

void ImageAndSubTitleCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
  drawInterior(*painter, QRectF(option.rect), contentsOf(index));
}

QSize ImageAndSubTitleCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const Contents contents = contentsOf(index);
  const QFontMetricsF metrics(titleFont());
  const QSizeF imageSize = contents.image.isNull() ? QSizeF(0, 0) : QSizeF(contents.image.size());
  // Without a width to fit, the title on one line; with one, as high as its wrapped text.
  const int height = option.rect.width() > 0 ? rowHeight(contents, option.rect.width()) : RowHeight;
  // The width is the title on one line plus the picture, with no wrapping.
  return subtitlecell::cellSize(QSizeF(metrics.horizontalAdvance(contents.title), height), imageSize).toSize();
}

}  // namespace zelvo
