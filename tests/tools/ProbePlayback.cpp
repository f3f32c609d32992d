// The playback mode of zelvo-probe: connects the shared playback client through
// the connection manager, asks for the calendars, slices, sections and events
// given, plays, pauses and jumps, and prints every notification of the manager
// and the client as one JSON object per line.

#include "ProbePlayback.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "JsonLine.h"
#include "Network/ConnectionManager.h"
#include "Network/MediaFrame.h"
#include "Network/Playback/EventList.h"
#include "Network/Playback/PlaybackClient.h"
#include "Network/Playback/SectionList.h"
#include "Network/Playback/TimeSliceList.h"

namespace zelvo::probe {

namespace {

[[noreturn]] void usageError(const QString& message) {
  std::fprintf(stderr, "zelvo-probe: %s (see --playback --help)\n", message.toUtf8().constData());
  std::exit(2);
}

void print(const JsonLine& line) {
  std::fprintf(stdout, "%s\n", line.str().c_str());
  std::fflush(stdout);
}

// Splits on '-' and needs exactly three integer parts, with year 0 to 65535, month 1 to 12 and day
// 1 to 31. The day is not checked against the month, so "2026-02-31" passes these checks and goes
// on to Date.
std::optional<Date> parseDate(const QString& text) {
  const QStringList p = text.split('-');
  if (p.size() != 3) return std::nullopt;
  bool a = false, b = false, c = false;
  const int y = p[0].toInt(&a), m = p[1].toInt(&b), d = p[2].toInt(&c);
  if (!a || !b || !c || y < 0 || y > 65535 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  return Date(y, m, d);
}

// "2026-03-04T10:00:00"
std::optional<DateTime> parseDateTime(const QString& text) {
  // Needs exactly one 'T'. The date half goes through parseDate and the time half must be three
  // integers split on ':', with hour 0 to 23 and minute and second 0 to 59. Fractional seconds
  // such as "10:00:00.5" fail the integer conversion and give nullopt.
  const QStringList p = text.split('T');
  if (p.size() != 2) return std::nullopt;
  auto date = parseDate(p[0]);
  const QStringList t = p[1].split(':');
  if (!date || t.size() != 3) return std::nullopt;
  bool a = false, b = false, c = false;
  const int h = t[0].toInt(&a), mi = t[1].toInt(&b), s = t[2].toInt(&c);
  if (!a || !b || !c || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
  return DateTime(*date, Time(h, mi, s));
}

// Base 0 lets the text carry its own radix, after surrounding spaces are trimmed. "0x1F" is read
// as hex, a leading "0" as octal, and anything else as decimal. Any value above max, which
// defaults to 32 bits, gives nullopt, so "0x100000000" is rejected unless a larger max is passed.
std::optional<uint64_t> number(const QString& text, uint64_t max = 0xFFFFFFFFull) {
  bool ok = false;
  const qulonglong v = text.trimmed().toULongLong(&ok, 0);
  if (!ok || v > max) return std::nullopt;
  return v;
}

// Each date goes in as its quoted description, giving a JSON array of strings.
std::string datesJson(const std::vector<Date>& dates) {
  std::vector<std::string> quoted;
  for (const Date& d : dates) quoted.push_back(JsonLine::quote(d.description()));
  return JsonLine::array(quoted);
}

// The storage, page and offset go in that order as plain numbers, not strings.
std::string positionJson(const MediaPosition& p) {
  return JsonLine::array({std::to_string(p.storageID()), std::to_string(p.pageNumber()), std::to_string(p.pageOffset())});
}

// Adds one field for each user-info key the notification carries, in a fixed order, so one
// notification can fill several fields. n.get gives a null pointer for an absent key, and that is
// why every field is guarded.
JsonLine describe(const Notification& n) {
  JsonLine line;
  line.add("notification", n.name);
  if (auto* mode = n.get<int>(ConnectionManagerConnectionModeKey)) line.add("mode", *mode);
  // The error pointer may be null. It is handed on as it is, so the text depends on the reason
  // alone when no stream error came with it.
  if (auto* reason = n.get<int>(ConnectionManagerDisconnectionReasonKey))
    line.add("reason", *reason)
        .add("text", NetworkDisconnectionDescription(*reason, n.get<StreamError>(ConnectionManagerDisconnectionErrorKey)));
  if (auto* request = n.get<std::shared_ptr<const PlayRequest>>(PlaybackPlayRequestKey))
    line.add("request", (*request)->description());
  if (auto* frame = n.get<std::shared_ptr<const MediaFrame>>(PlaybackMediaFrameKey))
    line.add("type", (*frame)->type())
        .add("mediaID", (*frame)->mediaID())
        .add("channel", (*frame)->channel())
        .add("timeStamp", (*frame)->timeStamp())
        .add("dateTime", (*frame)->dateTime().description());
  if (auto* position = n.get<MediaPosition>(PlaybackMediaPositionKey)) line.addRaw("position", positionJson(*position));
  if (auto* visible = n.get<bool>(PlaybackVisibleKey)) line.add("visible", *visible);
  if (auto* reason = n.get<int>(PlaybackPauseReasonKey)) line.add("reason", *reason);
  if (auto* dates = n.get<std::vector<Date>>(PlaybackCalendarKey)) line.addRaw("dates", datesJson(*dates));
  // Each slice becomes its quoted description.
  if (auto* list = n.get<std::shared_ptr<const TimeSliceList>>(PlaybackTimeSliceListKey)) {
    std::vector<std::string> slices;
    for (const TimeSlice& s : (*list)->timeSlices()) slices.push_back(JsonLine::quote(s.description()));
    line.addRaw("slices", JsonLine::array(slices));
  }
  // The channel mask is written as an unsigned number next to the raw section values.
  if (auto* list = n.get<std::shared_ptr<const SectionList>>(PlaybackSectionListKey)) {
    std::vector<std::string> sections;
    for (int32_t s : (*list)->sections()) sections.push_back(std::to_string(s));
    line.add("channelMask", uint64_t((*list)->channelMask().asUint32())).addRaw("sections", JsonLine::array(sections));
  }
  // The hasPrev and hasNext flags show whether further pages of events exist on either side of
  // this one.
  if (auto* list = n.get<std::shared_ptr<const EventList>>(PlaybackEventListKey)) {
    std::vector<std::string> events;
    for (const EventListElement& e : (*list)->events()) events.push_back(JsonLine::quote(e.description()));
    line.add("hasPrev", (*list)->hasPrev()).add("hasNext", (*list)->hasNext()).addRaw("events", JsonLine::array(events));
  }
  return line;
}

}  // namespace

// Scans the raw arguments before any Qt parsing, so that main can hand over before its own parser
// rejects the playback options. Only an exact "--playback" after the program name matches;
// "--playback=1" does not.
bool wantsPlayback(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--playback") == 0) return true;
  return false;
}

// Needs the QCoreApplication that main has already built. Main-thread hops are installed before
// the shared client or the manager is touched.
int runPlayback() {
  QCoreApplication& app = *QCoreApplication::instance();
  installMainThreadHops();
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "With --playback: connects the playback client through the connection manager and prints every\n"
      "notification of the manager and the client as one JSON object per line. The requests given are\n"
      "made once the login succeeds; --pause-after pauses after that many frames, and the jumps are\n"
      "made once that pause is confirmed. Exits 0 after --time-limit seconds or once everything asked\n"
      "for has been answered and the playback has stopped; 1 when the connection fails.");
  parser.addHelpOption();
  parser.addPositionalArgument("host", "The recorder's address.");
  parser.addPositionalArgument("port", "The recorder's port.");
  QCommandLineOption playbackOption("playback", "Playback mode.");
  QCommandLineOption userOption("user", "The user name (default \"admin\").", "name", "admin");
  QCommandLineOption passwordOption("password", "The password (default empty).", "password", "");
  QCommandLineOption calendarOption("calendar", "Ask for the recording calendar.");
  QCommandLineOption eventCalendarOption("event-calendar", "Ask for the event calendar.");
  QCommandLineOption slicesOption("slices", "Ask for the time slices of a day: date,mask (2026-03-04,0x1).", "date,mask");
  QCommandLineOption sectionsOption("sections", "Ask for the sections of a day: date,mask.", "date,mask");
  QCommandLineOption eventsOption("events", "Ask for the events of a day: date,max-count.", "date,count");
  QCommandLineOption nextOption("events-next", "Then ask for the next page of events (the value sent).", "value");
  QCommandLineOption playOption("play", "Play: from,to,speed,mask[,direction] (times as 2026-03-04T10:00:00).",
                                "from,to,speed,mask[,dir]");
  QCommandLineOption audioOption("with-audio", "Play with audio.");
  QCommandLineOption pauseOption("pause-after", "Pause after this many frames.", "count");
  QCommandLineOption channelsOption("channels", "After the pause, change the channels to this mask.", "mask");
  QCommandLineOption jumpPositionOption("jump-position", "After the pause, jump: storage,page,offset,mediaID.",
                                        "s,p,o,id");
  QCommandLineOption jumpEventOption("jump-event", "After the pause, jump to this event of the list (0 first).",
                                     "index");
  QCommandLineOption timeOption("time-limit", "Stop after this many seconds (default 10).", "seconds", "10");
  parser.addOptions({playbackOption, userOption, passwordOption, calendarOption, eventCalendarOption, slicesOption,
                     sectionsOption, eventsOption, nextOption, playOption, audioOption, pauseOption, channelsOption,
                     jumpPositionOption, jumpEventOption, timeOption});
  // Handles --help and unknown options itself by printing and exiting, before any of the checks
  // below.
  parser.process(app);

  const QStringList positional = parser.positionalArguments();
  if (positional.size() != 2) usageError("give a host and a port");
  // Uses number, so the port may also be given in hex or octal; 0 is rejected separately because
  // the upper bound alone lets it through.
  const auto port = number(positional[1], 65535);
  if (!port || *port == 0) usageError("the port is a number from 1 to 65535");
  bool ok = false;
  const double timeLimit = parser.value(timeOption).toDouble(&ok);
  if (!ok || timeLimit <= 0) usageError("--time-limit takes a positive number of seconds");

  const auto& client = PlaybackClient::sharedClient();
  ConnectionManager& manager = ConnectionManager::sharedManager();
  // The atLogin actions all run in order when the login succeeds. Each confirmed pause runs one
  // afterPause action. expectedAnswers counts the requests whose replies must arrive before
  // finishing on its own.
  std::vector<std::function<void()>> atLogin, afterPause;
  int expectedAnswers = 0;

  // The value must be exactly "date,number", with the number fitting 32 bits. For example,
  // "2026-03-04,0x1" gives the date 2026-03-04 and the number 1.
  auto dayAndNumber = [&](const QCommandLineOption& option) {
    const QStringList p = parser.value(option).split(',');
    auto date = p.size() == 2 ? parseDate(p[0]) : std::nullopt;
    auto n = p.size() == 2 ? number(p[1]) : std::nullopt;
    if (!date || !n) usageError("--" + option.names().first() + " takes date,number");
    return std::pair(*date, uint32_t(*n));
  };
  if (parser.isSet(calendarOption)) {
    // Captures by reference are sound because these actions only run inside app.exec(), while the
    // locals of this function still exist.
    atLogin.push_back([&] { client->requestRecordingCalendar(); });
    ++expectedAnswers;
  }
  if (parser.isSet(eventCalendarOption)) {
    atLogin.push_back([&] { client->requestEventCalendar(); });
    ++expectedAnswers;
  }
  if (parser.isSet(slicesOption)) {
    const auto [day, n] = dayAndNumber(slicesOption);
    // The bound names are copied into plain locals so the lambda can capture them by value; a
    // C++17 lambda cannot capture structured bindings.
    const Date date = day;
    const uint32_t mask = n;
    atLogin.push_back([&, date, mask] { client->requestRecordingTimeSliceList(date, BitMask32(mask)); });
    ++expectedAnswers;
  }
  if (parser.isSet(sectionsOption)) {
    const auto [day, n] = dayAndNumber(sectionsOption);
    const Date date = day;
    const uint32_t mask = n;
    // Sections are asked for over the whole interval of the given day.
    atLogin.push_back([&, date, mask] { client->requestRecordingSectionList(Interval::intervalOfDate(date), BitMask32(mask)); });
    ++expectedAnswers;
  }
  if (parser.isSet(eventsOption)) {
    const auto [day, n] = dayAndNumber(eventsOption);
    const Date date = day;
    const uint32_t count = n;
    atLogin.push_back([&, date, count] { client->requestEventList(EventListRequest::eventListRequestOfDate(date, count)); });
    ++expectedAnswers;
    // --events-next is read only together with --events. Its request is queued at login right
    // after the first one, not sent on the first reply, and it adds its own expected answer.
    if (parser.isSet(nextOption)) {
      auto value = number(parser.value(nextOption));
      if (!value) usageError("--events-next takes a number");
      atLogin.push_back([&, v = uint32_t(*value)] { client->requestEventListContinue(v, true); });
      ++expectedAnswers;
    }
  }
  // Stays false without --play, so finishing then waits only for the answers. With --play it is
  // cleared by a pause that has nothing left to run.
  bool playing = false;
  if (parser.isSet(playOption)) {
    const QStringList p = parser.value(playOption).split(',');
    // With four fields the direction defaults to 1. The speed is capped at 0x7FFFFFFF so its value
    // also fits a signed 32-bit int.
    if (p.size() != 4 && p.size() != 5) usageError("--play takes from,to,speed,mask[,direction]");
    auto from = parseDateTime(p[0]), to = parseDateTime(p[1]);
    auto speed = number(p[2], 0x7FFFFFFF), mask = number(p[3]);
    auto direction = p.size() == 5 ? number(p[4]) : std::optional<uint64_t>(1);
    if (!from || !to || !speed || !mask || !direction) usageError("--play takes from,to,speed,mask[,direction]");
    // The request is built once here and captured by value for the login.
    auto request = PlayRequest::playRequestPlay(BitMask32(uint32_t(*mask)), Interval(*from, *to), int(*direction),
                                                uint32_t(*speed), parser.isSet(audioOption));
    atLogin.push_back([&, request] { client->play(request); });
    playing = true;
  }
  if (parser.isSet(channelsOption)) {
    auto mask = number(parser.value(channelsOption));
    if (!mask) usageError("--channels takes a 32-bit mask");
    // The new channel mask keeps the audio choice of --with-audio.
    afterPause.push_back([&, m = uint32_t(*mask)] { client->updateChannelMask(BitMask32(m), parser.isSet(audioOption)); });
  }
  // Each part may be up to 64 bits, and parts that fail to parse are dropped, so a short v also
  // catches bad parts. The first three must then fit 32 bits, while the media ID keeps all 64. For
  // example, "1,20,0x400,7" gives storage 1, page 20, offset 1024 and media ID 7.
  if (parser.isSet(jumpPositionOption)) {
    const QStringList p = parser.value(jumpPositionOption).split(',');
    std::vector<uint64_t> v;
    for (const QString& part : p)
      if (auto n = number(part, UINT64_MAX)) v.push_back(*n);
    if (p.size() != 4 || v.size() != 4 || v[0] > 0xFFFFFFFF || v[1] > 0xFFFFFFFF || v[2] > 0xFFFFFFFF)
      usageError("--jump-position takes storage,page,offset,mediaID");
    auto request = PlayRequest::playRequestJumpToPosition(MediaPosition(uint32_t(v[0]), uint32_t(v[1]), uint32_t(v[2])), v[3]);
    afterPause.push_back([&, request] { client->play(request); });
  }
  // Replaced by every event list that arrives, so a jump made later uses the latest page, which is
  // the next page when --events-next was given.
  std::shared_ptr<const EventList> lastEvents;
  if (parser.isSet(jumpEventOption)) {
    auto index = number(parser.value(jumpEventOption));
    if (!index) usageError("--jump-event takes an index");
    if (!parser.isSet(eventsOption)) usageError("--jump-event needs --events");
    // The index is checked only when the action runs, against the list held at that moment. An
    // index past the end prints to standard error and sends nothing.
    afterPause.push_back([&, i = size_t(*index)] {
      if (lastEvents && i < lastEvents->events().size())
        client->play(PlayRequest::playRequestJumpToEvent(lastEvents->events()[i]));
      else
        std::fprintf(stderr, "zelvo-probe: no event %zu in the list\n", i);
    });
  }
  // Left empty, frames are not counted and no pause is asked for.
  std::optional<uint64_t> pauseAfter;
  if (parser.isSet(pauseOption)) {
    pauseAfter = number(parser.value(pauseOption));
    if (!pauseAfter) usageError("--pause-after takes a count");
  }

  int exitCode = 0;
  bool finishing = false;
  // Only the first call counts; later calls, such as the time limit firing after a normal end,
  // change nothing. The quit comes after 500 ms whether or not a disconnection notification
  // arrives.
  auto finish = [&](int code) {
    if (finishing) return;
    finishing = true;
    exitCode = code;
    manager.disconnect();
    QTimer::singleShot(500, &app, [&app] { app.quit(); });
  };

  uint64_t frames = 0;
  int answers = 0;
  bool pauseAsked = false;
  size_t nextAfterPause = 0;
  // The probe is done only when every counted answer is in, no playback is running and every
  // after-pause action has been started.
  auto maybeDone = [&] {
    if (answers >= expectedAnswers && !playing && nextAfterPause >= afterPause.size()) finish(0);
  };
  std::vector<Observation> observations;
  // The observers below match only notifications whose object is this pointer, taken as the
  // NetworkClient base of the shared client.
  const void* clientObject = static_cast<const NetworkClient*>(client.get());
  for (const char* name :
       {PlaybackPlayRequestedNotification, PlaybackStartedNotification, PlaybackMediaFrameReceivedNotification,
        PlaybackPausedWithReasonNotification, PlaybackRecordingCalendarReceivedNotification,
        PlaybackRecordingTimeSliceListReceivedNotification, PlaybackRecordingSectionListReceivedNotification,
        PlaybackEventCalendarReceivedNotification, PlaybackEventListReceivedNotification})
    observations.emplace_back(NotificationCenter::defaultCenter(), name, clientObject, [&](const Notification& n) {
      print(describe(n));
      // The event-list key is dereferenced without a check, so this notification is taken to
      // always carry its list.
      if (n.name == PlaybackEventListReceivedNotification)
        lastEvents = *n.get<std::shared_ptr<const EventList>>(PlaybackEventListKey);
      // A pause is asked for only once, on exactly the given frame. For example, --pause-after 30
      // pauses on the 30th frame, and frames counted after that never ask again.
      if (n.name == PlaybackMediaFrameReceivedNotification && pauseAfter && ++frames == *pauseAfter && !pauseAsked) {
        pauseAsked = true;
        client->pause();
      }
      if (n.name == PlaybackPausedWithReasonNotification) {
        // A pause ends one playback; what was asked for after it starts the next.
        if (pauseAsked && nextAfterPause < afterPause.size()) {
          // Each confirmed pause starts the next action in the order queued above: channels, then
          // jump to a position, then jump to an event. When no actions are left, or the pause was
          // not asked for, the playback counts as over.
          afterPause[nextAfterPause++]();
        } else if (!pauseAsked || nextAfterPause >= afterPause.size()) {
          playing = false;
        }
      }
      // Only replies to requests count as answers; the progress notifications of a playback do
      // not.
      if (n.name != PlaybackMediaFrameReceivedNotification && n.name != PlaybackPlayRequestedNotification &&
          n.name != PlaybackStartedNotification && n.name != PlaybackPausedWithReasonNotification)
        ++answers;
      // Let the last notifications of a playback come in before finishing.
      QTimer::singleShot(300, &app, maybeDone);
    });
  // Every queued request and the play start here, in the order they were queued. With nothing
  // queued the probe ends at once with status 0.
  observations.push_back(manager.addObserver(ConnectionManagerLoginSucceedNotification, [&](const Notification& n) {
    print(describe(n));
    for (auto& action : atLogin) action();
    if (atLogin.empty()) finish(0);
  }));
  // A disconnection that comes before finish was called is a failure: the reason goes to standard
  // error, defaulting to a stream error when absent, and the exit status becomes 1. In every case
  // the loop quits on its next turn, sooner than finish's own timer.
  observations.push_back(manager.addObserver(ConnectionManagerDisconnectedNotification, [&](const Notification& n) {
    print(describe(n));
    const int* reason = n.get<int>(ConnectionManagerDisconnectionReasonKey);
    if (!finishing) {
      std::fprintf(stderr, "zelvo-probe: %s\n",
                   NetworkDisconnectionDescription(reason ? *reason : NetworkDisconnectionReasonStreamError,
                                                   n.get<StreamError>(ConnectionManagerDisconnectionErrorKey))
                       .c_str());
      finish(1);
    }
    QTimer::singleShot(0, &app, [&app] { app.quit(); });
  }));
  // The time limit ends with status 0 even when answers are still missing.
  QTimer::singleShot(int(timeLimit * 1000), &app, [&] { finish(0); });

  // Connects in playback mode, with "zelvo-probe" as the client's name.
  manager.connect(ConnectionManager::ConnectionModePlayback, positional[0].toStdString(), uint32_t(*port),
                  parser.value(userOption).toStdString(), parser.value(passwordOption).toStdString(),
                  std::string("zelvo-probe"));
  app.exec();
  // The observations are released here, before the locals their callbacks refer to go out of
  // scope.
  observations.clear();
  return exitCode;
}

}  // namespace zelvo::probe
