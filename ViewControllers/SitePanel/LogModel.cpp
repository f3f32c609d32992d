/*
 * Keeps the event log's rows in a deque, newest at index 0, and wraps each change in the matching
 * Qt model notifications. add is the entry point for new rows: logview::foldTarget decides whether
 * a disconnection repeats a recent row, which is then updated in place; otherwise prepend inserts
 * the row at the top.
 */
#include "ViewControllers/SitePanel/LogModel.h"

#include <QTextDocument>
#include <limits>

#include "ViewControllers/SitePanel/LogViewCore.h"

namespace zelvo {

LogModel::LogModel(QObject* parent) : QAbstractListModel(parent) {}

QString LogModel::toolTip(const LogCellInfo& item) {
  // convertFromPlainText escapes markup, so the tip shows the text exactly as written.
  const QString text = item.subtitle().isEmpty() ? item.title() : item.title() + QLatin1Char('\n') + item.subtitle();
  return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

int LogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant LogModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
  const LogCellInfo& item = items_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
      return item.title();
    case Qt::DecorationRole:
      return item.image().isNull() ? QVariant() : QVariant(item.image());
    case Qt::ToolTipRole:
      return toolTip(item);
    case SubtitleRole:
      return item.subtitle();
    case BackgroundImageRole:
      return background_.isNull() ? QVariant() : QVariant(background_);
    default:
      return {};
  }
}

Qt::ItemFlags LogModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
}

void LogModel::prepend(LogCellInfo item) {
  if (items_.size() >= static_cast<size_t>(logview::MaxRows)) {
    // The oldest row is the last index; it gets its own remove notification before the insert.
    const int last = static_cast<int>(items_.size()) - 1;
    beginRemoveRows({}, last, last);
    items_.pop_back();
    endRemoveRows();
  }
  beginInsertRows({}, 0, 0);
  items_.push_front(std::move(item));
  endInsertRows();
}

int LogModel::add(LogCellInfo item) {
  const std::optional<size_t> target = item.repeat() ? logview::foldTarget(items_, *item.repeat()) : std::nullopt;
  if (!target) {
    prepend(std::move(item));
    return 0;
  }
  LogCellInfo& row = items_[*target];
  // A count that could not grow stays: the row still says the outage goes on.
  const int count = row.count() < std::numeric_limits<int>::max() ? row.count() + 1 : row.count();
  // setRepeated must run before setSubtitle: on a first fold, firstArrival still falls back to the
  // subtitle, which holds the original time, and storing it here keeps that time once the subtitle
  // is rewritten. A row stamped T and hit twice more reads "3 times since T".
  row.setRepeated(count, row.firstArrival());
  row.setSubtitle(logview::repeatedSubtitle(count, row.firstArrival()));
  const int at = static_cast<int>(*target);
  emit dataChanged(index(at, 0), index(at, 0));
  return at;
}

void LogModel::clear() {
  beginResetModel();
  items_.clear();
  endResetModel();
}

}  // namespace zelvo
