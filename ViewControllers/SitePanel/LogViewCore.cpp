/*
 * Turns event records, system records and disconnections into row texts and icon names, and finds
 * where a repeated disconnection folds. Nothing here keeps state: the caller stamps the time and
 * adds the rows.
 */
#include "ViewControllers/SitePanel/LogViewCore.h"

#include "Network/Live/EventInfo.h"
#include "Network/Live/LiveEnumerations.h"
#include "Network/Live/SystemEventInfo.h"
#include "Network/NetworkClient.h"

namespace zelvo::logview {

std::vector<LogRow> eventRows(const EventInfo& info, const QString& siteName) {
  QString format;
  QString image;
  switch (info.type()) {
    case EventInfoTypeMotion:
      format = QStringLiteral("Motion %1 (%2)"), image = QString::fromLatin1(MotionImage);
      break;
    case EventInfoTypeSensor:
      format = QStringLiteral("Sensor %1 (%2)"), image = QString::fromLatin1(SensorImage);
      break;
    case EventInfoTypeTextIn:
      format = QStringLiteral("Text-In %1 (%2)"), image = QString::fromLatin1(TextInImage);
      break;
    default:
      return {};
  }
  std::vector<LogRow> rows;
  for (int64_t index = 0; index < info.cameraCount(); ++index) {
    // Camera indices count from 0 but the text counts from 1: an on index 0 at site Lobby reads
    // "Motion 1 (Lobby)".
    if (info.on(index)) rows.push_back({format.arg(index + 1).arg(siteName), image});
  }
  return rows;
}

std::vector<LogRow> systemRows(const SystemEventInfo& info, const QString& siteName) {
  std::vector<LogRow> rows;
  auto add = [&](bool on, const char* format, const char* image) {
    if (on) rows.push_back({QString::fromLatin1(format).arg(siteName), QString::fromLatin1(image)});
  };
  add(info.smartBad(), "S.M.A.R.T. Bad (%1)", SmartBadImage);
  add(info.smartTemperature(), "S.M.A.R.T. Temperature (%1)", SmartTemperatureImage);
  // Disk Bad shares the S.M.A.R.T. bad icon.
  add(info.diskBad(), "Disk Bad (%1)", SmartBadImage);
  add(info.recordDiskFull(), "Record Disk Full (%1)", RecordFullImage);
  return rows;
}

std::optional<LogRow> disconnectionRow(int reason, bool isSetupClient, const QString& siteName,
                                       const StreamError* error) {
  if (isSetupClient || reason == NetworkDisconnectionReasonLocal) return std::nullopt;
  const QString text = QString::fromStdString(NetworkDisconnectionDescription(reason, error));
  // The repeat key is the site and the reason words, so the same words for the same site fold,
  // while new words start a new row.
  return LogRow{QStringLiteral("Network Disconnected : %1 (%2)").arg(text, siteName),
                QString::fromLatin1(DisconnectedImage), LogRepeat{siteName, text}};
}

std::optional<size_t> foldTarget(const std::deque<LogCellInfo>& rows, const LogRepeat& repeat) {
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::optional<LogRepeat>& row = rows[i].repeat();
    // The walk from the newest row stops at the first row with no key, which is an event or system
    // row. Rows of other sites are passed over, and the first row of the same site decides. With
    // rows [B lost, A refused, Motion], a new "A refused" folds into row 1.
    if (!row) return std::nullopt;
    if (row->site != repeat.site) continue;
    if (row->words == repeat.words) return i;
    return std::nullopt;
  }
  return std::nullopt;
}

QString repeatedSubtitle(int count, const QString& firstArrival) {
  return QStringLiteral("%1 times since %2").arg(count).arg(firstArrival);
}

}  // namespace zelvo::logview
