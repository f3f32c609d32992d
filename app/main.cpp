// The zelvo program: the application's window on the main loop of the process.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QStringList>
#include <QSurfaceFormat>

#include <cerrno>
#include <cstdio>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "Foundation/KeepLibrariesLoaded.h"
#include "Foundation/MainThread.h"
#include "Resources/Resources.h"
#include "ViewControllers/Wall/VideoView.h"
#include "ViewControllers/ZelvoAppDelegate.h"

namespace {

void describe(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral("Watch the cameras of networked video recorders live."));
  parser.addHelpOption();
  parser.addVersionOption();
}

// --help and --version answer before the application object exists, so they work
// without a display (over ssh, in a package check). Qt's own options ("-platform
// offscreen") are not ours yet: a line that holds anything else is for the application's
// own parse (see answerOffscreen). Returns whether the line is answered.
bool answersAlone(int argc, char** argv, bool* needsApplication) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (arguments.isEmpty()) arguments << QStringLiteral("zelvo");
  QCommandLineParser parser;
  describe(parser);
  const bool known = parser.parse(arguments);
  if (parser.isSet(QStringLiteral("help"))) {
    // Without an application object Qt cannot name the program in the usage line.
    QString help = parser.helpText();
    help.replace(QStringLiteral("<executable_name>"), arguments.constFirst());
    std::fputs(qPrintable(help), stdout);
    return true;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()),
                qPrintable(QCoreApplication::applicationVersion()));
    return true;
  }
  *needsApplication = !known || parser.isSet(QStringLiteral("help-all"));
  return false;
}

// A child's exit status that says the line holds and the program may start.
constexpr int kLineHolds = 75;

// --help-all lists Qt's options, which only an application object knows, and an option we
// do not know may be one of Qt's ("-style fusion"): only the application's own parse can
// answer either. Without a display that object cannot be made (Qt aborts), so a child makes
// it on the offscreen platform, which needs none, and parses there: it prints the help or
// the error and ends as --help does, or tells the parent that the program may start.
// Forked first thing in main, while the process has a single thread. Returns the status to
// end with, or -1 to start.
int answerOffscreen(int argc, char** argv) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) return -1;  // then the application's own parse answers, with a display
  if (child == 0) {
    // The offscreen platform's own complaints (no runtime folder) are not the answer.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    std::vector<char*> arguments(argv, argv + argc);
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    arguments.push_back(platform);  // the last -platform is the one Qt takes
    arguments.push_back(offscreen);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    QApplication application(count, arguments.data());
    QCommandLineParser parser;
    describe(parser);
    parser.process(application);  // ends the process after --help-all or an error
    std::_Exit(kLineHolds);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status) == kLineHolds ? -1 : WEXITSTATUS(status);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The data folder is ~/.local/share/Zelvo: an application name and no organisation.
  QApplication::setApplicationName(QStringLiteral("Zelvo"));
  QApplication::setApplicationVersion(QStringLiteral(ZELVO_VERSION));
  bool needsApplication = false;
  if (answersAlone(argc, argv, &needsApplication)) return 0;
  if (needsApplication) {
    const int status = answerOffscreen(argc, argv);
    if (status >= 0) return status;
  }
  // The wall's context format must be the default before the first window exists.
  QSurfaceFormat::setDefaultFormat(zelvo::VideoView::defaultPixelFormat());
  QApplication application(argc, argv);
  {
    // The line has passed the offscreen parse: this one only takes Qt's options out.
    QCommandLineParser parser;
    describe(parser);
    parser.process(application);
  }
  QApplication::setDesktopFileName(QStringLiteral("zelvo"));
  QApplication::setQuitOnLastWindowClosed(zelvo::ZelvoAppDelegate::applicationShouldTerminateAfterLastWindowClosed());
  zelvo::registerResources();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/zelvo.png")));
  zelvo::installMainThreadHops();

  int status = 1;
  {
    zelvo::ZelvoAppDelegate delegate;
    QObject::connect(&delegate, &zelvo::ZelvoAppDelegate::terminate, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (delegate.applicationDidFinishLaunching()) status = application.exec();
    zelvo::closeMainThreadHops();
  }
  return status;
}
