// The first run as a new user tries it: the zelvo program from the build with an empty
// home, the recorder emulator announced through the Avahi daemon, the recorder found under
// AUTO DETECT, dragged to the first plane with the X server's own pointer, logged in, its
// picture on the wall, and File > Quit ending the program while video flows.
//
// Needs an X server (Xvfb), the xdotool program and ffmpeg (for pictures of the screen),
// and an avahi-daemon on the system bus (scripts/test-services starts one on lo only).
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>

#include "tests/support/Wait.h"
#include "tests/support/XPointer.h"

namespace zelvo::test {
namespace {

const QString kEmulator = QStringLiteral(ZELVO_RECORDER_EMULATOR_PATH);
// The program sits at the top of the build, two folders above the emulator.
const QString kProgram = QFileInfo(kEmulator).absoluteDir().absoluteFilePath(QStringLiteral("../../zelvo"));

QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(20000)) return {};
  return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server (Xvfb)";
    for (const char* tool : {"xdotool", "ffmpeg"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is missing";
    if (!QFileInfo::exists(kProgram)) GTEST_SKIP() << "the zelvo program is not built: " << kProgram.toStdString();
    ASSERT_TRUE(home_.isValid());
    pointer_.emplace();
  }

  void TearDown() override {
    for (QProcess* process : {&zelvo_, &emulator_})
      if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
      }
  }

  // A fresh user: nothing stored, no preferences, no sound server.
  QProcessEnvironment freshUser() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home_.path());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "PULSE_SERVER"})
      environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("runtime")));
    QDir().mkpath(home_.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(home_.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                        QFileDevice::ExeOwner);
    return environment;
  }

  bool startEmulator() {
    emulator_.setProcessChannelMode(QProcess::MergedChannels);
    emulator_.start(kEmulator, {"--port", "0", "--advertise", "Test DVR"});
    QString output;
    const bool ready = waitUntil([&] {
      emulator_.waitForReadyRead(50);
      output += QString::fromLocal8Bit(emulator_.readAll());
      return output.contains(QLatin1String("advertised as")) || output.contains(QLatin1String("not advertised"));
    });
    emulatorOutput_ = output;
    return ready && output.contains(QLatin1String("advertised as"));
  }

  void startZelvo() {
    zelvo_.setProcessEnvironment(freshUser());
    zelvo_.setProcessChannelMode(QProcess::MergedChannels);
    zelvo_.start(kProgram, {});
    ASSERT_TRUE(zelvo_.waitForStarted());
    // Viewable, not only made: the clicks and keys below go to the window under the pointer,
    // and a window found before it is mapped lets them fall through to the root.
    ASSERT_TRUE(waitUntil([&] {
      window_ = pointer_->query({"search", "--onlyvisible", "--name", "^Zelvo$"}).section('\n', 0, 0);
      return !window_.isEmpty();
    })) << "no main window";
    const QString geometry = pointer_->query({"getwindowgeometry", "--shell", window_});
    origin_ = QPoint(QRegularExpression("X=(\\d+)").match(geometry).captured(1).toInt(),
                     QRegularExpression("Y=(\\d+)").match(geometry).captured(1).toInt());
  }

  // The screen as the user sees it.
  QImage screen() {
    const QString file = home_.filePath(QStringLiteral("screen.png"));
    QFile::remove(file);
    run(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "x11grab", "-i", qEnvironmentVariable("DISPLAY"),
                                   "-frames:v", "1", file});
    return QImage(file);
  }
  QColor pixel(QPoint windowPoint) {
    const QImage image = screen();
    const QPoint at = origin_ + windowPoint;
    return image.valid(at) ? image.pixelColor(at) : QColor();
  }
  static bool dark(const QColor& c) { return c.isValid() && c.lightness() < 140; }

  void click(QPoint windowPoint) {
    const QPoint at = origin_ + windowPoint;
    pointer_->run({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
  }

  // Keys as an operator types them into the window named: it is made the X keyboard's
  // focus in the same xdotool run. Without a window manager the program makes a window
  // the focus when it handles the window's mapping, which on a loaded machine can come
  // after the test's first key, and then no shortcut takes the key.
  bool keysTo(const QString& windowName, const QStringList& keys) {
    const QString id = pointer_->query({"search", "--onlyvisible", "--name", windowName}).section('\n', 0, 0);
    if (id.isEmpty()) return false;
    return pointer_->run(QStringList{"windowfocus", "--sync", id} + keys);
  }

  bool exitsWithin(int milliseconds, int* code) {
    // The program may have ended already, seen while the event loop ran for the pointer.
    if (zelvo_.state() != QProcess::NotRunning && !zelvo_.waitForFinished(milliseconds)) return false;
    *code = zelvo_.exitStatus() == QProcess::NormalExit ? zelvo_.exitCode() : -1;
    return true;
  }

  QTemporaryDir home_;
  QProcess emulator_;
  QProcess zelvo_;
  QString emulatorOutput_;
  QString window_;
  QPoint origin_;
  std::optional<XPointer> pointer_;  // the input is this test's from its start to its end
};

// Where the form puts things, in the window (1280 x 720 at the form's size).
const QPoint kTreeArea(100, 400);
const QPoint kAutoDetectArrow(11, 140);
const QPoint kFirstFoundRow(70, 165);
const QPoint kPlaneZero(340, 150);
const QPoint kLoginSheet(630, 330);
const QPoint kFileMenu(20, 8);
const QPoint kQuitItem(46, 167);

TEST_F(FirstRun, AnEmptyHomeShowsTheWindowAndCtrlQEndsIt) {
  startZelvo();
  EXPECT_TRUE(QFileInfo(home_.filePath(".local/share/Zelvo/Zelvo.storedata")).isFile());
  click(kTreeArea);
  // Pressed again if the program's own focus change came between the window getting the
  // focus and the key (see keysTo); a Ctrl+Q that does not quit never quits.
  int code = -2;
  bool exited = false;
  for (int attempt = 0; attempt < 4 && !exited; ++attempt) {
    keysTo(QStringLiteral("^Zelvo$"), {"key", "--clearmodifiers", "ctrl+q"});
    exited = exitsWithin(5000, &code);
  }
  const bool windowGone = pointer_->query({"search", "--onlyvisible", "--name", "^Zelvo$"}).isEmpty();
  ASSERT_TRUE(exited) << (windowGone ? "the window went but the program did not end"
                                     : "the window is still there: the quit was not taken")
                      << "\n" << zelvo_.readAll().toStdString();
  EXPECT_EQ(code, 0) << zelvo_.readAll().toStdString();
}

TEST_F(FirstRun, TheEmulatorFoundOnTheNetworkPlaysOnTheWall) {
  if (!startEmulator()) {
    if (qEnvironmentVariableIsSet("ZELVO_TEST_AVAHI")) FAIL() << emulatorOutput_.toStdString();
    GTEST_SKIP() << "no avahi-daemon (run under scripts/test-services): " << emulatorOutput_.toStdString();
  }
  startZelvo();
  // AUTO DETECT gets its arrow once the recorder is found; then its row shows when opened.
  ASSERT_TRUE(waitUntil([&] { return dark(pixel(kAutoDetectArrow)); })) << "Test DVR was not found";
  click(kAutoDetectArrow);
  click(kFirstFoundRow);
  // The user's drag, with the X server's pointer. A recorder still resolving its address
  // when the drag ends is not connected yet: the user drags it again.
  const QPoint from = origin_ + kFirstFoundRow;
  const QPoint to = origin_ + kPlaneZero;
  QStringList drag{"mousemove", QString::number(from.x()), QString::number(from.y()), "mousedown", "1"};
  for (int step = 1; step <= 8; ++step) {
    const QPoint at = from + (to - from) * step / 8;
    drag << "sleep" << "0.1" << "mousemove" << QString::number(at.x()) << QString::number(at.y());
  }
  drag << "sleep" << "0.3" << "mouseup" << "1";
  // A discovered recorder asks for the login: the sheet covers the middle of the wall,
  // which is black without it.
  auto loginShown = [&] {
    const QColor c = pixel(kLoginSheet);
    return c.isValid() && c.lightness() > 180;
  };
  bool asked = false;
  for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
    pointer_->run(drag);
    asked = waitUntil(loginShown, std::chrono::seconds(5));
  }
  if (!asked) screen().save(QDir::temp().filePath(QStringLiteral("zelvo-first-run-failure.png")));
  ASSERT_TRUE(asked) << "no login sheet";
  // xdotool's type takes the rest of its line as text, and types a tab as the Tab key (a
  // newline is not Return).
  const QString login = QStringLiteral("^Login : ");
  ASSERT_TRUE(keysTo(login, {"type", "--delay", "30", "admin\tadmin"})) << pointer_->errors();
  ASSERT_TRUE(keysTo(login, {"key", "Return"})) << pointer_->errors();
  // The first camera's picture: the emulator's first camera is red.
  ASSERT_TRUE(waitUntil([&] {
    const QColor c = pixel(kPlaneZero + QPoint(-60, 20));
    return c.isValid() && c.red() > 150 && c.green() < 100 && c.blue() < 100;
  })) << "no picture on plane 0";
  // Quit while the video flows, from the File menu: a key sent without a window manager
  // goes to whatever is under the pointer (a tree row's tool tip, once it shows), and the
  // menu's Quit is the same action as Ctrl+Q, which the test above presses.
  click(kFileMenu);
  auto shownWindows = [&] {
    return pointer_->query({"search", "--onlyvisible", "--classname", "zelvo"}).split('\n', Qt::SkipEmptyParts).size();
  };
  ASSERT_TRUE(waitUntil([&] { return shownWindows() > 1; })) << "the File menu did not open";
  click(kQuitItem);
  int code = -2;
  const bool exited = exitsWithin(10000, &code);
  // What tells a stuck teardown from a quit that never came: whether the window went.
  const bool windowGone = pointer_->query({"search", "--onlyvisible", "--name", "^Zelvo$"}).isEmpty();
  ASSERT_TRUE(exited) << (windowGone ? "the window went but the program did not end"
                                     : "the window is still there: the quit was not taken")
                      << "\n" << zelvo_.readAll().toStdString();
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace zelvo::test
