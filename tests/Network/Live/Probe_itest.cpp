// zelvo-probe against zelvo-recorder-emulator, both as a person would run them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <map>

#include "support/Wait.h"

namespace zelvo::test {
namespace {

// Builds the path from the directory of the running test binary, so the emulator and probe built
// next to it are found whatever the working directory is.
QString program(const QString& relative) { return QCoreApplication::applicationDirPath() + "/" + relative; }

// Each test gets its own emulator process on a port chosen at bind time and read back from its
// stdout. probe() then runs the tool against it and keeps its stdout one line at a time.
class Probe : public testing::Test {
 protected:
  // Hook for subclasses to append emulator command-line options; the base adds none, and
  // ProbeOfSteadyEvents sets an event rate through it.
  virtual QStringList emulatorOptions() const { return {}; }
  void SetUp() override {
    emulator_.setProgram(program("emulator/zelvo-recorder-emulator"));
    // Port 0 lets the emulator bind any free port, so emulators of separate tests do not collide;
    // the real port comes from its output below.
    emulator_.setArguments(QStringList{"--port", "0"} + emulatorOptions());
    emulator_.start();
    ASSERT_TRUE(emulator_.waitForStarted());
    QRegularExpression listening("listening on [0-9.]+:([0-9]+)");
    // Output accumulates across polls because the listening line may arrive split over several
    // reads, and matching only the latest chunk could miss it.
    QByteArray output;
    ASSERT_TRUE(waitUntil([&] {
      output += emulator_.readAllStandardOutput();
      auto match = listening.match(QString::fromUtf8(output));
      if (match.hasMatch()) port_ = match.captured(1);
      // The wait also ends when the emulator has exited, so a crash at startup fails at once
      // rather than after the whole wait.
      return !port_.isEmpty() || emulator_.state() == QProcess::NotRunning;
    }));
    // The collected output is printed on failure to show what the emulator said instead of a port.
    ASSERT_FALSE(port_.isEmpty()) << output.constData();
  }
  void TearDown() override {
    // Terminating and then waiting makes sure the process is gone before the next test starts its
    // own.
    emulator_.terminate();
    emulator_.waitForFinished();
  }

  // Result of one probe run. exitCode stays -1 if the process never started. raw and lines hold
  // the same non-empty stdout lines in order, as bytes and parsed.
  struct Run {
    int exitCode = -1;
    std::vector<QJsonObject> lines;
    std::vector<QByteArray> raw;
    QString errors;
  };
  // Runs the tool to completion. The wait is an EXPECT because gtest's ASSERT macros return from
  // the function, which a function returning Run cannot do.
  Run probe(const QStringList& arguments) {
    QProcess probe;
    probe.setProgram(program("tools/zelvo-probe"));
    probe.setArguments(arguments);
    probe.start();
    Run run;
    if (!probe.waitForStarted()) return run;
    EXPECT_TRUE(waitUntil([&] { return probe.state() == QProcess::NotRunning; }, std::chrono::seconds(60)));
    run.exitCode = probe.exitCode();
    // Splitting on newlines leaves an empty piece after the final newline, which is skipped. A
    // line that is not a JSON object parses to an empty object, so the raw copy keeps its text for
    // the check below.
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n'))
      if (!line.isEmpty()) {
        run.raw.push_back(line);
        run.lines.push_back(QJsonDocument::fromJson(line).object());
      }
    run.errors = QString::fromUtf8(probe.readAllStandardError());
    return run;
  }
  // Keeps the lines whose "notification" field equals name, in output order. Lines without that
  // field never match a non-empty name.
  static std::vector<QJsonObject> named(const Run& run, const QString& name) {
    std::vector<QJsonObject> result;
    for (const QJsonObject& line : run.lines)
      if (line["notification"].toString() == name) result.push_back(line);
    return result;
  }

  QProcess emulator_;
  // Kept as text because it goes straight into the probe's arguments; the setup test converts it
  // to add two.
  QString port_;
};

TEST_F(Probe, LiveClientSeesTheRecorder) {
  Run run = probe({"127.0.0.1", port_, "--user", "admin", "--password", "admin", "--video", "0x1", "--alarm-out",
                   "1,on", "--preset-save", "0,2,Door", "--frames", "3", "--time-limit", "60"});
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  ASSERT_FALSE(run.lines.empty());
  // Checked on the raw text because the parsed object does not keep key order: each line must
  // begin with the notification key.
  for (const QByteArray& line : run.raw) EXPECT_TRUE(line.startsWith("{\"notification\":")) << line.constData();
  EXPECT_EQ(named(run, "NetworkLoginSucceedNotification").size(), 1u);

  auto cameras = named(run, "LiveCameraInfoUpdatedNotification");
  ASSERT_FALSE(cameras.empty());
  QJsonArray table = cameras[0]["cameras"].toArray();
  ASSERT_EQ(table.size(), 4);
  EXPECT_EQ(table[0].toObject()["title"].toString(), "Entrance");

  auto frames = named(run, "LiveMediaFrameReceivedNotification");
  ASSERT_EQ(frames.size(), 3u);
  for (const QJsonObject& frame : frames) {
    EXPECT_EQ(frame["type"].toString(), "video");
    EXPECT_EQ(frame["channel"].toInt(), 0);
    EXPECT_GT(frame["size"].toInt(), 0);
    EXPECT_EQ(frame["codec"].toArray()[1].toString(), "3531");
  }
  EXPECT_LT(frames[0]["timeStamp"].toDouble(), frames[2]["timeStamp"].toDouble());

  bool alarmEcho = false;
  // The loop overwrites the flag, so the last status line for channel 1 decides whether its second
  // alarm reads on.
  for (const QJsonObject& line : named(run, "LiveAlarmStatusUpdatedNotification"))
    if (line.contains("channel") && line["channel"].toInt() == 1)
      alarmEcho = line["alarms"].toArray()[1].toObject()["on"].toBool();
  EXPECT_TRUE(alarmEcho);
  bool presetEcho = false;
  // The saved label must come back at index 2 of camera 0's labels, matching the "0,2,Door"
  // argument.
  for (const QJsonObject& line : named(run, "LivePTZPresetLabelsReceivedNotification"))
    if (line["camera"].toInt() == 0 && line["labels"].toArray()[2].toString() == "Door") presetEcho = true;
  EXPECT_TRUE(presetEcho);
  EXPECT_EQ(named(run, "LiveEventReceivedNotification").size(), 3u);
}

TEST_F(Probe, SetupClientOnThePortPlusTwo) {
  Run run = probe({"127.0.0.1", QString::number(port_.toInt() + 2), "--setup", "--password", "admin", "--click",
                   "200,150", "--frames", "2", "--time-limit", "60"});
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  EXPECT_EQ(named(run, "SetupOSDSizeNotification").size(), 1u);
  auto images = named(run, "SetupOSDImageNotification");
  ASSERT_EQ(images.size(), 2u) << "the dialog, then the mark of the click";
  EXPECT_EQ(images[0]["mime"].toString(), "image/png");
  EXPECT_EQ(images[0]["width"].toDouble(), 500);
  EXPECT_EQ(images[1]["x"].toDouble(), 196);
  EXPECT_EQ(images[1]["height"].toDouble(), 8);
}

TEST_F(Probe, FailedLoginExitsWithTheReason) {
  Run run = probe({"127.0.0.1", port_, "--password", "wrong", "--time-limit", "30"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.errors.contains("Invalid password")) << run.errors.toStdString();
}

// A recorder that no longer listens: the probe says how it ended in the application's
// words, in its line and on its way out.
TEST_F(Probe, ARefusedConnectionSaysHow) {
  quint16 closedPort = 0;
  {
    // The server closes when this scope ends, leaving a port that was just bound and now has no
    // listener, so the connection is refused.
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    closedPort = gone.serverPort();
  }
  Run run = probe({"127.0.0.1", QString::number(closedPort), "--password", "admin", "--time-limit", "30"});
  EXPECT_EQ(run.exitCode, 1);
  auto ends = named(run, "NetworkDisconnectedNotification");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["reason"].toInt(), 8);
  EXPECT_EQ(ends[0]["description"].toString().toStdString(), "Disconnected: connection refused");
  // The same description goes to stderr with the tool's name in front and a newline after.
  EXPECT_TRUE(run.errors.contains("zelvo-probe: Disconnected: connection refused\n")) << run.errors.toStdString();
}

TEST_F(Probe, ItsOwnTimeLimitEndsTheConnectionAsLocal) {
  // A one-second limit makes the probe end the session itself: exit code 0, reason 0 and no
  // "error" field.
  Run run = probe({"127.0.0.1", port_, "--password", "admin", "--time-limit", "1"});
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  EXPECT_EQ(named(run, "NetworkLoginSucceedNotification").size(), 1u);
  auto ends = named(run, "NetworkDisconnectedNotification");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["reason"].toInt(), 0);
  EXPECT_EQ(ends[0]["description"].toString().toStdString(), "Disconnected by this client.");
  EXPECT_FALSE(ends[0].contains("error"));
}

class ProbeOfSteadyEvents : public Probe {
 protected:
  // 20 events per second for each camera, as the test below counts them.
  QStringList emulatorOptions() const override { return {"--events-per-second", "20"}; }
};

TEST_F(ProbeOfSteadyEvents, EveryCameraReportsMotionOnceVideoIsAskedFor) {
  // 50 pictures of one camera take two seconds: some 40 events of each of the four.
  Run run = probe(
      {"127.0.0.1", port_, "--password", "admin", "--video", "0x1", "--frames", "50", "--time-limit", "60"});
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  std::map<int, int> perMask;
  for (const QJsonObject& line : named(run, "LiveEventReceivedNotification"))
    if (line["type"].toInt() == 2) ++perMask[line["mask"].toInt()];
  // At least five for each single-camera mask 1, 2, 4 and 8, far below the expected count, so
  // timing jitter cannot fail it.
  for (int camera = 0; camera < 4; ++camera) EXPECT_GE(perMask[1 << camera], 5) << camera;
  int others = 0;
  for (const auto& [mask, count] : perMask)
    if (mask != 1 && mask != 2 && mask != 4 && mask != 8) others += count;
  EXPECT_EQ(others, 0);
}

TEST(EmulatorOptions, EventsPerSecondTakesOneToAThousand) {
  // A fresh process for each bad value, each of which must make the emulator exit with code 2
  // instead of starting to listen.
  for (const char* bad : {"0", "1001", "x", "-3"}) {
    QProcess emulator;
    emulator.start(program("emulator/zelvo-recorder-emulator"), {"--port", "0", "--events-per-second", bad});
    ASSERT_TRUE(emulator.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return emulator.state() == QProcess::NotRunning; }));
    EXPECT_EQ(emulator.exitCode(), 2) << bad;
  }
}

}  // namespace
}  // namespace zelvo::test
