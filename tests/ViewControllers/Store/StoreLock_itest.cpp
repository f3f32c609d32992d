// One Zelvo per address book, between real processes: a child holds the store as a
// running instance does, and the next start must be refused while it lives and let in
// once it has gone, also when the store file was moved over by a restore or sync tool,
// and on a file system without flock (the child and the next start run with flock made
// to fail with ENOLCK, Qt's own lock files included).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <memory>

#include "StoreFixture.h"
#include "support/Wait.h"

namespace zelvo {
namespace {

QString childPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/zelvo-store-crash-child"); }
QString noFlockPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/zelvo-noflock.so"); }

// One start of the store in a child that holds it until it is killed.
class Holder {
 public:
  Holder(const QString& folder, bool withoutFlock) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (withoutFlock) {
      environment.insert(QStringLiteral("LD_PRELOAD"), noFlockPath());
      // A sanitizer's runtime must otherwise come first of all the libraries.
      const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
      environment.insert(QStringLiteral("ASAN_OPTIONS"),
                         (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                             QStringLiteral("verify_asan_link_order=0"));
    }
    process_.setProcessEnvironment(environment);
    process_.setProgram(childPath());
    process_.setArguments({folder, QStringLiteral("hold")});
    QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                     [this] { out_ += process_.readAllStandardOutput(); });
    process_.start();
  }
  ~Holder() { kill(); }

  // Until it said "ready" (true) or ended without (false).
  bool ready() {
    test::waitUntil([&] { return out_.contains("ready\n") || process_.state() == QProcess::NotRunning; });
    return out_.contains("ready\n") && process_.state() != QProcess::NotRunning;
  }
  // What it said on the way out, once it ended by itself.
  QString refusal() {
    test::waitUntil([&] { return process_.state() == QProcess::NotRunning; });
    return QString::fromLocal8Bit(process_.readAllStandardError());
  }
  qint64 pid() const { return process_.processId(); }
  void kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();  // SIGKILL: nothing of the child's own runs
    test::waitUntil([&] { return process_.state() == QProcess::NotRunning; });
    process_.waitForFinished(1000);
  }

 private:
  QProcess process_;
  QByteArray out_;
};

class StoreLockTest : public test::StoreFixture, public ::testing::WithParamInterface<bool> {
 protected:
  bool withoutFlock() const { return GetParam(); }
  void SetUp() override {
    ASSERT_TRUE(QFileInfo::exists(childPath()));
    ASSERT_TRUE(QFileInfo::exists(noFlockPath()));
  }
};

TEST_P(StoreLockTest, AKilledInstanceLetsTheNextInAndALiveOneKeepsItOut) {
  auto first = std::make_unique<Holder>(folder(), withoutFlock());
  ASSERT_TRUE(first->ready());
  {
    Holder second(folder(), withoutFlock());
    EXPECT_FALSE(second.ready());
    const QString said = second.refusal();
    EXPECT_TRUE(said.contains(QStringLiteral("Zelvo is already running."))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("process %1").arg(first->pid()))) << said.toStdString();
  }
  first->kill();
  first.reset();
  // The lock file is left behind, naming the killed process.
  ASSERT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/Zelvo.storedata.lock")));
  Holder next(folder(), withoutFlock());
  EXPECT_TRUE(next.ready()) << next.refusal().toStdString();
  Holder another(folder(), withoutFlock());
  EXPECT_FALSE(another.ready());
  EXPECT_TRUE(another.refusal().contains(QStringLiteral("process %1").arg(next.pid())));
}

// A restore or a sync tool copies a file beside the store and moves it over it: the
// running instance keeps the old file, locked, and the new one at the path is not.
TEST_P(StoreLockTest, AStoreFileMovedOverARunningInstanceDoesNotLetASecondIn) {
  Holder first(folder(), withoutFlock());
  ASSERT_TRUE(first.ready());
  const QString copy = folder() + QStringLiteral("/Zelvo.storedata.restored");
  ASSERT_TRUE(QFile::copy(storePath(), copy));
  ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(storePath()).constData()), 0);
  Holder second(folder(), withoutFlock());
  EXPECT_FALSE(second.ready());
  const QString said = second.refusal();
  EXPECT_TRUE(said.contains(QStringLiteral("Zelvo is already running."))) << said.toStdString();
  EXPECT_TRUE(said.contains(QStringLiteral("process %1").arg(first.pid()))) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(FileSystems, StoreLockTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "WithoutFlock" : "WithFlock");
                         });

}  // namespace
}  // namespace zelvo
