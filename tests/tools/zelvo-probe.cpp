// zelvo-probe: connects a live or a remote-setup client to a recorder (or to the
// recorder emulator), optionally asks for video and audio and sends one command,
// and prints every notification it receives as one JSON object per line, until a
// number of media frames or a time limit is reached. A test tool.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/MainThread.h"
#include "Foundation/NotificationCenter.h"
#include "JsonLine.h"
#include "ProbePlayback.h"
#include "Network/CodecInfo.h"
#include "Network/Live/LiveClient.h"
#include "Network/MediaFrame.h"
#include "Network/NetworkClient.h"
#include "Network/Setup/SetupClient.h"

using namespace zelvo;
using probe::JsonLine;

namespace {

// Serialises whole lines, because some notifications are handled on the network thread rather than
// the main thread.
std::mutex outputMutex;

// Flushes after each line so that a reader on a pipe gets every notification as soon as it is
// printed.
void printLine(const JsonLine& line) {
  std::lock_guard lock(outputMutex);
  std::fprintf(stdout, "%s\n", line.str().c_str());
  std::fflush(stdout);
}

// Copies the code's four bytes in host memory order and turns each non-printable byte into '?'. A
// zero byte is left as it is, so the string still holds a NUL character at that place, since its
// length is always 4.
std::string tagText(uint32_t code) {
  char text[5] = {};
  std::memcpy(text, &code, 4);
  for (char& c : text)
    if (c && (c < 0x20 || c > 0x7E)) c = '?';
  return std::string(text, 4);
}

// Gives the camera as a complete JSON object in a string, ready to be placed raw in an array. The
// colour becomes four numbers: brightness, contrast, hue and saturation.
std::string cameraJson(const CameraInfo& camera) {
  JsonLine line;
  line.add("number", camera.number())
      .add("title", camera.title())
      .add("status", camera.status())
      .add("covertLevel", camera.covertLevel())
      .add("ptzAvailability", camera.ptzAvailability())
      .add("audioAvailability", camera.audioAvailability())
      .addRaw("color", JsonLine::array({std::to_string(camera.color().brightness),
                                        std::to_string(camera.color().contrast),
                                        std::to_string(camera.color().hue),
                                        std::to_string(camera.color().saturation)}));
  return line.str();
}

// Gives an alarm as a complete JSON object in a string for the raw alarms array.
std::string alarmJson(const AlarmCommand& alarm) {
  return JsonLine()
      .add("channel", alarm.channel())
      .add("enable", alarm.enable())
      .add("on", alarm.on())
      .add("title", alarm.title())
      .str();
}

// Tries string, then int32, then bool, and otherwise reads a CameraColor. If the variant holds any
// other alternative, std::get throws std::bad_variant_access.
std::string valueJson(const CameraInfoValue& value) {
  if (auto* text = std::get_if<std::string>(&value)) return JsonLine::quote(*text);
  if (auto* number = std::get_if<int32_t>(&value)) return std::to_string(*number);
  if (auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
  const CameraColor& c = std::get<CameraColor>(value);
  return JsonLine::array({std::to_string(c.brightness), std::to_string(c.contrast), std::to_string(c.hue),
                          std::to_string(c.saturation)});
}

// Gives each label as a quoted JSON string.
std::string labelsJson(const std::vector<std::string>& labels) {
  std::vector<std::string> quoted;
  for (const auto& label : labels) quoted.push_back(JsonLine::quote(label));
  return JsonLine::array(quoted);
}

// Accepts from count - optional up to count fields, each a signed 64-bit integer after trimming,
// with base 0 as in hex "0x10". For example, count 3 with optional 1 takes "1,2" as [1, 2] and
// "1,2,3" as [1, 2, 3], but rejects "1" and "1,2,3,4". An empty field fails.
std::optional<std::vector<int64_t>> numbers(const QString& text, int count, int optional = 0) {
  QStringList parts = text.split(',');
  if (parts.size() < count - optional || parts.size() > count) return std::nullopt;
  std::vector<int64_t> values;
  for (const QString& part : parts) {
    bool ok = false;
    qlonglong v = part.trimmed().toLongLong(&ok, 0);
    if (!ok) return std::nullopt;
    values.push_back(v);
  }
  return values;
}

// Unlike numbers, the text is not trimmed, so surrounding spaces make the conversion fail. Hex and
// octal are accepted, and values above 32 bits are rejected.
std::optional<uint32_t> mask(const QString& text) {
  bool ok = false;
  qulonglong v = text.toULongLong(&ok, 0);
  if (!ok || v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(v);
}

// Exits with status 2, kept apart from status 1, which means a failed connection.
[[noreturn]] void usageError(const QString& message) {
  std::fprintf(stderr, "zelvo-probe: %s (see --help)\n", message.toUtf8().constData());
  std::exit(2);
}

}  // namespace

// The application object comes first because runPlayback takes it from
// QCoreApplication::instance(). The playback check comes before this parser, which does not know
// the playback options and would reject them.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (probe::wantsPlayback(argc, argv)) return probe::runPlayback();
  QCoreApplication::setApplicationName("zelvo-probe");
  // Installed before any client is created.
  installMainThreadHops();

  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Connects a live client (or, with --setup, a remote-setup client) to a recorder and prints every\n"
      "notification it receives as one JSON object per line: the notification's name, its user info and\n"
      "the client's tables it announces; media frames as type, channel, size, time stamp and codec tags.\n"
      "Commands given below are sent once the login succeeds. Stops after --frames frames or\n"
      "--time-limit seconds, whichever comes first, and exits 0; a connection that fails or ends early\n"
      "exits 1 with the disconnection reason's text on standard error.");
  parser.addHelpOption();
  parser.addPositionalArgument("host", "The recorder's address.");
  parser.addPositionalArgument("port", "The recorder's port (a recorder's setup port is its port + 2).");
  QCommandLineOption setupOption("setup", "Connect a remote-setup client instead of a live client.");
  QCommandLineOption userOption("user", "The user name (default \"admin\").", "name", "admin");
  QCommandLineOption passwordOption("password", "The password (default empty).", "password", "");
  QCommandLineOption videoOption("video", "Ask for video of the cameras in this 32-bit mask (e.g. 0x5).", "mask");
  QCommandLineOption audioOption("audio", "Ask for audio of the cameras in this 32-bit mask.", "mask");
  QCommandLineOption ptzOption("ptz", "Send a PTZ command: channel,command,argument1[,argument2].", "c,cmd,a1[,a2]");
  QCommandLineOption presetGoOption("preset-go", "Move a camera to a preset: camera,preset.", "camera,preset");
  QCommandLineOption presetSaveOption("preset-save", "Save a preset with a label (cut to 16 bytes): camera,preset,label.",
                                      "camera,preset,label");
  QCommandLineOption alarmOption("alarm-out", "Switch an alarm output: channel,on|off.", "channel,on|off");
  QCommandLineOption keyOption("key", "(--setup) Send a key event: key,state[,character code].", "key,state[,char]");
  QCommandLineOption clickOption("click", "(--setup) Click the primary button at x,y.", "x,y");
  QCommandLineOption mouseOption("mouse", "(--setup) Send one mouse event: state,x,y (2 down, 3 up).", "state,x,y");
  QCommandLineOption framesOption(
      "frames", "Stop after this many media frames (with --setup: OSD pictures; 0: no limit; default 0).", "count", "0");
  QCommandLineOption timeOption("time-limit", "Stop after this many seconds (default 10; at most 86400).", "seconds",
                                "10");
  // Taken before this parser runs; listed so that --help names it.
  QCommandLineOption playbackOption(
      "playback", "Connect a playback client instead, with options of its own (see zelvo-probe --playback --help).");
  parser.addOptions({playbackOption, setupOption, userOption, passwordOption, videoOption, audioOption, ptzOption,
                     presetGoOption, presetSaveOption, alarmOption, keyOption, clickOption, mouseOption, framesOption,
                     timeOption});
  // Prints help or an option error and exits by itself when asked to.
  parser.process(app);

  QStringList positional = parser.positionalArguments();
  if (positional.size() != 2) usageError("give a host and a port");
  bool ok = false;
  // Unlike the playback mode, the port is read as decimal only.
  unsigned port = positional[1].toUInt(&ok);
  if (!ok || port == 0 || port > 65535) usageError("the port must be 1 to 65535");
  // --frames is read as decimal, and 0 means no limit.
  qlonglong frameLimit = parser.value(framesOption).toLongLong(&ok);
  if (!ok || frameLimit < 0) usageError("--frames takes a count");
  double timeLimit = parser.value(timeOption).toDouble(&ok);
  // The limit becomes a timer of int milliseconds.
  if (!ok || !(timeLimit > 0 && timeLimit <= 86400))
    usageError("--time-limit takes a number of seconds above 0, at most 86400");
  bool setup = parser.isSet(setupOption);

  // Every command is checked before connecting; sending them waits for the login.
  std::vector<std::function<void()>> commands;
  // client is the base used to connect, disconnect and match notifications. Exactly one of live
  // and setupClient also holds it, as the typed pointer the commands use.
  std::shared_ptr<NetworkClient> client;
  std::shared_ptr<LiveClient> live;
  std::shared_ptr<SetupClient> setupClient;
  if (setup) {
    setupClient = SetupClient::create();
    client = setupClient;
    // Options that only a live client can serve are refused before connecting.
    for (const auto* option : {&videoOption, &audioOption, &ptzOption, &presetGoOption, &presetSaveOption, &alarmOption})
      if (parser.isSet(*option)) usageError("--" + option->names().first() + " needs a live client");
    if (parser.isSet(keyOption)) {
      // Takes two or three values. The character code defaults to 0 and is cast to int8_t, so only
      // its low byte is kept.
      auto v = numbers(parser.value(keyOption), 3, 1);
      if (!v) usageError("--key takes key,state[,character]");
      KeyInput input{static_cast<int>((*v)[0]), static_cast<int>((*v)[1]),
                     static_cast<int8_t>(v->size() > 2 ? (*v)[2] : 0)};
      // Captures the shared pointer by reference; it lives until main returns, which is after the
      // loop.
      commands.push_back([&setupClient, input] { setupClient->sendKeyInput(input); });
    }
    if (parser.isSet(clickOption)) {
      auto v = numbers(parser.value(clickOption), 2);
      if (!v) usageError("--click takes x,y");
      // The integer coordinates are converted to doubles for QPointF.
      QPointF point((*v)[0], (*v)[1]);
      commands.push_back([&setupClient, point] { setupClient->sendMouseClickAtPoint(point); });
    }
    if (parser.isSet(mouseOption)) {
      auto v = numbers(parser.value(mouseOption), 3);
      if (!v) usageError("--mouse takes state,x,y");
      int state = static_cast<int>((*v)[0]);
      QPointF point((*v)[1], (*v)[2]);
      commands.push_back([&setupClient, state, point] { setupClient->sendMouseInputState(state, point); });
    }
  } else {
    live = LiveClient::create();
    client = live;
    for (const auto* option : {&keyOption, &clickOption, &mouseOption})
      if (parser.isSet(*option)) usageError("--" + option->names().first() + " needs --setup");
    if (parser.isSet(ptzOption)) {
      // Takes three or four values. The command, the second value, is passed first and the channel
      // second; a missing second argument is sent as 0.
      auto v = numbers(parser.value(ptzOption), 4, 1);
      if (!v) usageError("--ptz takes channel,command,argument1[,argument2]");
      auto a = *v;
      commands.push_back([&live, a] {
        live->sendPTZCommand(static_cast<int>(a[1]), a[0], a[2], a.size() > 3 ? a[3] : 0);
      });
    }
    if (parser.isSet(presetGoOption)) {
      auto v = numbers(parser.value(presetGoOption), 2);
      if (!v) usageError("--preset-go takes camera,preset");
      auto a = *v;
      commands.push_back([&live, a] { live->sendPTZMovePresetCommandWithCamera(a[0], a[1]); });
    }
    if (parser.isSet(presetSaveOption)) {
      // The label is everything after the second comma, commas included. For example, "1,3,Gate,
      // north" gives camera 1, preset 3 and the label "Gate, north". The label is passed on
      // without being shortened here.
      QString text = parser.value(presetSaveOption);
      QStringList parts = text.split(',');
      if (parts.size() < 3) usageError("--preset-save takes camera,preset,label");
      auto v = numbers(parts[0] + "," + parts[1], 2);
      if (!v) usageError("--preset-save takes camera,preset,label");
      std::string label = text.section(',', 2).toStdString();
      auto a = *v;
      commands.push_back([&live, a, label] { live->sendPTZSavePresetCommandWithCamera(a[0], a[1], label); });
    }
    if (parser.isSet(alarmOption)) {
      // With anything but exactly two parts, channelOk stays false, so the test below stops before
      // reading parts[1]. The channel accepts hex or octal.
      QStringList parts = parser.value(alarmOption).split(',');
      bool channelOk = false;
      int64_t channel = parts.size() == 2 ? parts[0].toLongLong(&channelOk, 0) : 0;
      if (!channelOk || (parts[1] != "on" && parts[1] != "off")) usageError("--alarm-out takes channel,on|off");
      bool on = parts[1] == "on";
      commands.push_back([&live, channel, on] { live->sendAlarmOutChannel(channel, on); });
    }
    // The masks go last: what the recorder answers to the commands then comes
    // before its media.
    if (parser.isSet(videoOption)) {
      // The mask is captured as an optional and is known to hold a value by the time the command
      // runs.
      auto m = mask(parser.value(videoOption));
      if (!m) usageError("--video takes a 32-bit mask");
      commands.push_back([&live, m] { live->sendVideoChannelMask(BitMask32(*m)); });
    }
    if (parser.isSet(audioOption)) {
      auto m = mask(parser.value(audioOption));
      if (!m) usageError("--audio takes a 32-bit mask");
      commands.push_back([&live, m] { live->sendAudioChannelMask(BitMask32(*m)); });
    }
  }

  int exitCode = 0;
  bool finishing = false;
  bool loggedIn = false;
  qlonglong frames = 0;
  // Only the first call counts. The timer quits after 2 seconds even if the disconnection
  // notification never arrives.
  auto finish = [&](int code) {
    if (finishing) return;
    finishing = true;
    exitCode = code;
    client->disconnect();
    // The disconnection notification (reason 0) ends the loop; quit anyway if it does not come.
    QTimer::singleShot(2000, &app, [&app] { app.quit(); });
  };

  NotificationCenter& center = NotificationCenter::defaultCenter();
  std::vector<Observation> observations;
  // Each observed notification of this client prints one line: the name first, then whatever
  // describe adds, which may be nothing when describe is null.
  auto observe = [&](const std::string& name, std::function<void(const Notification&, JsonLine&)> describe) {
    observations.emplace_back(center, name, client.get(), [name, describe](const Notification& n) {
      JsonLine line;
      line.add("notification", name);
      if (describe) describe(n, line);
      printLine(line);
    });
  };

  observe(NetworkWillConnectNotification, nullptr);
  // For a live client, the count of cameras with preset labels and the HTTP streaming support are
  // added to the line. The queued commands then run in the order they were pushed.
  observe(NetworkLoginSucceedNotification, [&](const Notification&, JsonLine& line) {
    if (live) {
      line.add("presetLabelCameras", static_cast<int64_t>(live->PTZPresetLabels()->size()));
      line.add("supportsHTTPStreaming", live->isSupportingHTTPStreaming());
    }
    loggedIn = true;
    for (auto& command : commands) command();
  });
  observe(NetworkDisconnectedNotification, [&](const Notification& n, JsonLine& line) {
    // A missing reason is shown as -1.
    int reason = n.get<int>(NetworkDisconnectionReasonKey) ? *n.get<int>(NetworkDisconnectionReasonKey) : -1;
    const auto* error = n.get<StreamError>(NetworkDisconnectionErrorKey);
    // The words the application shows for this end.
    const std::string words = NetworkDisconnectionDescription(reason, error);
    line.add("reason", reason).add("description", words);
    if (error) line.add("error", error->description);
    // finishing is already set when the probe itself asked to disconnect, and then nothing is an
    // error. Otherwise the exit status becomes 1, and finishing is set directly so that a later
    // finish call does not disconnect again.
    if (!finishing) {
      std::string text = words;
      // An end the words do not name keeps the socket's own.
      if (error && !NetworkDisconnectionErrorDescription(reason, error)) text += " (" + error->description + ")";
      std::fprintf(stderr, "zelvo-probe: %s\n", text.c_str());
      finishing = true;
      exitCode = 1;
    }
    // Quits on the next loop turn, after this line has been printed.
    QTimer::singleShot(0, &app, [&app] { app.quit(); });
  });

  if (live) {
    observe(LiveMediaFrameReceivedNotification, [&](const Notification& n, JsonLine& line) {
      // Video frames are labelled "video" and every other frame type "audio". Codec tags are added
      // only when the frame yields codec information.
      if (auto* frame = n.get<std::shared_ptr<const MediaFrame>>(LiveMediaFrameKey)) {
        const MediaFrame& f = **frame;
        line.add("type", f.type() == MediaFrameTypeVideo ? "video" : "audio")
            .add("channel", f.channel())
            .add("size", static_cast<int64_t>(f.mediaDataSize()))
            .add("timeStamp", static_cast<uint64_t>(f.timeStamp()))
            .add("timeStampScale", static_cast<int64_t>(f.timeStampScale()));
        CodecInfo codec;
        if (f.getCodecInfo(&codec)) {
          std::vector<std::string> tags;
          for (uint32_t code : codec.codes) tags.push_back(JsonLine::quote(tagText(code)));
          line.addRaw("codec", JsonLine::array(tags));
        }
      }
      // Frames are counted only when a limit is set. finish is deferred to the event loop rather
      // than called inside the notification. Frames that arrive before the disconnection may
      // schedule it again, which does nothing because finish is idempotent.
      if (frameLimit > 0 && ++frames >= frameLimit) QTimer::singleShot(0, &app, [&] { finish(0); });
    });
    // An update may carry a camera ID, a type, a single value, the whole camera table or several
    // of these; a field is added for each one present.
    observe(LiveCameraInfoUpdatedNotification, [&](const Notification& n, JsonLine& line) {
      if (auto* id = n.get<int64_t>(LiveDeviceIDKey)) line.add("camera", *id);
      if (auto* type = n.get<int>(LiveCameraInfoUpdatedTypeKey)) line.add("type", *type);
      if (auto* value = n.get<CameraInfoValue>(LiveCameraInfoUpdatedValueKey)) line.addRaw("value", valueJson(*value));
      if (auto* table = n.get<CameraInfoArray>(LiveCameraInfoArrayKey)) {
        std::vector<std::string> cameras;
        for (const auto& camera : **table) cameras.push_back(cameraJson(camera));
        line.addRaw("cameras", JsonLine::array(cameras));
      }
    });
    // The event's mask is written as a signed 64-bit number.
    observe(LiveEventReceivedNotification, [&](const Notification& n, JsonLine& line) {
      if (auto* info = n.get<std::shared_ptr<const EventInfo>>(LiveEventInfoKey))
        line.add("type", (*info)->type())
            .add("cameraCount", (*info)->cameraCount())
            .add("mask", static_cast<int64_t>((*info)->mask()));
    });
    // The disk, recording and hardware health flags of a system event are copied one by one.
    observe(LiveSystemEventReceivedNotification, [&](const Notification& n, JsonLine& line) {
      if (auto* info = n.get<std::shared_ptr<const SystemEventInfo>>(LiveSystemEventInfoKey)) {
        const SystemEventInfo& s = **info;
        line.add("smartBad", s.smartBad())
            .add("smartTemperature", s.smartTemperature())
            .add("diskBad", s.diskBad())
            .add("recordBad", s.recordBad())
            .add("recordDiskFull", s.recordDiskFull())
            .add("archiveDiskFull", s.archiveDiskFull())
            .add("gravity", s.gravity())
            .add("fanFailure", s.fanFailure());
      }
    });
    // The channel is added when present, along with the full alarm table when it comes with the
    // notification.
    observe(LiveAlarmStatusUpdatedNotification, [&](const Notification& n, JsonLine& line) {
      if (auto* id = n.get<int64_t>(LiveDeviceIDKey)) line.add("channel", *id);
      if (auto* table = n.get<AlarmCommandArray>(LiveAlarmCommandArrayKey)) {
        std::vector<std::string> alarms;
        for (const auto& alarm : **table) alarms.push_back(alarmJson(alarm));
        line.addRaw("alarms", JsonLine::array(alarms));
      }
    });
    // The labels are added as a JSON array of strings, next to the camera they belong to.
    observe(LivePTZPresetLabelsReceivedNotification, [&](const Notification& n, JsonLine& line) {
      if (auto* id = n.get<int64_t>(LiveDeviceIDKey)) line.add("camera", *id);
      if (auto* labels = n.get<std::vector<std::string>>(LivePTZPresetLabelsKey)) line.addRaw("labels", labelsJson(*labels));
    });
  } else {
    // OSD pictures count against --frames in the way media frames do for a live client.
    observe(SetupOSDImageNotification, [&](const Notification& n, JsonLine& line) {
      if (auto* image = n.get<std::shared_ptr<const OSDImage>>(SetupOSDImageKey)) {
        const OSDImage& i = **image;
        line.add("mime", i.mime())
            .add("x", i.offset().x())
            .add("y", i.offset().y())
            .add("width", i.size().width())
            .add("height", i.size().height())
            .add("bytes", static_cast<int64_t>(i.osdData().size()));
      }
      if (frameLimit > 0 && ++frames >= frameLimit) QTimer::singleShot(0, &app, [&] { finish(0); });
    });
    // The dialog rectangle is written as x, y, width and height.
    observe(SetupOSDSizeNotification, [&](const Notification& n, JsonLine& line) {
      if (auto* size = n.get<QSizeF>(SetupOSDScreenSizeKey))
        line.add("screenWidth", size->width()).add("screenHeight", size->height());
      if (auto* rect = n.get<QRectF>(SetupOSDDialogRectKey))
        line.addRaw("dialog", JsonLine::array({std::to_string(rect->x()), std::to_string(rect->y()),
                                               std::to_string(rect->width()), std::to_string(rect->height())}));
    });
    // Posted on the network thread: the line is written from there.
    observe(SetupBusyNotification, nullptr);
  }

  // Reaching the limit after the login ends with status 0. Reaching it before the login ends with
  // status 1 and a message, which is left out if the probe is already finishing.
  QTimer::singleShot(static_cast<int>(timeLimit * 1000), &app, [&] {
    if (!loggedIn && !finishing) std::fprintf(stderr, "zelvo-probe: not logged in within the time limit\n");
    finish(loggedIn ? 0 : 1);
  });
  // Commands are sent only after this connection reports a successful login.
  client->connectToHost(positional[0].toStdString(), port, parser.value(userOption).toStdString(),
                        parser.value(passwordOption).toStdString());
  app.exec();
  // The observers are dropped before the locals their callbacks capture go away.
  observations.clear();
  return exitCode;
}
