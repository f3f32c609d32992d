/*
 * Tests how PreferenceFile reads and writes four preference keys in a user property-list file, and
 * how it falls back to the shipped defaults when that file is missing, unreadable or not a plain
 * file. Most tests build a fresh test::PreferenceFolder and get a PreferenceFile from it. They
 * then check the typed readers (sequenceInterval, autoReconnectFlag, autoReconnectInterval,
 * aspectRatio), the raw and checked value lookups, the bytes and dictionary left on disk, and the
 * lines caught by test::LogCapture. Reads are expected to write nothing. Writes through saveValue
 * rewrite the whole dictionary with one key changed.
 */
#include "ViewControllers/Dialogs/PreferenceFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <QStandardPaths>
#include <cmath>
#include <limits>

#include "support/Wait.h"
#include "tests/ViewControllers/Dialogs/PreferenceFixture.h"

namespace zelvo {
namespace {

using test::AspectKey;
using test::FlagKey;
using test::IntervalKey;
using test::SequenceKey;

// The defaults must hold exactly these four keys, in this order, because QStringList equality
// checks order. All four are integers. The two intervals lie within
// MinimumInterval..MaximumInterval, and the two flags are 0 or 1.
TEST(PreferenceDefaults, HoldTheFourKeysInRange) {
  test::PreferenceFolder folder;
  const PreferenceFile file = folder.file();
  const PropertyListValue& defaults = file.shippedDefaults();
  ASSERT_EQ(defaults.keys(), (QStringList{SequenceKey, FlagKey, IntervalKey, AspectKey}));
  for (const QString& key : {SequenceKey, IntervalKey}) {
    ASSERT_EQ(defaults.value(key)->type(), PropertyListValue::Type::Integer) << key.toStdString();
    EXPECT_GE(defaults.value(key)->integer(), PreferenceFile::MinimumInterval) << key.toStdString();
    EXPECT_LE(defaults.value(key)->integer(), PreferenceFile::MaximumInterval) << key.toStdString();
  }
  for (const QString& key : {FlagKey, AspectKey}) {
    ASSERT_EQ(defaults.value(key)->type(), PropertyListValue::Type::Integer) << key.toStdString();
    EXPECT_TRUE(defaults.value(key)->integer() == 0 || defaults.value(key)->integer() == 1) << key.toStdString();
  }
  // The values of the first start: sequence 10 s, reconnection on every 10 s, aspect kept.
  EXPECT_EQ(defaults.value(SequenceKey)->integer(), 10);
  EXPECT_EQ(defaults.value(FlagKey)->integer(), 1);
  EXPECT_EQ(defaults.value(IntervalKey)->integer(), 10);
  EXPECT_EQ(defaults.value(AspectKey)->integer(), 1);
}

TEST(PreferenceDefaults, UserFileLivesInTheApplicationsConfigurationFolder) {
  // Test mode makes QStandardPaths return test locations, and the expected path is computed under
  // the same mode as defaultUserPath. EXPECT_EQ rather than ASSERT_EQ lets the mode be switched
  // off again even on failure, so later tests see normal paths.
  QStandardPaths::setTestModeEnabled(true);
  EXPECT_EQ(PreferenceFile::defaultUserPath(),
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/Info.plist");
  QStandardPaths::setTestModeEnabled(false);
}

// With no user file, every reader gives the shipped default, and valueForKey on each key equals
// the shipped value. None of this is logged, because a missing file is not an error.
TEST(PreferenceFileRead, MissingFileReadsAsTheShippedDefaultsWithoutComplaint) {
  test::PreferenceFolder folder;
  test::LogCapture log;
  const PreferenceFile file = folder.file();
  EXPECT_EQ(file.sequenceInterval(), 10);
  EXPECT_TRUE(file.autoReconnectFlag());
  EXPECT_EQ(file.autoReconnectInterval(), 10.0);
  EXPECT_TRUE(file.aspectRatio());
  for (const QString& key : {SequenceKey, FlagKey, IntervalKey, AspectKey})
    EXPECT_TRUE(file.valueForKey(key) == *file.shippedDefaults().value(key)) << key.toStdString();
  // An unknown key tests false, whereas a known key missing from the file still yields its default
  // (see AMissingKeyReadsAsItsDefault).
  EXPECT_FALSE(file.valueForKey("No Such Key"));
  EXPECT_TRUE(log.lines().empty());
  // Reading must never create the user file.
  EXPECT_FALSE(QFile::exists(folder.userPath())) << "reading writes nothing";
}

// The name becomes the test-name suffix, and the bytes are written verbatim as the user file.
struct UnreadableCase {
  const char* name;
  QByteArray bytes;
};

class PreferenceFileUnreadable : public ::testing::TestWithParam<UnreadableCase> {};

// Each unreadable content reads exactly like a missing file. Unlike a missing file, it leaves a
// "Cannot read the preferences" line in the log.
TEST_P(PreferenceFileUnreadable, ReadsAsTheShippedDefaultsAndIsLogged) {
  test::PreferenceFolder folder;
  folder.writeBytes(GetParam().bytes);
  test::LogCapture log;
  const PreferenceFile file = folder.file();
  EXPECT_EQ(file.sequenceInterval(), 10);
  EXPECT_TRUE(file.autoReconnectFlag());
  EXPECT_EQ(file.autoReconnectInterval(), 10.0);
  EXPECT_TRUE(file.aspectRatio());
  EXPECT_TRUE(file.valueForKey(SequenceKey) == PropertyListValue::integer(10));
  EXPECT_TRUE(log.contains("Cannot read the preferences"));
}

// Six contents must all be rejected as a whole: an empty file, non-XML bytes, XML cut off mid-tag,
// an array instead of a dictionary at the root, INI syntax, and a document whose value is built
// from nested entity declarations.
INSTANTIATE_TEST_SUITE_P(
    Contents, PreferenceFileUnreadable,
    ::testing::Values(
        UnreadableCase{"Empty", ""}, UnreadableCase{"Garbage", "\x89PNG\r\n\x1a\n garbage"},
        UnreadableCase{"Truncated", "<?xml version=\"1.0\"?><plist><dict><key>Preference Sequence Interval</key><int"},
        UnreadableCase{"ArrayAtTheRoot", "<plist><array><integer>30</integer></array></plist>"},
        UnreadableCase{"IniFile", "[General]\nPreference%20Sequence%20Interval=30\n"},
        UnreadableCase{"EntityBomb",
                       "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;\">]>"
                       "<plist><dict><key>Preference Sequence Interval</key><string>&b;</string></dict></plist>"}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

// A directory at the user path cannot be read as a file. Two separate PreferenceFile objects each
// still read the defaults.
TEST(PreferenceFileRead, AFolderInPlaceOfTheFileReadsAsTheDefaults) {
  test::PreferenceFolder folder;
  ASSERT_TRUE(QDir().mkpath(folder.userPath()));
  EXPECT_EQ(folder.file().sequenceInterval(), 10);
  EXPECT_EQ(folder.file().autoReconnectInterval(), 10.0);
}

// Something that is not a plain file where the preferences should be. A FIFO's open
// waits for a writer, so a read that waits is released by a watchdog after a while and
// the test fails instead of hanging; a device's read never ends by itself.
struct NotPlainCase {
  const char* name;
  std::function<void(const QString& path)> make;
  // Gives gtest a printable form of the parameter, so failure messages show the case name instead
  // of raw bytes of the std::function.
  friend void PrintTo(const NotPlainCase& c, std::ostream* os) { *os << c.name; }
};

class PreferenceFileNotPlain : public ::testing::TestWithParam<NotPlainCase> {};

// The read runs on the test thread while a watchdog waits up to 10 s for it. A prompt read leaves
// the watchdog exiting without touching the path. A read that blocks makes the watchdog set
// released and then open the FIFO to free it, so the test fails instead of hanging.
TEST_P(PreferenceFileNotPlain, ReadsAsTheDefaultsAtOnceAndIsLogged) {
  test::PreferenceFolder folder;
  // The folder must exist before mkfifo or QFile::link can create an entry in it.
  ASSERT_TRUE(QDir().mkpath(folder.folder()));
  GetParam().make(folder.userPath());
  test::LogCapture log;
  std::atomic<bool> done{false};
  std::atomic<bool> released{false};
  std::mutex mutex;
  std::condition_variable finished;
  // The lambda captures locals by reference, so it must be joined before they go out of scope.
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    // wait_for with a predicate returns true once done is seen and false on timeout. Checking done
    // under the mutex means a notify sent before the wait starts is not lost.
    if (finished.wait_for(lock, std::chrono::seconds(10), [&] { return done.load(); })) return;
    // Opened for reading and writing, a FIFO never waits, and its close ends the read.
    released = true;
    // A negative fd is simply ignored; released is already set, so the test fails either way.
    const int fd = ::open(QFile::encodeName(folder.userPath()).constData(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  // The only call under test. If it blocks, only the watchdog can end it.
  const int sequence = folder.file().sequenceInterval();
  {
    // done is set under the same mutex the watchdog waits on. The watchdog then either sees it in
    // its predicate check or is woken by notify_all.
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  finished.notify_all();
  // Joined before the checks, so released holds its final value.
  watchdog.join();
  EXPECT_FALSE(released) << "the read waited on it";
  EXPECT_EQ(sequence, 10);
  EXPECT_TRUE(log.contains("Cannot read the preferences"));
  EXPECT_TRUE(log.contains("not a plain file"));
}

// One case puts a FIFO at the user path, and the other puts a symbolic link to a device there.
INSTANTIATE_TEST_SUITE_P(
    Files, PreferenceFileNotPlain,
    ::testing::Values(NotPlainCase{"Fifo",
                                   [](const QString& path) {
                                     // A failing ASSERT inside this lambda only returns from the
                                     // lambda. The failure is still recorded, but the test body
                                     // goes on.
                                     ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                                   }},
                      NotPlainCase{"LinkToADevice",
                                   [](const QString& path) {
                                     ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path));
                                   }}),
    [](const ::testing::TestParamInfo<NotPlainCase>& info) { return std::string(info.param.name); });

// Nor is it written over: the new file would be moved over the FIFO, or over whatever a
// link there leads to (a device, in a folder root may write).
TEST(PreferenceFileWrite, OverSomethingThatIsNotAPlainFileIsRefusedAndLogged) {
  // Runs twice: once with a FIFO at the user path, and once with a link at the user path leading
  // to a FIFO elsewhere in the folder. Each time the save must fail, be logged, and leave both the
  // FIFO and the link in place.
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link to a FIFO" : "a FIFO");
    test::PreferenceFolder folder;
    ASSERT_TRUE(QDir().mkpath(folder.folder()));
    const QString fifo = link ? folder.folder() + "/elsewhere" : folder.userPath();
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    if (link) {
      ASSERT_TRUE(QFile::link(fifo, folder.userPath()));
    }
    test::LogCapture log;
    EXPECT_FALSE(folder.file().saveValue(PropertyListValue::integer(30), SequenceKey));
    EXPECT_TRUE(log.contains("Cannot write the preferences"));
    struct stat st {};
    // stat follows links, but fifo already names the FIFO itself in both runs.
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
    // In the link run the user path must still be a link, not replaced by a new regular file. In
    // the FIFO run it must not be a link.
    EXPECT_EQ(QFileInfo(folder.userPath()).isSymLink(), link);
    // Nothing readable was written, so the read still gives the default 10.
    EXPECT_EQ(folder.file().sequenceInterval(), 10);
  }
}

// One stored value goes into both interval keys. sequence is the integer reader's expected result,
// and reconnect is the double reader's.
struct IntervalCase {
  const char* name;
  PropertyListValue stored;
  int sequence;      // read as an integer
  double reconnect;  // read as float seconds
};

// Both interval keys hold the stored value; the readers clamp it, or take the
// shipped default (10) when it is no number.
class PreferenceIntervals : public ::testing::TestWithParam<IntervalCase> {};

// foreignValues supplies other keys around the two intervals. The last check shows that clamping
// affects only what the readers return, never the stored value.
TEST_P(PreferenceIntervals, ReadClampedToFiveToSixtyOrAsTheDefault) {
  test::PreferenceFolder folder;
  PropertyListValue root = test::foreignValues();
  root.setValue(SequenceKey, GetParam().stored);
  root.setValue(IntervalKey, GetParam().stored);
  folder.write(root);
  const PreferenceFile file = folder.file();
  EXPECT_EQ(file.sequenceInterval(), GetParam().sequence);
  EXPECT_DOUBLE_EQ(file.autoReconnectInterval(), GetParam().reconnect);
  EXPECT_TRUE(file.valueForKey(SequenceKey) == GetParam().stored) << "the raw value is kept as stored";
}

// Used by the RealInfinite case.
const double inf = std::numeric_limits<double>::infinity();

// Integers clamp to 5..60: 0, 3 and -7 read 5, while 61 and the largest qint64 read 60. A real
// keeps its fraction for the double reader (5.9) but loses it for the integer one (5). 4.9 clamps
// to 5 in both. NaN, infinity, the text "20", a boolean, a date and an array are no numbers, so
// both readers give 10.
INSTANTIATE_TEST_SUITE_P(
    Values, PreferenceIntervals,
    ::testing::Values(IntervalCase{"Zero", PropertyListValue::integer(0), 5, 5.0},
                      IntervalCase{"Three", PropertyListValue::integer(3), 5, 5.0},
                      IntervalCase{"Negative", PropertyListValue::integer(-7), 5, 5.0},
                      IntervalCase{"Five", PropertyListValue::integer(5), 5, 5.0},
                      IntervalCase{"Thirty", PropertyListValue::integer(30), 30, 30.0},
                      IntervalCase{"Sixty", PropertyListValue::integer(60), 60, 60.0},
                      IntervalCase{"SixtyOne", PropertyListValue::integer(61), 60, 60.0},
                      IntervalCase{"Huge", PropertyListValue::integer(std::numeric_limits<qint64>::max()), 60, 60.0},
                      IntervalCase{"RealFiveNine", PropertyListValue::real(5.9), 5, 5.9},
                      IntervalCase{"RealFourNine", PropertyListValue::real(4.9), 5, 5.0},
                      IntervalCase{"RealNaN", PropertyListValue::real(std::nan("")), 10, 10.0},
                      IntervalCase{"RealInfinite", PropertyListValue::real(inf), 10, 10.0},
                      IntervalCase{"Text", PropertyListValue::string("20"), 10, 10.0},
                      IntervalCase{"Boolean", PropertyListValue::boolean(true), 10, 10.0},
                      IntervalCase{"Date", PropertyListValue::date("2026-01-01T00:00:00Z"), 10, 10.0},
                      IntervalCase{"Array", PropertyListValue::array({PropertyListValue::integer(20)}), 10, 10.0}),
    [](const ::testing::TestParamInfo<IntervalCase>& info) { return std::string(info.param.name); });

// stored goes into both flag keys, and on is what both flag readers must return.
struct FlagCase {
  const char* name;
  PropertyListValue stored;
  bool on;
};

// Both flags hold the stored value: on exactly when its integer is 1; no number reads
// as the shipped default (on).
class PreferenceFlags : public ::testing::TestWithParam<FlagCase> {};

// The file holds only the two flag keys, so both readers act on the same stored value.
TEST_P(PreferenceFlags, OnExactlyWhenTheIntegerIsOne) {
  test::PreferenceFolder folder;
  PropertyListValue root = PropertyListValue::dictionary();
  root.setValue(FlagKey, GetParam().stored);
  root.setValue(AspectKey, GetParam().stored);
  folder.write(root);
  EXPECT_EQ(folder.file().autoReconnectFlag(), GetParam().on);
  EXPECT_EQ(folder.file().aspectRatio(), GetParam().on);
}

// Among integers, only 1 is on; 0, 2 and -1 are off. The real 1.5 reads on and 0.5 off. Booleans
// read as their value. The text "0" and NaN are no numbers, so they read as the default, on.
INSTANTIATE_TEST_SUITE_P(Values, PreferenceFlags,
                         ::testing::Values(FlagCase{"One", PropertyListValue::integer(1), true},
                                           FlagCase{"Zero", PropertyListValue::integer(0), false},
                                           FlagCase{"Two", PropertyListValue::integer(2), false},
                                           FlagCase{"MinusOne", PropertyListValue::integer(-1), false},
                                           FlagCase{"RealOneAndAHalf", PropertyListValue::real(1.5), true},
                                           FlagCase{"RealHalf", PropertyListValue::real(0.5), false},
                                           FlagCase{"True", PropertyListValue::boolean(true), true},
                                           FlagCase{"False", PropertyListValue::boolean(false), false},
                                           FlagCase{"Text", PropertyListValue::string("0"), true},
                                           FlagCase{"RealNaN", PropertyListValue::real(std::nan("")), true}),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

// Only the sequence and flag keys are stored. The missing interval and aspect keys each read as
// their own default, and valueForKey on a missing known key returns the shipped integer 10 rather
// than nothing.
TEST(PreferenceFileRead, AMissingKeyReadsAsItsDefault) {
  test::PreferenceFolder folder;
  PropertyListValue root = test::foreignValues();
  root.setValue(SequenceKey, PropertyListValue::integer(45));
  root.setValue(FlagKey, PropertyListValue::integer(0));
  folder.write(root);
  const PreferenceFile file = folder.file();
  EXPECT_EQ(file.sequenceInterval(), 45);
  EXPECT_FALSE(file.autoReconnectFlag());
  EXPECT_EQ(file.autoReconnectInterval(), 10.0);
  EXPECT_TRUE(file.aspectRatio());
  EXPECT_TRUE(file.valueForKey(IntervalKey) == PropertyListValue::integer(10));
}

// checkedValueForKey returns the value the readers act on. The text "soon" becomes integer 10,
// flag 2 becomes integer 0, and interval 0 becomes real 5.0 (clamped, as a real). A boolean true
// aspect becomes integer 1. Other keys pass through as stored, while valueForKey keeps the raw 0.
TEST(PreferenceFileRead, CheckedValuesAreWhatTheReadersActOn) {
  test::PreferenceFolder folder;
  PropertyListValue root = test::foreignValues();
  root.setValue(SequenceKey, PropertyListValue::string("soon"));
  root.setValue(FlagKey, PropertyListValue::integer(2));
  root.setValue(IntervalKey, PropertyListValue::integer(0));
  root.setValue(AspectKey, PropertyListValue::boolean(true));
  folder.write(root);
  const PreferenceFile file = folder.file();
  EXPECT_TRUE(file.checkedValueForKey(SequenceKey) == PropertyListValue::integer(10));
  EXPECT_TRUE(file.checkedValueForKey(FlagKey) == PropertyListValue::integer(0));
  EXPECT_TRUE(file.checkedValueForKey(IntervalKey) == PropertyListValue::real(5.0));
  EXPECT_TRUE(file.checkedValueForKey(AspectKey) == PropertyListValue::integer(1));
  EXPECT_TRUE(file.checkedValueForKey("CFBundleName") == PropertyListValue::string("Zelvo")) << "other keys as stored";
  EXPECT_TRUE(file.valueForKey(IntervalKey) == PropertyListValue::integer(0)) << "the stored value is kept";
}

// PreferenceFile keeps no copy of the file. A write made behind its back after construction is
// seen on the next read. saveValue works on a const object, and its result is seen at once.
TEST(PreferenceFileRead, EveryReadSeesTheFileAsItIsNow) {
  test::PreferenceFolder folder;
  const PreferenceFile file = folder.file();
  EXPECT_EQ(file.sequenceInterval(), 10);
  PropertyListValue root = PropertyListValue::dictionary();
  root.setValue(SequenceKey, PropertyListValue::integer(25));
  folder.write(root);
  EXPECT_EQ(file.sequenceInterval(), 25);
  ASSERT_TRUE(file.saveValue(PropertyListValue::integer(35), SequenceKey));
  EXPECT_EQ(file.sequenceInterval(), 35);
  EXPECT_TRUE(file.valueForKey(SequenceKey) == PropertyListValue::integer(35));
}

// Saving with no user file writes the full shipped defaults with only the saved key changed.
TEST(PreferenceFileWrite, WithoutAUserFileStartsFromTheDefaults) {
  test::PreferenceFolder folder;
  ASSERT_TRUE(folder.file().saveValue(PropertyListValue::integer(30), SequenceKey));
  PropertyListValue expected = folder.file().shippedDefaults();
  expected.setValue(SequenceKey, PropertyListValue::integer(30));
  EXPECT_TRUE(folder.onDisk() == expected) << folder.bytes().toStdString();
}

// A malformed file is not merged: the save replaces it with the defaults plus the saved key, and
// the new value then reads back.
TEST(PreferenceFileWrite, OverAnUnreadableFileStartsFromTheDefaults) {
  test::PreferenceFolder folder;
  folder.writeBytes("<plist><dict><key>Preference Sequence Interval</key><integer>x</integer>");
  test::LogCapture log;
  ASSERT_TRUE(folder.file().saveValue(PropertyListValue::integer(0), AspectKey));
  PropertyListValue expected = folder.file().shippedDefaults();
  expected.setValue(AspectKey, PropertyListValue::integer(0));
  EXPECT_TRUE(folder.onDisk() == expected) << folder.bytes().toStdString();
  EXPECT_FALSE(folder.file().aspectRatio());
}

// The base has foreign keys and an interval stored as real 7.5. After each save, the whole
// dictionary on disk must equal expected. The last save replaces the real with integer 12, since
// the written value's type wins.
TEST(PreferenceFileWrite, EveryWriteKeepsTheOtherKeysAndTheirTypes) {
  test::PreferenceFolder folder;
  PropertyListValue expected = test::foreignValues();
  expected.setValue(IntervalKey, PropertyListValue::real(7.5));
  folder.write(expected);
  const PreferenceFile file = folder.file();
  const std::pair<QString, PropertyListValue> writes[] = {
      {SequenceKey, PropertyListValue::integer(20)},
      {FlagKey, PropertyListValue::integer(0)},
      {AspectKey, PropertyListValue::integer(1)},
      {SequenceKey, PropertyListValue::integer(21)},
      {IntervalKey, PropertyListValue::integer(12)},
  };
  for (const auto& [key, value] : writes) {
    ASSERT_TRUE(file.saveValue(value, key));
    expected.setValue(key, value);
    EXPECT_TRUE(folder.onDisk() == expected) << "after writing " << key.toStdString() << "\n"
                                             << folder.bytes().toStdString();
  }
  // Assumes foreignValues starts with CFBundleName. Rewriting must keep key order, not just the
  // key set.
  EXPECT_EQ(folder.onDisk().keys().first(), "CFBundleName") << "keys keep their places";
}

// The folder does not exist before the save, and saveValue must create it.
TEST(PreferenceFileWrite, MakesTheConfigurationFolder) {
  test::PreferenceFolder folder;
  ASSERT_FALSE(QFileInfo::exists(folder.folder()));
  EXPECT_TRUE(folder.file().saveValue(PropertyListValue::integer(20), SequenceKey));
  EXPECT_EQ(folder.file().sequenceInterval(), 20);
}

// While the folder is unwritable, the save fails, yet the existing file still reads 20. The
// remaining checks run after the block closes and unwritable is destroyed. The file must be
// byte-identical, and Info.plist must be the only file in the folder.
TEST(PreferenceFileWrite, UnwritableFolderIsLoggedAndLosesNothing) {
  test::PreferenceFolder folder;
  PropertyListValue root = test::foreignValues();
  root.setValue(SequenceKey, PropertyListValue::integer(20));
  folder.write(root);
  const QByteArray before = folder.bytes();
  test::LogCapture log;
  {
    test::UnwritableFolder unwritable(folder.folder());
    // holds() is false when the folder stays writable for this user. The test is then skipped
    // rather than failed.
    if (!unwritable.holds()) GTEST_SKIP() << "this user can write into any folder";
    EXPECT_FALSE(folder.file().saveValue(PropertyListValue::integer(30), SequenceKey));
    EXPECT_EQ(folder.file().sequenceInterval(), 20) << "the file still reads";
  }
  EXPECT_TRUE(log.contains("Cannot write the preferences")) << "logged";
  EXPECT_EQ(folder.bytes(), before) << "the file is as it was";
  // Listing files only catches a temporary file left next to Info.plist.
  EXPECT_EQ(QDir(folder.folder()).entryList(QDir::Files), QStringList{"Info.plist"}) << "no temporary file is left";
}

TEST(PreferenceFileWrite, AFolderThatCannotBeMadeIsLogged) {
  test::PreferenceFolder folder;
  // A file stands where the folder should be made.
  QDir().mkpath(folder.folder());
  QFile blocker(folder.folder() + "/blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A regular file named blocked sits where a folder is needed, so the folder for this explicit
  // path cannot be made. The read that follows falls back to the default 10.
  const PreferenceFile file(folder.folder() + "/blocked/Zelvo/Info.plist");
  test::LogCapture log;
  EXPECT_FALSE(file.saveValue(PropertyListValue::integer(30), SequenceKey));
  EXPECT_TRUE(log.contains("Cannot write the preferences"));
  EXPECT_EQ(file.sequenceInterval(), 10);
}

}  // namespace
}  // namespace zelvo
