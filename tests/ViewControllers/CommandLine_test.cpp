// The zelvo program's command line without a display, as over ssh or in a package check:
// every line that only asks something, or that holds an option nobody knows, is answered
// on the terminal and ends the program with the status --help ends it with, and never
// reaches the window system, which would abort for want of a display.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace zelvo::test {
namespace {

// The program sits at the top of the build, two folders above the emulator.
const QString kProgram = QFileInfo(QStringLiteral(ZELVO_RECORDER_EMULATOR_PATH))
                             .absoluteDir()
                             .absoluteFilePath(QStringLiteral("../../zelvo"));

struct Line {
  QStringList arguments;
  int status;
  const char* out;  // in its standard output
  const char* err;  // in its standard error
};

TEST(CommandLine, WithoutADisplayEveryAnswerEndsTheProgramAsHelpDoes) {
  ASSERT_TRUE(QFileInfo::exists(kProgram)) << kProgram.toStdString();
  const Line lines[] = {
      {{"--help"}, 0, "--help-all", ""},
      {{"-h"}, 0, "--version", ""},
      {{"--version"}, 0, "Zelvo ", ""},
      // Qt's own options, which only an application object can list.
      {{"--help-all"}, 0, "--platform <platformName[:options]>", ""},
      {{"--bogus"}, 1, "", "Unknown option 'bogus'."},
      {{"-x"}, 1, "", "Unknown option 'x'."},
      // Qt's options are not unknown: the one after them is.
      {{"-style", "fusion", "--bogus"}, 1, "", "Unknown option 'bogus'."},
      {{"-platform", "xcb", "--help-all"}, 0, "--qwindowgeometry", ""},
  };
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(QString::fromLatin1(name));
  for (const Line& line : lines) {
    SCOPED_TRACE(line.arguments.join(QLatin1Char(' ')).toStdString());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(kProgram, line.arguments);
    ASSERT_TRUE(process.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(process.exitCode(), line.status) << err.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String(line.out))) << out.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String(line.err))) << err.toStdString();
    // The answer alone: nothing from the window system.
    EXPECT_FALSE(err.contains(QLatin1String("qt.qpa"))) << err.toStdString();
  }
}

}  // namespace
}  // namespace zelvo::test
