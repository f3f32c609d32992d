// The event log on the site panel's log page at the panel's own width (213), as the
// operator reads it: every row's whole text in its cell without scrolling sideways, and
// the X server's pointer (xdotool) resting on a row shows the row's whole text as its
// tool tip. With ZELVO_SCREENSHOT_DIR set, the page is saved there as log-213.png.
#include <gtest/gtest.h>

#include <QAbstractSocket>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "FakeTimerFactory.h"
#include "Resources/Resources.h"
#include "SitePanel/SitePanelFakes.h"
#include "ViewControllers/SitePanel/ImageAndSubTitleCell.h"
#include "ViewControllers/SitePanel/LogModel.h"
#include "ViewControllers/SitePanel/LogView.h"
#include "ViewControllers/SitePanel/LogViewController.h"
#include "ViewControllers/SitePanel/LogViewCore.h"
#include "ViewControllers/SitePanel/SitePanelController.h"
#include "support/SharedDeviceLock.h"
#include "support/Wait.h"
#include "support/XPointer.h"

namespace zelvo {
namespace {

// Renders rich text through `QTextDocument`, so a tool tip given as markup compares by its visible
// text alone.
QString plainText(const QString& richText) {
  QTextDocument document;
  document.setHtml(richText);
  return document.toPlainText();
}

// The window gets the panel's size and sits at `test::PointerArea`, where the pointer tests aim
// xdotool.
class SitePanelLogTest : public testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server (Xvfb)";
    window_.resize(213, 551);
    window_.move(test::PointerArea);
    panel_ = new SitePanelController(&window_);
    panel_->resize(213, 551);
    // The panel is awakened on the fake wall and fake timers, and `log_` is given its log view
    // before page 2 is selected.
    panel_->awake(wall_, &dvr_, timers_);
    log_.loadView(panel_->logView());
    panel_->selectPanel(2);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    // Found by object name, so renaming the table's object fails every test here at `SetUp`.
    table_ = panel_->logView()->findChild<QTableView*>(QStringLiteral("logTableView"));
    ASSERT_TRUE(table_);
  }

  // What a morning of two recorders leaves in the log, oldest first: one of them away
  // for five minutes, tried every 10 s.
  void fill() {
    struct Row {
      const char* title;
      const char* image;
      const char* time;
    } rows[] = {
        {"Motion 3 (Warehouse North)", "log_motion", "09:10:00"},
        {"Sensor 1 (Shop)", "log_sensor", "09:11:00"},
        {"S.M.A.R.T. Temperature (Warehouse North)", "log_smart temperature", "09:12:00"},
        {"Network Disconnected : Disconnected by remote site. (Warehouse North)", "log_disconnected", "09:13:00"},
    };
    // Four single entries, each with its own time and icon resource.
    for (const Row& row : rows)
      log_.addLogItem(QString::fromLatin1(row.title), QStringLiteral("2026-12-10 ") + QString::fromLatin1(row.time),
                      imageResource(QString::fromLatin1(row.image), QStringLiteral("png")));
    // One refused-connection error builds the row shared by every retry entry: its title and the
    // `repeat` value that lets the log fold repeats into a single row.
    const StreamError refused{QAbstractSocket::ConnectionRefusedError, "Connection refused"};
    const logview::LogRow away = *logview::disconnectionRow(8, false, QStringLiteral("Warehouse North"), &refused);
    // Thirty attempts 10 s apart, from 09:13:10 to 09:18:00. Passed with `away.repeat`, they fold
    // into one row whose subtitle names the count and the first time.
    for (int attempt = 1; attempt <= 30; ++attempt)
      log_.addLogItem(away.title,
                      QDateTime(QDate(2026, 12, 10), QTime(9, 13)).addSecs(10 * attempt).toString(
                          QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                      imageResource(QStringLiteral("log_disconnected"), QStringLiteral("png")), away.repeat);
    // Two later entries, so the folded row ends up neither first nor last.
    log_.addLogItem(QStringLiteral("Record Disk Full (Shop)"), QStringLiteral("2026-12-10 09:19:00"),
                    imageResource(QStringLiteral("log_record full"), QStringLiteral("png")));
    log_.addLogItem(QStringLiteral("Network Disconnected : Invalid password (Shop)"),
                    QStringLiteral("2026-12-10 09:20:00"),
                    imageResource(QStringLiteral("log_disconnected"), QStringLiteral("png")));
  }

  QWidget window_;
  test::FakePanelWall wall_;
  test::FakeDVRInfoView dvr_;
  test::FakeTimerFactory timers_;
  SitePanelController* panel_ = nullptr;
  LogViewController log_;
  QTableView* table_ = nullptr;
};

TEST_F(SitePanelLogTest, EveryRowsWholeTextIsReadAtThePanelsWidth) {
  fill();
  // More rows than the page holds bring the scroll bar, which narrows the column: the
  // rows are fitted again once it has.
  ASSERT_TRUE(test::waitUntil([&] {
    // Settled once every row's height equals the height the cell computes for the column's current
    // width, which covers the refit after the scroll bar appears.
    for (int row = 0; row < table_->model()->rowCount(); ++row)
      if (table_->rowHeight(row) != ImageAndSubTitleCell::rowHeight(
                                        ImageAndSubTitleCell::contentsOf(table_->model()->index(row, 0)),
                                        table_->columnWidth(0)))
        return false;
    return true;
  }));
  // Seven rows: the four single entries, the thirty retries folded into one, and the two later
  // entries.
  ASSERT_EQ(table_->model()->rowCount(), 7);
  // Rows are newest first: row 0 is the 09:20 entry, row 1 the 09:19 entry, and row 2 the folded
  // retries.
  EXPECT_EQ(table_->model()->index(2, 0).data(LogModel::SubtitleRole).toString(),
            QStringLiteral("30 times since 2026-12-10 09:13:10"));
  EXPECT_EQ(table_->horizontalScrollBar()->maximum(), 0) << "nothing to scroll sideways to";
  EXPECT_LE(table_->columnWidth(0), table_->viewport()->width());
  const QFontMetricsF title(ImageAndSubTitleCell::titleFont());
  const QFontMetricsF subtitle(ImageAndSubTitleCell::subtitleFont());
  for (int row = 0; row < table_->model()->rowCount(); ++row) {
    const QModelIndex index = table_->model()->index(row, 0);
    SCOPED_TRACE(index.data().toString().toStdString());
    const QRect cell = table_->visualRect(index);
    // The layout is recomputed for the cell's own rectangle. Joining its wrapped lines must give
    // back the whole text, so no line was cut short.
    const ImageAndSubTitleCell::Layout laid =
        ImageAndSubTitleCell::layout(QRectF(cell), ImageAndSubTitleCell::contentsOf(index));
    EXPECT_EQ(laid.titleLines.join(QString()), index.data().toString());
    EXPECT_EQ(laid.subtitleLines.join(QString()), index.data(LogModel::SubtitleRole).toString());
    // Lines are trimmed before measuring, so a space left at a wrap point doesn't count against
    // the width.
    for (const QString& line : laid.titleLines)
      EXPECT_LE(laid.title.x() + title.horizontalAdvance(line.trimmed()), table_->viewport()->width());
    for (const QString& line : laid.subtitleLines)
      EXPECT_LE(laid.subtitle.x() + subtitle.horizontalAdvance(line.trimmed()), table_->viewport()->width());
    // The subtitle block must end inside the cell. `QRect::bottom()` is one pixel above `top() +
    // height()`, hence the `+ 1`.
    EXPECT_LE(laid.subtitle.y() + subtitle.height() * laid.subtitleLines.size(), cell.bottom() + 1);
    // The tool tip is the title and subtitle on two lines.
    EXPECT_EQ(plainText(index.data(Qt::ToolTipRole).toString()),
              index.data().toString() + "\n" + index.data(LogModel::SubtitleRole).toString());
  }
  // The two disconnections name their reason on the page.
  EXPECT_GT(table_->rowHeight(0), 36);
  // A screenshot is saved only when the directory variable is set and non-empty.
  if (const QByteArray dir = qgetenv("ZELVO_SCREENSHOT_DIR"); !dir.isEmpty()) {
    EXPECT_TRUE(window_.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("log-213.png"))));
  }
}

// Needs both the X server and xdotool, because the tool tip must come from real pointer motion.
TEST_F(SitePanelLogTest, ThePointerRestingOnARowShowsItsWholeText) {
  if (!test::XPointer::available()) GTEST_SKIP() << "xdotool not installed";
  test::XPointer pointer;
  fill();
  QApplication::setActiveWindow(&window_);  // tool tips show over the active window
  ASSERT_TRUE(test::waitUntil([&] { return window_.isActiveWindow(); }));
  const QRect cell = table_->visualRect(table_->model()->index(0, 0));
  const QPoint at = table_->viewport()->mapToGlobal(cell.center());
  // Two moves with a pause between them, so the last is a movement onto the cell rather than a
  // pointer that was already resting there.
  ASSERT_TRUE(pointer.run({"mousemove", QString::number(at.x() - 5), QString::number(at.y()), "sleep", "0.1",
                           "mousemove", QString::number(at.x()), QString::number(at.y())}));
  ASSERT_TRUE(test::waitUntil([&] { return QToolTip::isVisible(); })) << "no tool tip";
  // Row 0 is the newest entry, so its tool tip is the 09:20 disconnection.
  EXPECT_EQ(plainText(QToolTip::text()),
            QStringLiteral("Network Disconnected : Invalid password (Shop)\n2026-12-10 09:20:00"));
  // Hidden before the pointer leaves, so the tool tip doesn't carry over into what runs next.
  QToolTip::hideText();
  // Away from the page.
  ASSERT_TRUE(pointer.run({"mousemove", QString::number(at.x() + 400), QString::number(at.y())}));
}

}  // namespace
}  // namespace zelvo
