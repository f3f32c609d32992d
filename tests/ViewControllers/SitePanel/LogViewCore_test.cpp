// The event log's rows: which rows each record makes, in which order and with which
// icon, and the list's bound of 1000 rows.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAbstractSocket>

#include "Network/ByteBuffer.h"
#include "Network/Live/EventInfo.h"
#include "Network/Live/LiveEnumerations.h"
#include "Network/Live/SystemEventInfo.h"
#include "Network/NetworkClient.h"
#include "QtPrinters.h"
#include "ViewControllers/SitePanel/LogModel.h"
#include "ViewControllers/SitePanel/LogViewCore.h"

namespace zelvo {
namespace logview {

// Lives in logview so gtest finds it by argument-dependent lookup and prints a LogRow as {title,
// image name} in failure messages.
void PrintTo(const LogRow& row, std::ostream* os) {
  *os << '{' << row.title.toStdString() << ", " << row.imageName.toStdString() << '}';
}

namespace {

// Packs the eight flags one byte each (1 or 0) in the order listed at Case below, and parses them
// with SystemEventInfo as the recorder's bytes would be.
SystemEventInfo systemInfo(std::array<bool, 8> flags) {
  uint8_t bytes[8];
  for (size_t i = 0; i < 8; ++i) bytes[i] = flags[i] ? 1 : 0;
  ByteBuffer buffer(bytes, sizeof bytes);
  return SystemEventInfo(buffer);
}

// One event record and the rows it must make.
struct EventCase {
  const char* name;
  int type;
  int64_t cameraCount;
  uint32_t mask;
  std::vector<LogRow> expected;  // in the order added: the last ends up on top
};

TEST(LogRows, EventRecordsMakeOneRowPerCameraCoveredByTheCount) {
  const QString motion = QString::fromLatin1(MotionImage);
  // Mask bits are cameras counted from 1, but only below the count. With count 4, 0x5 gives
  // cameras 1 and 3 and 0x10 (bit 4) gives none. With count 2, 0xFFFFFFFC leaves bits 0 and 1
  // clear and gives none.
  const EventCase cases[] = {
      {"mask 0x5 of 4 cameras: 1 then 3 (3 on top)", 2, 4, 0x5,
       {{"Motion 1 (Shop)", motion}, {"Motion 3 (Shop)", motion}}},
      {"a bit at the count is no camera", 2, 4, 0x10, {}},
      {"bits beyond the count are no cameras", 2, 2, 0xFFFFFFFC, {}},
      {"count 0", 2, 0, 0xFFFFFFFF, {}},
      {"sensor", 3, 16, 0x8000, {{"Sensor 16 (Shop)", QString::fromLatin1(SensorImage)}}},
      {"text-in", 4, 8, 0x2, {{"Text-In 2 (Shop)", QString::fromLatin1(TextInImage)}}},
      // The mask holds 32 cameras: a larger count never reaches a camera 33.
      {"count 40, bit 0: only camera 1", 2, 40, 0x1, {{"Motion 1 (Shop)", motion}}},
      {"count 255, bit 31: camera 32", 2, 255, 0x80000000, {{"Motion 32 (Shop)", motion}}},
      {"negative count", 2, -1, 0xFFFFFFFF, {}},
      {"type 1 (all) is no record of its own", 1, 4, 0xF, {}},
      {"type 5 (system) is no camera record", 5, 4, 0xF, {}},
      {"an unknown type", 0, 4, 0xF, {}},
  };
  for (const EventCase& c : cases) {
    SCOPED_TRACE(c.name);
    // EventInfo takes the camera count, then the mask, then the type.
    EXPECT_EQ(eventRows(EventInfo(c.cameraCount, c.mask, c.type), QStringLiteral("Shop")), c.expected);
  }
}

TEST(LogRows, SystemRecordsLogFourFlagsInTheirOrder) {
  // S.M.A.R.T. bad and disk bad both use this icon.
  const QString smartBad = QString::fromLatin1(SmartBadImage);
  struct Case {
    const char* name;
    std::array<bool, 8> flags;  // smartBad, smartTemperature, diskBad, recordBad, recordDiskFull,
                                // archiveDiskFull, gravity, fanFailure
    std::vector<LogRow> expected;
  } cases[] = {
      {"S.M.A.R.T. bad and disk bad share the icon; the disk row is added last, on top",
       {true, false, true, false, false, false, false, false},
       {{"S.M.A.R.T. Bad (Shop)", smartBad}, {"Disk Bad (Shop)", smartBad}}},
      {"the four logged flags",
       {true, true, true, false, true, false, false, false},
       {{"S.M.A.R.T. Bad (Shop)", smartBad},
        {"S.M.A.R.T. Temperature (Shop)", QString::fromLatin1(SmartTemperatureImage)},
        {"Disk Bad (Shop)", smartBad},
        {"Record Disk Full (Shop)", QString::fromLatin1(RecordFullImage)}}},
      {"fan failure alone", {false, false, false, false, false, false, false, true}, {}},
      {"record bad, archive disk full, gravity", {false, false, false, true, false, true, true, false}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only S.M.A.R.T. bad, S.M.A.R.T. temperature, disk bad and record disk full make rows, always
    // in that order. The other four flags make none.
    EXPECT_EQ(systemRows(systemInfo(c.flags), QStringLiteral("Shop")), c.expected);
  }
}

// A reason code, whether the client is a remote-setup one, and the title expected, where
// std::nullopt means no row. An optional stream error gives the cause.
TEST(LogRows, DisconnectionsOfLiveClientsWithAReason) {
  struct Case {
    const char* name;
    int reason;
    bool setupClient;
    std::optional<QString> title;
    std::optional<StreamError> error = std::nullopt;
  } cases[] = {
      {"closed by the recorder", 7, false, QStringLiteral("Network Disconnected : Disconnected by remote site. (Shop)")},
      {"unknown user", 3, false, QStringLiteral("Network Disconnected : Unknown user. (Shop)")},
      {"stream error", 8, false, QStringLiteral("Network Disconnected : Disconnected (Shop)")},
      // A connection that fails or breaks says how.
      {"refused", 8, false, QStringLiteral("Network Disconnected : Disconnected: connection refused (Shop)"),
       StreamError{QAbstractSocket::ConnectionRefusedError, "Connection refused"}},
      {"reset", 8, false,
       QStringLiteral("Network Disconnected : Disconnected: connection reset by the recorder (Shop)"),
       StreamError{QAbstractSocket::RemoteHostClosedError, "Connection reset by peer"}},
      {"unreachable", 8, false, QStringLiteral("Network Disconnected : Disconnected: no route to the recorder (Shop)"),
       StreamError{QAbstractSocket::NetworkError, "Host unreachable"}},
      {"not the protocol", 8, false,
       QStringLiteral("Network Disconnected : Disconnected: the recorder sent data that is not its protocol (Shop)"),
       StreamError{NetworkClientErrorPacketTooLarge, "Packet too large"}},
      // One the client cannot name says only that it ended.
      {"another socket error", 8, false, QStringLiteral("Network Disconnected : Disconnected (Shop)"),
       StreamError{QAbstractSocket::UnknownSocketError, "Unknown error"}},
      // A recorder cut for saying nothing: what happened, and for how long.
      {"a silent recorder cut", 8, false,
       QStringLiteral("Network Disconnected : Timed out: nothing received from the recorder for 16 s (Shop)"),
       StreamError{NetworkClientErrorReceiveTimedOut, "Timed out: nothing received from the recorder for 16 s"}},
      {"a login that never came", 8, false,
       QStringLiteral("Network Disconnected : Timed out: the recorder did not complete the login within 30 s (Shop)"),
       StreamError{NetworkClientErrorHandshakeTimedOut,
                   "Timed out: the recorder did not complete the login within 30 s"}},
      {"the user's own disconnect", 0, false, std::nullopt},
      {"a remote-setup connection closed by the recorder", 7, true, std::nullopt},
      {"a remote-setup login refused", 3, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no stream error, a null pointer is passed, and reason 8 then reads only "Disconnected".
    const auto row = disconnectionRow(c.reason, c.setupClient, QStringLiteral("Shop"), c.error ? &*c.error : nullptr);
    // A row exists only for a live client whose disconnect was not the user's own (reason 0);
    // remote-setup clients get none at all.
    ASSERT_EQ(row.has_value(), c.title.has_value());
    if (row) {
      EXPECT_EQ(row->title, *c.title);
      // Every disconnection row uses the same icon, whatever its cause.
      EXPECT_EQ(row->imageName, QString::fromLatin1(DisconnectedImage));
    }
  }
}

TEST(LogRows, SiteNamesAreTakenAsTheyAre) {
  // A name with a percent sign or markup is text, not a format or HTML.
  EXPECT_EQ(eventRows(EventInfo(1, 1, EventInfoTypeMotion), QStringLiteral("%1 <b>x</b>")).at(0).title, QStringLiteral("Motion 1 (%1 <b>x</b>)"));
  EXPECT_EQ(disconnectionRow(7, false, QStringLiteral("%2"))->title,
            QStringLiteral("Network Disconnected : Disconnected by remote site. (%2)"));
}

TEST(LogModel, NewestFirstAndAtMostAThousandRows) {
  LogModel model;
  // Fatal mode makes the tester abort on any model signal or index that breaks the item-model
  // rules while rows are added, dropped or cleared.
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  // Each prepend goes on top, so after 1000 of them "999" is first and "0" is last.
  for (int i = 0; i < MaxRows; ++i) model.prepend(LogCellInfo(QString::number(i), QString(), QImage()));
  ASSERT_EQ(model.rowCount(), MaxRows);
  EXPECT_EQ(model.items().front().title(), QStringLiteral("999"));
  EXPECT_EQ(model.items().back().title(), QStringLiteral("0"));

  int removed = 0, inserted = 0;
  QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&](const QModelIndex&, int first, int last) {
    removed += last - first + 1;
    // At the bound, the row dropped is the last one, index 999, and the new one is inserted at
    // index 0.
    EXPECT_EQ(first, MaxRows - 1);  // the oldest
  });
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
    inserted += last - first + 1;
    EXPECT_EQ(first, 0);
  });
  model.prepend(LogCellInfo(QStringLiteral("new"), QString(), QImage()));
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(inserted, 1);
  EXPECT_EQ(model.rowCount(), MaxRows);
  EXPECT_EQ(model.items().front().title(), QStringLiteral("new"));
  EXPECT_EQ(model.items().back().title(), QStringLiteral("1"));

  model.clear();
  EXPECT_EQ(model.rowCount(), 0);
}

// A recorder away for 30 reconnection attempts between two motion rows: three rows, the
// middle one saying how often and since when; the rows around it are as ever.
TEST(LogModel, ARecorderAwayForThirtyAttemptsIsOneRowBetweenTwoMotionRows) {
  LogModel model;
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  int inserted = 0, changed = 0;
  QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
  QObject::connect(&model, &QAbstractItemModel::dataChanged, [&] { ++changed; });
  // Each row gets a subtitle stamped at minute `minute` and carries its repeat value from the row
  // maker into the model.
  auto add = [&](const LogRow& row, int minute) {
    LogCellInfo item(row.title, QStringLiteral("2026-12-10 09:%1:00").arg(minute, 2, 10, QLatin1Char('0')), QImage());
    item.setRepeat(row.repeat);
    model.add(std::move(item));
  };
  const StreamError refused{QAbstractSocket::ConnectionRefusedError, "Connection refused"};
  add(eventRows(EventInfo(4, 0x1, EventInfoTypeMotion), QStringLiteral("Shop")).at(0), 0);
  // Thirty refused attempts at minutes 01 to 30, all for the same site and with the same cause.
  for (int attempt = 1; attempt <= 30; ++attempt) add(*disconnectionRow(8, false, QStringLiteral("Yard"), &refused), attempt);
  add(eventRows(EventInfo(4, 0x2, EventInfoTypeMotion), QStringLiteral("Shop")).at(0), 31);

  ASSERT_EQ(model.rowCount(), 3);
  const auto& rows = model.items();
  EXPECT_EQ(rows[0].title(), QStringLiteral("Motion 2 (Shop)"));
  EXPECT_EQ(rows[0].subtitle(), QStringLiteral("2026-12-10 09:31:00"));
  EXPECT_EQ(rows[1].title(), QStringLiteral("Network Disconnected : Disconnected: connection refused (Yard)"));
  // The folded row keeps the stamp of its first attempt, minute 01, and counts all thirty.
  EXPECT_EQ(rows[1].subtitle(), QStringLiteral("30 times since 2026-12-10 09:01:00"));
  EXPECT_EQ(rows[2].title(), QStringLiteral("Motion 1 (Shop)"));
  EXPECT_EQ(rows[2].subtitle(), QStringLiteral("2026-12-10 09:00:00"));
  EXPECT_EQ(inserted, 3);
  // The first attempt inserted a row; the other 29 each changed it in place, so there are 3
  // inserts in all.
  EXPECT_EQ(changed, 29);
}

// Which disconnections fold into a row: the same end of the same site, with only other
// sites' disconnections above it; anything else between starts a new row.
TEST(LogModel, OnlyTheSameEndOfTheSameSiteWithNothingElseBetweenFolds) {
  const StreamError refused{QAbstractSocket::ConnectionRefusedError, "Connection refused"};
  const StreamError reset{QAbstractSocket::RemoteHostClosedError, "Connection reset by peer"};
  // "A refused", "A reset", "A closed", "B refused", "motion".
  auto row = [&](const std::string& what) -> LogRow {
    if (what == "motion") return eventRows(EventInfo(1, 1, EventInfoTypeMotion), QStringLiteral("A")).at(0);
    const QString site = QString::fromStdString(what.substr(0, 1));
    const std::string end = what.substr(2);
    if (end == "closed") return *disconnectionRow(NetworkDisconnectionReasonRemoteClosed, false, site);
    return *disconnectionRow(8, false, site, end == "refused" ? &refused : &reset);
  };
  // Shows a folded row as its title with " xN" appended when its count is above 1.
  auto shown = [](const LogCellInfo& item) {
    std::string text = item.title().toStdString();
    if (item.count() > 1) text += " x" + std::to_string(item.count());
    return text;
  };
  const std::string aRefused = "Network Disconnected : Disconnected: connection refused (A)";
  const std::string bRefused = "Network Disconnected : Disconnected: connection refused (B)";
  const std::string aReset = "Network Disconnected : Disconnected: connection reset by the recorder (A)";
  const std::string aClosed = "Network Disconnected : Disconnected by remote site. (A)";
  const struct {
    const char* name;
    std::vector<std::string> added;
    // With A, B, A, B, A, each A folds over the B above it because only another site's
    // disconnection lies between, giving B x2 on top and A x3 below. An event between, or a change
    // of end, starts a new row instead.
    std::vector<std::string> rows;  // newest first
  } cases[] = {
      {"the same end again", {"A refused", "A refused", "A refused"}, {aRefused + " x3"}},
      {"two recorders away together", {"A refused", "B refused", "A refused", "B refused", "A refused"},
       {bRefused + " x2", aRefused + " x3"}},
      {"the same words of another site", {"A refused", "B refused"}, {bRefused, aRefused}},
      {"the site's end changed", {"A refused", "A reset", "A refused"}, {aRefused, aReset, aRefused}},
      {"an event between", {"A refused", "motion", "A refused"}, {aRefused, "Motion 1 (A)", aRefused}},
      {"closed, then refused at each attempt", {"A closed", "A refused", "A refused", "A refused"},
       {aRefused + " x3", aClosed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogModel model;
    for (const std::string& what : c.added) {
      const LogRow added = row(what);
      // All rows get the same subtitle, so only title, repeat and order decide the folding.
      LogCellInfo item(added.title, QStringLiteral("now"), QImage());
      item.setRepeat(added.repeat);
      model.add(std::move(item));
    }
    std::vector<std::string> rows;
    for (const LogCellInfo& item : model.items()) rows.push_back(shown(item));
    EXPECT_EQ(rows, c.rows);
  }
}

// A full log folds a repeat without dropping a row, and a new row still drops the oldest.
TEST(LogModel, AFullLogFoldsWithoutDroppingARow) {
  LogModel model;
  const StreamError refused{QAbstractSocket::ConnectionRefusedError, "Connection refused"};
  // 999 rows, one short of the bound.
  for (int i = 0; i < MaxRows - 1; ++i) model.prepend(LogCellInfo(QString::number(i), QString(), QImage()));
  const LogRow away = *disconnectionRow(8, false, QStringLiteral("Yard"), &refused);
  // The first disconnection fills row 1000; the next two fold into it, so "0" is not dropped.
  for (int attempt = 0; attempt < 3; ++attempt) {
    LogCellInfo item(away.title, QStringLiteral("then"), QImage());
    item.setRepeat(away.repeat);
    model.add(std::move(item));
  }
  ASSERT_EQ(model.rowCount(), MaxRows);
  EXPECT_EQ(model.items().back().title(), QStringLiteral("0"));
  EXPECT_EQ(model.items().front().count(), 3);
  // A new, different row is still prepended at the bound, and it drops "0".
  model.add(LogCellInfo(QStringLiteral("new"), QString(), QImage()));
  ASSERT_EQ(model.rowCount(), MaxRows);
  EXPECT_EQ(model.items().back().title(), QStringLiteral("1"));
}

TEST(LogModel, RowsAreShownNeverSelectedOrEdited) {
  LogModel model;
  QImage icon(24, 24, QImage::Format_ARGB32);
  icon.fill(Qt::red);
  QImage background(212, 36, QImage::Format_ARGB32);
  background.fill(Qt::white);
  // The background image is set on the model and returned for every row under BackgroundImageRole.
  model.setBackgroundImage(background);
  model.prepend(LogCellInfo(QStringLiteral("Motion 1 (Shop)"), QStringLiteral("Dec 10, 2026, 9:30:00 AM"), icon));
  const QModelIndex row = model.index(0, 0);
  // Title, subtitle, icon and background are each read through their own role.
  EXPECT_EQ(row.data(Qt::DisplayRole).toString(), QStringLiteral("Motion 1 (Shop)"));
  EXPECT_EQ(row.data(LogModel::SubtitleRole).toString(), QStringLiteral("Dec 10, 2026, 9:30:00 AM"));
  EXPECT_EQ(row.data(Qt::DecorationRole).value<QImage>(), icon);
  EXPECT_EQ(row.data(LogModel::BackgroundImageRole).value<QImage>(), background);
  // Rows can be neither selected nor edited.
  EXPECT_FALSE(model.flags(row) & Qt::ItemIsSelectable);
  EXPECT_FALSE(model.flags(row) & Qt::ItemIsEditable);
}

TEST(LogCellInfo, ACopyIsANewRow) {
  LogCellInfo first(QStringLiteral("Motion 1 (Shop)"), QStringLiteral("then"), QImage());
  // Changing the copy leaves the first row's title and subtitle as they were.
  LogCellInfo copy = first;
  copy.setSubtitle(QStringLiteral("now"));
  copy.setTitle(QStringLiteral("Motion 2 (Shop)"));
  EXPECT_EQ(first.subtitle(), QStringLiteral("then"));
  EXPECT_EQ(first.title(), QStringLiteral("Motion 1 (Shop)"));
}

}  // namespace
}  // namespace logview
}  // namespace zelvo
