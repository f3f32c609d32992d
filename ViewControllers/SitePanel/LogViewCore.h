#pragma once
// What the event log writes for each thing that happens on a site: the rows of an
// event record, of a system record and of a disconnection, and when a disconnection
// is the last one again. Plain functions, so the texts are checked without a window.

#include <QString>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "Network/ByteStream.h"
#include "ViewControllers/SitePanel/LogCellInfo.h"

namespace zelvo {

class EventInfo;
class SystemEventInfo;

namespace logview {

constexpr int MaxRows = 1000;

// Image names as the resources know them.
inline const char* const DisconnectedImage = "log_disconnected.png";
inline const char* const MotionImage = "log_motion.png";
inline const char* const SensorImage = "log_sensor.png";
inline const char* const TextInImage = "log_textin.png";
inline const char* const SmartBadImage = "log_smartbad.png";
inline const char* const SmartTemperatureImage = "log_smart temperature.png";
inline const char* const RecordFullImage = "log_record full.png";
inline const char* const BackgroundImage = "log_bg.png";

struct LogRow {
  QString title;
  QString imageName;
  // Disconnections only: a repeat folds into the row (see foldTarget).
  std::optional<LogRepeat> repeat = std::nullopt;
  friend bool operator==(const LogRow&, const LogRow&) = default;
};

// The rows of one event record of type 2 (motion), 3 (sensor) or 4 (text-in), in
// the order they are added: camera n = 1 up to the count, for each camera the record
// has on (EventInfo::on: a larger count than the mask's 32 cameras stops at camera 32).
// Any other type gives no row.
std::vector<LogRow> eventRows(const EventInfo& info, const QString& siteName);
// smartBad, smartTemperature, diskBad, recordDiskFull, in that order; the other
// four flags make no row.
std::vector<LogRow> systemRows(const SystemEventInfo& info, const QString& siteName);
// A row only for a live connection lost for a reason other than the user's own
// disconnect (0); remote-setup connections are never logged. A recorder cut for
// saying nothing is told by the time-out's words, with how long it was silent; a
// connection that failed or broke in a way the client can name says how
// ("Disconnected: connection refused").
std::optional<LogRow> disconnectionRow(int reason, bool isSetupClient, const QString& siteName,
                                       const StreamError* error = nullptr);

// A recorder that stays away ends a connection at every reconnection attempt, with the
// same words each time: left as rows, one outage would push every other row out of the
// log. The same end of the same site, with nothing else between, is one row that counts.
//
// The row of rows (newest first) that this repeat folds into: the row of the same site and
// words among the newest rows, while only other sites' disconnections stand above it.
// None when something else came since: an event or system row, or the same site ended in
// other words (its outage changed).
std::optional<size_t> foldTarget(const std::deque<LogCellInfo>& rows, const LogRepeat& repeat);
// The subtitle of a row that came count times, the first at firstArrival (a row's time).
QString repeatedSubtitle(int count, const QString& firstArrival);

}  // namespace logview
}  // namespace zelvo
