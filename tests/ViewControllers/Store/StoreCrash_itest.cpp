// Kill -9 while saving: a child process saves through the real store and reports each
// save that succeeded; the test kills it with SIGKILL at seeded random moments, fifty times
// per workload. After every kill the file passes SQLite's integrity check, the application
// opens it, every reported save is whole and nothing is half there.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <random>

#include "StoreFixture.h"
#include "support/Sanitized.h"
#include "support/Wait.h"
#include "ViewControllers/Store/Favorite.h"
#include "ViewControllers/Store/FavoriteCamera.h"
#include "ViewControllers/Store/Site.h"
#include "ViewControllers/Store/SiteCamera.h"

namespace zelvo {
namespace {

using test::RawDatabase;

constexpr int kKillsPerWorkload = 50;
// Kills land this long after the child said "ready" at the latest: within its first saves.
// A sanitizer's child saves several times slower, so its window is longer.
constexpr int kLatestKillMicroseconds = test::kSanitized ? 240'000 : 60'000;

QString childPath() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/zelvo-store-crash-child");
}

quint32 baseSeed() {
  bool ok = false;
  const quint32 seed = qEnvironmentVariable("ZELVO_STORE_CRASH_SEED").toUInt(&ok);
  return ok ? seed : 20261210u;
}

// One run of the child, killed at a random moment; what it reported.
struct ChildRun {
  QStringList saved;  // "site <uri>", "favorite <uri>", ...
  QString errors;
  bool killed = false;
};

ChildRun runAndKill(const QString& folder, const QString& workload, std::mt19937& random) {
  ChildRun run;
  QProcess child;
  child.setProgram(childPath());
  child.setArguments({folder, workload});
  child.start();
  if (!child.waitForStarted()) {
    run.errors = child.errorString();
    return run;
  }
  QByteArray out;
  auto readOut = [&] { out += child.readAllStandardOutput(); };
  QObject::connect(&child, &QProcess::readyReadStandardOutput, readOut);
  const bool ready = test::waitUntil([&] { return out.contains("ready\n") || child.state() == QProcess::NotRunning; });
  if (ready && child.state() != QProcess::NotRunning) {
    // The moment of the kill, measured from "ready"; spinning keeps it to the microsecond.
    const qint64 at = std::uniform_int_distribution<qint64>(0, kLatestKillMicroseconds)(random) * 1000;
    QElapsedTimer clock;
    clock.start();
    while (clock.nsecsElapsed() < at && child.state() != QProcess::NotRunning) {
    }
    run.killed = child.state() != QProcess::NotRunning;
    child.kill();  // SIGKILL
  }
  test::waitUntil([&] { return child.state() == QProcess::NotRunning; });
  child.waitForFinished(1000);
  readOut();
  run.errors = QString::fromLocal8Bit(child.readAllStandardError());
  for (const QByteArray& line : out.split('\n'))
    if (line.startsWith("saved ")) run.saved << QString::fromUtf8(line.mid(6));
  return run;
}

QString integrity(const QString& path) {
  RawDatabase raw(path);
  return raw.column(QStringLiteral("PRAGMA integrity_check")).join(QLatin1Char('\n'));
}

class StoreCrashTest : public test::StoreFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  // The application's own opening of the folder's store after a kill.
  std::shared_ptr<ManagedObjectContext> openAfterKill(const QString& where) {
    presented_.clear();
    stack_ = std::make_unique<PersistentStack>([this](const StoreError& e) { presented_.push_back(e); }, where);
    auto context = stack_->managedObjectContext();
    EXPECT_NE(context, nullptr);
    EXPECT_TRUE(presented_.empty()) << (presented_.empty() ? std::string() : presented_[0].failureReason.toStdString());
    return context;
  }

  void expectWholeSite(const std::shared_ptr<Site>& site, int cameras, const char* title) {
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->cameraCount(), cameras);
    EXPECT_EQ(site->port(), 9000);
    EXPECT_EQ(site->password(), QStringLiteral("secret"));
    const auto rows = site->cameras();
    ASSERT_EQ(rows.size(), size_t(cameras)) << site->name().value_or(QString()).toStdString();
    for (int i = 0; i < cameras; ++i) {
      EXPECT_EQ(rows[size_t(i)]->cameraIndex(), i + 1);
      EXPECT_EQ(rows[size_t(i)]->title(), QString::fromLatin1(title).arg(i + 1));
    }
  }

  // A run adds what it reported, and at most one save more: the one whose report the kill cut off.
  void expectAddedInLastRun(size_t count, const QString& kind) {
    const size_t reported = size_t(lastRun_.filter(QRegularExpression(QStringLiteral("^%1 ").arg(kind))).size());
    EXPECT_GE(count, stored_ + reported);
    EXPECT_LE(count, stored_ + reported + 1);
    stored_ = count;
  }

  QStringList reportedUris(const QString& kind) const {
    QStringList uris;
    for (const QString& line : reported_)
      if (line.startsWith(kind + QLatin1Char(' '))) uris << line.mid(kind.size() + 1);
    return uris;
  }

  // Checks after one kill; "where" is the store's folder.
  void verify(const QString& workload, const QString& where) {
    const QString path = where + QStringLiteral("/Zelvo.storedata");
    if (QFileInfo(path).size() > 0) {
      EXPECT_EQ(integrity(path), QStringLiteral("ok"));
    }
    auto context = openAfterKill(where);
    if (!context) return;
    if (workload == QLatin1String("site")) {
      const auto sites = *context->fetch<Site>();
      for (const auto& site : sites) expectWholeSite(site, 16, "CAM%1");
      const QStringList uris = reportedUris(QStringLiteral("site"));
      for (const QString& uri : uris) EXPECT_NE(context->objectWithURI(QUrl(uri)), nullptr) << uri.toStdString();
      expectAddedInLastRun(sites.size(), QStringLiteral("site"));
      EXPECT_EQ(context->fetch<SiteCamera>()->size(), sites.size() * 16);
    } else if (workload == QLatin1String("favorite")) {
      const auto favorites = *context->fetch<Favorite>();
      for (const auto& favorite : favorites) {
        const auto planes = favorite->cameras();
        ASSERT_EQ(planes.size(), 4u) << "a partial favourite";
        for (const auto& plane : planes) {
          auto site = context->objectWithURI<Site>(QUrl(plane->siteID().value_or(QString())));
          ASSERT_NE(site, nullptr) << "a plane whose site is missing";
          EXPECT_EQ(site->deleted(), true);
          expectWholeSite(site, 4, "Cam%1");
        }
      }
      const QStringList uris = reportedUris(QStringLiteral("favorite"));
      for (const QString& uri : uris) EXPECT_NE(context->objectWithURI(QUrl(uri)), nullptr) << uri.toStdString();
      expectAddedInLastRun(favorites.size(), QStringLiteral("favorite"));
      // No hidden site outlives a favourite that was cut off.
      EXPECT_EQ(context->fetch<Site>()->size(), favorites.size() * 4);
    } else if (workload == QLatin1String("rename")) {
      const auto sites = *context->fetch<Site>();
      const QStringList names = reportedUris(QStringLiteral("rename"));
      if (names.isEmpty()) {
        EXPECT_LE(sites.size(), 1u);
      } else {
        ASSERT_EQ(sites.size(), 1u);
        expectWholeSite(sites.front(), 16, "CAM%1");
        // The last rename this run reported, or the one after it; with no report this run,
        // what the run before left, or the one after it.
        const QStringList thisRun = lastRun_.filter(QRegularExpression(QStringLiteral("^rename ")));
        const qint64 floor = thisRun.isEmpty() ? qint64(stored_) : thisRun.last().mid(7).toLongLong();
        const qint64 stored = sites.front()->name().value_or(QString()).mid(5).toLongLong();
        EXPECT_TRUE(stored == floor || stored == floor + 1) << "stored " << stored << ", expected " << floor << " or one more";
        stored_ = size_t(stored);
      }
    } else if (workload == QLatin1String("softdelete")) {
      for (const QString& uri : reportedUris(QStringLiteral("insert"))) {
        auto site = context->objectWithURI<Site>(QUrl(uri));
        ASSERT_NE(site, nullptr) << uri.toStdString();
        expectWholeSite(site, 16, "CAM%1");
      }
      for (const QString& uri : reportedUris(QStringLiteral("delete"))) {
        auto site = context->objectWithURI<Site>(QUrl(uri));
        ASSERT_NE(site, nullptr) << uri.toStdString();
        EXPECT_EQ(site->deleted(), true) << "a reported soft delete came back";
      }
      EXPECT_LE(context->fetch<Site>(QStringLiteral("deleted"), false)->size(), 1u);
    }
    context.reset();
    stack_.reset();
  }

  QStringList reported_;
  QStringList lastRun_;
  size_t stored_ = 0;
};

TEST_P(StoreCrashTest, EverySavedChangeIsWholeAfterAKill) {
  ASSERT_TRUE(QFileInfo::exists(childPath())) << childPath().toStdString();
  const QString workload = QString::fromLatin1(GetParam());
  const quint32 seed = baseSeed() + quint32(qHash(workload));
  SCOPED_TRACE(::testing::Message() << "seed " << seed << " (ZELVO_STORE_CRASH_SEED=" << baseSeed() << ")");
  std::mt19937 random(seed);
  int killedRuns = 0;
  for (int i = 0; i < kKillsPerWorkload; ++i) {
    SCOPED_TRACE(::testing::Message() << "kill " << i);
    // Schema creation starts from nothing every time; the others go on with the same file.
    const QString where = workload == QLatin1String("schema") ? home_.path() + QStringLiteral("/schema-%1").arg(i) : folder();
    const ChildRun run = runAndKill(where, workload, random);
    ASSERT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
    killedRuns += run.killed ? 1 : 0;
    reported_ += run.saved;
    lastRun_ = run.saved;
    if (workload == QLatin1String("schema")) {
      // Every store the child reported made, and the one it was making, open whole.
      const QStringList made = reportedUris(QStringLiteral("schema"));
      const QStringList folders = QDir(where).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
      EXPECT_GE(folders.size(), made.size());
      for (const QString& n : folders) {
        SCOPED_TRACE(n.toStdString());
        verify(workload, where + QLatin1Char('/') + n);
      }
      reported_.clear();
    } else {
      verify(workload, folder());
    }
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(killedRuns, kKillsPerWorkload);
  if (workload != QLatin1String("schema")) {
    // The kills landed among saves, not only before the first (how many depends on the
    // machine's load: a quarter of the kills is far from none).
    EXPECT_GT(reported_.size(), kKillsPerWorkload / 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Workloads, StoreCrashTest, ::testing::Values("schema", "site", "favorite", "rename", "softdelete"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A second start while the first runs in another process is refused; once the first is
// killed, its lock is stale and the next start opens the store.
class StoreSecondProcessTest : public test::StoreFixture {};

TEST_F(StoreSecondProcessTest, IsRefusedUntilTheFirstIsGone) {
  QProcess first;
  first.start(childPath(), {folder(), QStringLiteral("hold")});
  ASSERT_TRUE(first.waitForStarted());
  QByteArray out;
  QObject::connect(&first, &QProcess::readyReadStandardOutput, [&] { out += first.readAllStandardOutput(); });
  ASSERT_TRUE(test::waitUntil([&] { return out.contains("ready\n") || first.state() == QProcess::NotRunning; }));
  ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();

  std::vector<StoreError> presented;
  PersistentStack second([&](const StoreError& e) { presented.push_back(e); }, folder());
  EXPECT_EQ(second.managedObjectContext(), nullptr);
  EXPECT_TRUE(second.anotherInstanceIsRunning());
  ASSERT_EQ(presented.size(), 1u);
  EXPECT_TRUE(presented[0].isAlreadyInUse());
  EXPECT_TRUE(presented[0].failureReason.contains(QString::number(first.processId())));

  first.kill();
  ASSERT_TRUE(test::waitUntil([&] { return first.state() == QProcess::NotRunning; }));
  presented.clear();
  EXPECT_NE(second.managedObjectContext(), nullptr);
  EXPECT_TRUE(presented.empty());
}

}  // namespace
}  // namespace zelvo
