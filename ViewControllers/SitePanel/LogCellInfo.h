#pragma once
// One row of the event log: what happened, when it arrived (as text) and its icon; for
// a disconnection also what makes it the same one again, and how often it came since
// when. A plain value: a copy is a new row with the same values.

#include <QImage>
#include <QString>
#include <optional>

namespace zelvo {

// What makes a disconnection the same one again: the site and the words of its end.
struct LogRepeat {
  QString site;
  QString words;
  friend bool operator==(const LogRepeat&, const LogRepeat&) = default;
};

class LogCellInfo {
 public:
  LogCellInfo() = default;
  LogCellInfo(QString title, QString subtitle, QImage image)
      : title_(std::move(title)), subtitle_(std::move(subtitle)), image_(std::move(image)) {}

  const QString& title() const { return title_; }
  const QString& subtitle() const { return subtitle_; }
  const QImage& image() const { return image_; }
  void setTitle(QString title) { title_ = std::move(title); }
  void setSubtitle(QString subtitle) { subtitle_ = std::move(subtitle); }
  void setImage(QImage image) { image_ = std::move(image); }

  // A disconnection's row: a repeat of it may fold into this row (none for other rows).
  const std::optional<LogRepeat>& repeat() const { return repeat_; }
  void setRepeat(std::optional<LogRepeat> repeat) { repeat_ = std::move(repeat); }
  // How many times the row's disconnection came, and the arrival of the first.
  int count() const { return count_; }
  const QString& firstArrival() const { return firstArrival_.isNull() ? subtitle_ : firstArrival_; }
  void setRepeated(int count, QString firstArrival) {
    count_ = count;
    firstArrival_ = std::move(firstArrival);
  }

 private:
  QString title_;
  QString subtitle_;
  QImage image_;
  std::optional<LogRepeat> repeat_;
  int count_ = 1;
  QString firstArrival_;
};

}  // namespace zelvo
