// The preferences window under a real X server, driven by key and mouse events on its
// own widgets, over a real user file.
#include "ViewControllers/Dialogs/PreferenceController.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <map>

#include "Foundation/NotificationCenter.h"
#include "ViewControllers/Dialogs/GeneralView.h"
#include "ViewControllers/Controls/NSNumbericTextField.h"
#include "ViewControllers/Controls/Stepper.h"
#include "support/Wait.h"
#include "tests/ViewControllers/Dialogs/PreferenceFixture.h"

namespace zelvo {
namespace {

using test::AspectKey;
using test::FlagKey;
using test::IntervalKey;
using test::SequenceKey;

// The three changes the controller announces.
const std::string SequenceChanged = "sequenceIntervalChanged";
const std::string AutoReconnectChanged = "autoReconnectChanged";
const std::string AspectRatioChanged = "aspectRatioChanged";

// One announcement: which, and the values it carries under their preference keys.
struct Announcement {
  // The announcement's name, always one of the three constants above, so that names() can be
  // compared with vectors built from them.
  std::string name;
  // Keyed by the preference keys. The sequence and aspect signals fill one entry each, and the
  // reconnection signal fills two: the flag and the interval.
  std::map<QString, QVariant> values;
};

// The preference changes the controller announces, in order.
class PostedPreferences {
 public:
  // Subscribes to the three signals of the given controller. Each handler appends one
  // Announcement, so posted_ keeps the order in which the signals fired, including signals fired
  // from inside a close.
  explicit PostedPreferences(const PreferenceController& controller) {
    // receiver_ is the context object of every connection, so Qt drops the connections when this
    // recorder is destroyed. A signal emitted later can then never reach a lambda holding a
    // dangling this.
    QObject::connect(&controller, &PreferenceController::sequenceIntervalChanged, &receiver_,
                     [this](const PropertyListValue& interval) {
                       // toVariant keeps the carried value's type, so isInteger can later tell an
                       // integer 10 from a real 10.0 or the text "10".
                       posted_.push_back({SequenceChanged,
                                          {{PreferenceSequenceIntervalKey, interval.toVariant()}}});
                     });
    QObject::connect(&controller, &PreferenceController::autoReconnectChanged, &receiver_,
                     [this](const PropertyListValue& flag, const PropertyListValue& interval) {
                       posted_.push_back({AutoReconnectChanged,
                                          {{PreferenceAutoReconnectFlagKey, flag.toVariant()},
                                           {PreferenceAutoReconnectIntervalKey, interval.toVariant()}}});
                     });
    QObject::connect(&controller, &PreferenceController::aspectRatioChanged, &receiver_,
                     [this](const PropertyListValue& aspect) {
                       posted_.push_back({AspectRatioChanged,
                                          {{PreferenceAspectRatioKey, aspect.toVariant()}}});
                     });
  }
  // Every announcement in arrival order, for tests that index a particular one, such as the
  // close's three in the closing test.
  const std::vector<Announcement>& posted() const { return posted_; }
  // Only the names, so a test can compare the whole sequence of announcement kinds in one
  // assertion.
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const Announcement& n : posted_) names.push_back(n.name);
    return names;
  }
  // back() on an empty vector is undefined, so the tests assert a count or the names before
  // calling this.
  const Announcement& last() const { return posted_.back(); }
  // Lets a test drop the announcements made while setting up, so that only those of the step under
  // test are counted.
  void clear() { posted_.clear(); }

 private:
  QObject receiver_;
  std::vector<Announcement> posted_;
};

// The value an announcement carries under a preference key; invalid when absent.
QVariant carried(const Announcement& n, const QString& key) {
  // find instead of operator[] leaves the const map untouched. An absent key yields an invalid
  // QVariant, whose type is not LongLong, so isInteger rejects it.
  const auto found = n.values.find(key);
  return found != n.values.end() ? found->second : QVariant();
}

// An integer as the property list holds it, not a text or a real that reads as one.
bool isInteger(const QVariant& value, qint64 expected) {
  // Both the type and the number must match. A QVariant holding the text "25" or the double 25.0
  // gives 25 from toLongLong, but fails here on its type.
  return value.typeId() == QMetaType::LongLong && value.toLongLong() == expected;
}

// The value under key in folder.onDisk(), copied out because root is local. A missing key gives
// nullopt, and nullopt compares unequal to any integer(...).
std::optional<PropertyListValue> stored(const test::PreferenceFolder& folder, const QString& key) {
  const PropertyListValue root = folder.onDisk();
  const PropertyListValue* value = root.value(key);
  return value ? std::optional(*value) : std::nullopt;
}

PropertyListValue integer(qint64 v) { return PropertyListValue::integer(v); }

// Each test gets its own folder_. A test that writes a user file does so before open() or before
// constructing a controller, so the controller is built over that file.
class PreferenceWindow : public ::testing::Test {
 protected:
  // The user's file: the foreign keys and these four values.
  void writeUserFile(qint64 sequence, qint64 flag, qint64 interval, qint64 aspect) {
    // Starting from the foreign values gives expectForeignKeysKept something to check. setValue
    // then adds the four preferences or overwrites them.
    PropertyListValue root = test::foreignValues();
    root.setValue(SequenceKey, integer(sequence));
    root.setValue(FlagKey, integer(flag));
    root.setValue(IntervalKey, integer(interval));
    root.setValue(AspectKey, integer(aspect));
    folder_.write(root);
  }

  PreferenceController& open() {
    // The recorder subscribes before show(), so anything announced while the window first appears
    // is recorded. The tests expect nothing to be announced then.
    controller_ = std::make_unique<PreferenceController>(folder_.file());
    posted_ = std::make_unique<PostedPreferences>(*controller_);
    controller_->show();
    // Waits until the window is mapped, so that mouse and key events land on widgets that are
    // really on screen.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(controller_.get()));
    // Active for this process only: asking the X server for the focus would take it
    // from the windows of tests running beside this one (and theirs from this one),
    // and a field that loses the focus ends its editing.
    QApplication::setActiveWindow(controller_.get());
    // EXPECT, not ASSERT: gtest's fatal assertions can only be used in functions returning void,
    // and this one returns a reference.
    EXPECT_EQ(QApplication::activeWindow(), controller_.get());
    return *controller_;
  }

  // Valid only after open(). ReadersNeedNoWindow shows that the GeneralView does not exist until
  // the window is first shown.
  GeneralView* pane() { return controller_->generalView(); }

  // Clicks into the field, replaces its text by typing, and ends with Return.
  static void typeInto(QLineEdit* field, const QString& text, bool commit = true) {
    // The click gives the field focus, and Ctrl+A selects its text, so the typed text replaces the
    // old value instead of being inserted into it.
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    // Typing an empty text would leave the selection in place, so Backspace deletes it and leaves
    // the field empty.
    if (text.isEmpty())
      QTest::keyClick(field, Qt::Key_Backspace);
    else
      QTest::keyClicks(field, text);
    // With commit false the field is left mid-edit. The stepper, close, Escape and destruction
    // tests use this to see what becomes of an uncommitted value.
    if (commit) QTest::keyClick(field, Qt::Key_Return);
  }

  // The foreign keys are on disk as they were written.
  void expectForeignKeysKept(const char* after) {
    // Compares against a freshly built foreignValues(), so any key the controller dropped, retyped
    // or rewrote shows up.
    const PropertyListValue root = folder_.onDisk();
    const PropertyListValue foreign = test::foreignValues();
    for (const QString& key : foreign.keys()) {
      const PropertyListValue* value = root.value(key);
      // A failed ASSERT here returns from this helper only, not from the test. The after text
      // names the action that broke the key.
      ASSERT_NE(value, nullptr) << key.toStdString() << " after " << after;
      EXPECT_TRUE(*value == *foreign.value(key)) << key.toStdString() << " after " << after;
    }
  }

  // controller_ and posted_ stay null until open(). posted_ is declared after controller_, so it
  // is destroyed first, and announcements made while the controller is torn down at the end of a
  // test are never recorded.
  test::PreferenceFolder folder_;
  std::unique_ptr<PreferenceController> controller_;
  std::unique_ptr<PostedPreferences> posted_;
};

// A controller that is built but never shown still answers every reader from the file, and builds
// no form.
TEST_F(PreferenceWindow, ReadersNeedNoWindow) {
  writeUserFile(25, 0, 40, 0);
  PreferenceController controller(folder_.file());
  EXPECT_EQ(controller.findChild<GeneralView*>(), nullptr) << "the form loads when the window is first shown";
  EXPECT_EQ(controller.sequenceInterval(), 25);
  EXPECT_FALSE(controller.autoReconnectFlag());
  // The file holds the integer 40, but the reconnection interval is read as the double 40.0.
  EXPECT_EQ(controller.autoReconnectInterval(), 40.0);
  EXPECT_FALSE(controller.aspectRatio());
  // checkedValueForKey keeps the stored type: 25 comes back as an integer, not a real or text.
  EXPECT_TRUE(isInteger(controller.preferences().checkedValueForKey(SequenceKey)->toVariant(), 25));
  EXPECT_EQ(controller.preferences().checkedValueForKey("CFBundleName")->toVariant(), QVariant(QStringLiteral("Zelvo")));
  // A key that is not in the file gives an empty result rather than a default.
  EXPECT_FALSE(controller.preferences().checkedValueForKey("No Such Key"));
  // The wall's view reads its preference through the same controller.
  const WallPreferencesPort& wall = controller;
  EXPECT_FALSE(wall.aspectRatio());
}

// Each of the four entries is out of range or of the wrong type, and each reader must still return
// something usable.
TEST_F(PreferenceWindow, TheWallsReadersNeverSeeAnUncheckedInterval) {
  // A hand-edited file: the wall reads the reconnection interval as a double and hands
  // it to the reconnecter's timer, and the flags as "integer is 1".
  PropertyListValue root = PropertyListValue::dictionary();
  root.setValue(SequenceKey, PropertyListValue::integer(0));
  root.setValue(FlagKey, PropertyListValue::real(1.0));
  root.setValue(IntervalKey, PropertyListValue::string("fast"));
  root.setValue(AspectKey, PropertyListValue::integer(7));
  folder_.write(root);
  PreferenceController controller(folder_.file());
  const WallPreferencesPort& wall = controller;
  // 0 is below the range and comes back as 5, just as 99 comes back as 60 in the hand-edited test
  // below.
  EXPECT_EQ(wall.sequenceInterval(), 5);
  // A real 1.0 counts as on for the flag.
  EXPECT_TRUE(wall.autoReconnectFlag());
  // The text "fast" is no number, so the interval falls back to 10.0.
  EXPECT_EQ(wall.autoReconnectInterval(), 10.0);
  // An integer 7 does not count as on for the aspect.
  EXPECT_FALSE(wall.aspectRatio());
}

// With only one pane, clicking its already selected toolbar item changes nothing and announces
// nothing.
TEST_F(PreferenceWindow, ShowsTheGeneralPaneWithItsToolbarItemSelected) {
  PreferenceController& controller = open();
  EXPECT_EQ(controller.windowTitle(), "General");
  EXPECT_EQ(pane()->title(), "General");
  EXPECT_EQ(controller.centralWidget(), pane());
  auto* item = controller.findChild<QAction*>("TOOLBAR_GENERAL");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isChecked());
  auto* toolbar = controller.findChild<QToolBar*>();
  ASSERT_NE(toolbar, nullptr);
  // The click goes to the toolbar's own button for the action, as a user's click would, rather
  // than triggering the action directly.
  QWidget* button = toolbar->widgetForAction(item);
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(item->isChecked()) << "the one pane stays selected";
  EXPECT_EQ(controller.windowTitle(), "General");
  EXPECT_TRUE(posted_->posted().empty());
}

// A stored reconnection flag of 0 must leave the interval field disabled while still showing 40.
TEST_F(PreferenceWindow, LoadsTheStoredValues) {
  writeUserFile(25, 0, 40, 0);
  open();
  EXPECT_EQ(pane()->sequenceIntervalField()->text(), "25");
  EXPECT_EQ(pane()->sequenceIntervalStepper()->value(), 25);
  EXPECT_FALSE(pane()->autoReconnectCheckBox()->isChecked());
  EXPECT_EQ(pane()->autoReconnectIntervalField()->text(), "40");
  EXPECT_EQ(pane()->autoReconnectIntervalStepper()->value(), 40);
  EXPECT_FALSE(pane()->autoReconnectIntervalField()->isEnabled()) << "reconnection is off";
  EXPECT_FALSE(pane()->aspectRatioCheckBox()->isChecked());
  // Both fields take at most two characters, and the largest accepted value in these tests, 60,
  // has two digits.
  EXPECT_EQ(pane()->sequenceIntervalField()->maxStringCount(), 2);
  EXPECT_EQ(pane()->autoReconnectIntervalField()->maxStringCount(), 2);
}

// With no user file the window shows 10, 10 and both boxes checked, and showing it creates no
// file.
TEST_F(PreferenceWindow, LoadsTheDefaultsWithoutAUserFile) {
  open();
  EXPECT_EQ(pane()->sequenceIntervalField()->text(), "10");
  EXPECT_EQ(pane()->sequenceIntervalStepper()->value(), 10);
  EXPECT_TRUE(pane()->autoReconnectCheckBox()->isChecked());
  EXPECT_EQ(pane()->autoReconnectIntervalField()->text(), "10");
  EXPECT_TRUE(pane()->autoReconnectIntervalField()->isEnabled());
  EXPECT_TRUE(pane()->aspectRatioCheckBox()->isChecked());
  EXPECT_FALSE(QFile::exists(folder_.userPath())) << "showing the window writes nothing";
}

// 99 is shown clamped to the upper bound of 60. The text "soon" is shown as the default of 10 in
// both the field and its stepper.
TEST_F(PreferenceWindow, HandEditedValuesShowClampedOrAsTheDefault) {
  PropertyListValue root = PropertyListValue::dictionary();
  root.setValue(SequenceKey, integer(99));
  root.setValue(IntervalKey, PropertyListValue::string("soon"));
  folder_.write(root);
  open();
  EXPECT_EQ(pane()->sequenceIntervalField()->text(), "60");
  EXPECT_EQ(pane()->sequenceIntervalStepper()->value(), 60);
  EXPECT_EQ(pane()->autoReconnectIntervalField()->text(), "10");
  EXPECT_EQ(pane()->autoReconnectIntervalStepper()->value(), 10);
}

// Typed text against the stepper's value: what the field shows, what is stored and what
// is announced, for both interval fields.
struct TypedCase {
  const char* name;
  int stepper;  // the stored value the window opened with
  // Typed and then committed with Return.
  const char* typed;
  // What the field shows once the entry has been handled.
  const char* field;
  int value;  // stored and announced
};

// Runs every typed case once for the sequence field and once for the reconnection field.
class PreferenceValidation : public PreferenceWindow,
                             public ::testing::WithParamInterface<std::tuple<bool, TypedCase>> {};

TEST_P(PreferenceValidation, TypedTextIsStoredOrReplacedByTheStepper) {
  const auto& [reconnection, c] = GetParam();
  // Both intervals start at c.stepper with both flags on, so the reconnection field is enabled and
  // can be typed into.
  writeUserFile(c.stepper, 1, c.stepper, 1);
  open();
  NSNumbericTextField* field =
      reconnection ? pane()->autoReconnectIntervalField() : pane()->sequenceIntervalField();
  Stepper* stepper = reconnection ? pane()->autoReconnectIntervalStepper() : pane()->sequenceIntervalStepper();
  typeInto(field, QString::fromUtf8(c.typed));

  EXPECT_EQ(field->text(), QString::fromUtf8(c.field));
  EXPECT_EQ(stepper->value(), c.value);
  const QString key = reconnection ? IntervalKey : SequenceKey;
  // A rejected entry still stores and announces once. For ThreeWithTheStepperAtTen, 3 is below 5,
  // so the field reverts to 10, the file holds 10 and the announcement carries 10.
  EXPECT_TRUE(stored(folder_, key) == integer(c.value));
  // Exactly one announcement, of the kind that belongs to the field that was typed into.
  ASSERT_EQ(posted_->names(), std::vector<std::string>{reconnection ? AutoReconnectChanged
                                                                      : SequenceChanged});
  EXPECT_TRUE(isInteger(carried(posted_->last(), key), c.value));
  if (reconnection) {
    // A reconnection announcement always carries the flag as well; it is still 1 here.
    EXPECT_TRUE(isInteger(carried(posted_->last(), FlagKey), 1));
  }
  expectForeignKeysKept(c.name);
}

// 5 to 60 are taken as typed. 61, 0, -5, an empty field and letters give way to the stepper's
// value. Negative starts the stepper at 30 to show that the replacement comes from the stepper,
// not from a default.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreferenceValidation,
    ::testing::Combine(::testing::Bool(),
                       ::testing::Values(TypedCase{"ThreeWithTheStepperAtTen", 10, "3", "10", 10},
                                         TypedCase{"Sixty", 10, "60", "60", 60},
                                         TypedCase{"Five", 10, "5", "5", 5},
                                         TypedCase{"SixtyOne", 10, "61", "10", 10},
                                         TypedCase{"FourWithTheStepperAtSeven", 7, "4", "7", 7},
                                         TypedCase{"Zero", 10, "0", "10", 10},
                                         TypedCase{"Negative", 30, "-5", "30", 30},
                                         TypedCase{"Emptied", 10, "", "10", 10},
                                         TypedCase{"Letters", 10, "ab", "10", 10})),
    [](const ::testing::TestParamInfo<std::tuple<bool, TypedCase>>& info) {
      // Gives names such as ReconnectionSixtyOne. Each name is unique and alphanumeric, as gtest
      // requires.
      return std::string(std::get<0>(info.param) ? "Reconnection" : "Sequence") + std::get<1>(info.param).name;
    });

struct StepperCase {
  const char* name;
  int start;
  const char* typed;  // left in the field without Return before the clicks
  // One click per character: 'u' presses up, and any other character presses down.
  const char* clicks;
  int value;
};

class PreferenceStepper : public PreferenceWindow,
                          public ::testing::WithParamInterface<std::tuple<bool, StepperCase>> {};

TEST_P(PreferenceStepper, ClicksWriteTheFieldStoreAndAnnounce) {
  const auto& [reconnection, c] = GetParam();
  writeUserFile(c.start, 1, c.start, 1);
  open();
  NSNumbericTextField* field =
      reconnection ? pane()->autoReconnectIntervalField() : pane()->sequenceIntervalField();
  Stepper* stepper = reconnection ? pane()->autoReconnectIntervalStepper() : pane()->sequenceIntervalStepper();
  // A non-empty typed text is left uncommitted, to see whether a click on the stepper picks it up.
  if (*c.typed) typeInto(field, QString::fromUtf8(c.typed), false);
  const std::string clicks = c.clicks;
  for (char click : clicks)
    QTest::mouseClick(click == 'u' ? stepper->upButton() : stepper->downButton(), Qt::LeftButton);

  EXPECT_EQ(field->text(), QString::number(c.value));
  EXPECT_EQ(stepper->value(), c.value);
  const QString key = reconnection ? IntervalKey : SequenceKey;
  EXPECT_TRUE(stored(folder_, key) == integer(c.value));
  // Each click announces once, even when the stepper cannot move: UpAtSixty stays at 60 and still
  // announces.
  ASSERT_EQ(posted_->posted().size(), clicks.size()) << "one announcement per click";
  EXPECT_TRUE(isInteger(carried(posted_->last(), key), c.value));
}

// Each click steps by one and stops at 60 and at 5. In OverATypedThree the uncommitted 3 is
// discarded, and the step starts from the stepper's 10, giving 11.
INSTANTIATE_TEST_SUITE_P(Cases, PreferenceStepper,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(StepperCase{"UpFromTen", 10, "", "u", 11},
                                                              StepperCase{"DownFromTen", 10, "", "d", 9},
                                                              StepperCase{"TwiceUp", 10, "", "uu", 12},
                                                              StepperCase{"UpAtSixty", 60, "", "u", 60},
                                                              StepperCase{"DownAtFive", 5, "", "d", 5},
                                                              StepperCase{"OverATypedThree", 10, "3", "u", 11})),
                         [](const ::testing::TestParamInfo<std::tuple<bool, StepperCase>>& info) {
                           return std::string(std::get<0>(info.param) ? "Reconnection" : "Sequence") +
                                  std::get<1>(info.param).name;
                         });

// Unchecking disables the interval field and stores a flag of 0, but keeps the interval of 15. One
// announcement carries both values.
TEST_F(PreferenceWindow, ReconnectionCheckBoxTogglesTheFieldAndAnnouncesTheFieldsNumber) {
  writeUserFile(10, 1, 15, 1);
  open();
  QCheckBox* checkBox = pane()->autoReconnectCheckBox();

  QTest::mouseClick(checkBox, Qt::LeftButton);
  EXPECT_FALSE(checkBox->isChecked());
  EXPECT_FALSE(pane()->autoReconnectIntervalField()->isEnabled());
  EXPECT_EQ(pane()->autoReconnectState(), 0);
  EXPECT_TRUE(stored(folder_, FlagKey) == integer(0));
  EXPECT_TRUE(stored(folder_, IntervalKey) == integer(15));
  ASSERT_EQ(posted_->names(), std::vector<std::string>{AutoReconnectChanged});
  EXPECT_TRUE(isInteger(carried(posted_->last(), FlagKey), 0));
  EXPECT_TRUE(isInteger(carried(posted_->last(), IntervalKey), 15));

  // The keyboard works the same way.
  checkBox->setFocus();
  // Space toggles the box because it was given focus just before. It goes through the same path as
  // the click, giving a second announcement.
  QTest::keyClick(checkBox, Qt::Key_Space);
  EXPECT_TRUE(checkBox->isChecked());
  EXPECT_TRUE(pane()->autoReconnectIntervalField()->isEnabled());
  EXPECT_TRUE(stored(folder_, FlagKey) == integer(1));
  ASSERT_EQ(posted_->posted().size(), 2u);
  EXPECT_TRUE(isInteger(carried(posted_->last(), FlagKey), 1));
  EXPECT_TRUE(isInteger(carried(posted_->last(), IntervalKey), 15));
  // The interval survived both toggles, and readers see it as the double 15.0.
  EXPECT_EQ(controller_->autoReconnectInterval(), 15.0);
  expectForeignKeysKept("the reconnection checkbox");
}

// Without a user file the aspect default is on, so the first click turns it off and stores 0, and
// the second click stores 1.
TEST_F(PreferenceWindow, AspectCheckBoxIsStoredAndAnnounced) {
  open();
  QTest::mouseClick(pane()->aspectRatioCheckBox(), Qt::LeftButton);
  EXPECT_TRUE(stored(folder_, AspectKey) == integer(0));
  ASSERT_EQ(posted_->names(), std::vector<std::string>{AspectRatioChanged});
  EXPECT_TRUE(isInteger(carried(posted_->last(), AspectKey), 0));
  EXPECT_FALSE(controller_->aspectRatio());
  QTest::mouseClick(pane()->aspectRatioCheckBox(), Qt::LeftButton);
  EXPECT_TRUE(stored(folder_, AspectKey) == integer(1));
  EXPECT_TRUE(isInteger(carried(posted_->last(), AspectKey), 1));
}

// The close announces in a fixed order: aspect, reconnection, sequence. Aspect is 0 from the
// click, the flag and interval are the defaults 1 and 10, and sequence is 10 + 1 = 11 from the up
// button.
TEST_F(PreferenceWindow, ClosingAnnouncesAspectReconnectionSequenceAndWritesAllFourKeys) {
  // A file with none of the four keys: the close writes every one of them.
  folder_.write(test::foreignValues());
  PreferenceController& controller = open();
  QTest::mouseClick(pane()->aspectRatioCheckBox(), Qt::LeftButton);
  QTest::mouseClick(pane()->sequenceIntervalStepper()->upButton(), Qt::LeftButton);
  // Drops the two click announcements, so only the close's three are checked.
  posted_->clear();

  controller.close();
  EXPECT_FALSE(controller.isVisible());
  ASSERT_EQ(posted_->names(), (std::vector<std::string>{AspectRatioChanged,
                                                        AutoReconnectChanged,
                                                        SequenceChanged}));
  EXPECT_TRUE(isInteger(carried(posted_->posted()[0], AspectKey), 0));
  EXPECT_TRUE(isInteger(carried(posted_->posted()[1], FlagKey), 1));
  EXPECT_TRUE(isInteger(carried(posted_->posted()[1], IntervalKey), 10));
  EXPECT_TRUE(isInteger(carried(posted_->posted()[2], SequenceKey), 11));
  EXPECT_TRUE(stored(folder_, AspectKey) == integer(0));
  EXPECT_TRUE(stored(folder_, FlagKey) == integer(1));
  EXPECT_TRUE(stored(folder_, IntervalKey) == integer(10));
  EXPECT_TRUE(stored(folder_, SequenceKey) == integer(11));
  expectForeignKeysKept("closing");
}

TEST_F(PreferenceWindow, EveryCloseSavesAgain) {
  PreferenceController& controller = open();
  controller.close();
  // Even a close with no edits announces all three.
  ASSERT_EQ(posted_->posted().size(), 3u);
  controller.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller));
  // As in open(): the window becomes active for this process only, without asking the X server for
  // focus.
  QApplication::setActiveWindow(&controller);
  controller.close();
  // The second close repeats the round of three, so the fourth announcement is aspect again.
  EXPECT_EQ(posted_->posted().size(), 6u);
  EXPECT_EQ(posted_->names()[3], AspectRatioChanged);
}

// Both fields are left mid-edit with out-of-range numbers, and the close validates them: 3 and 61
// both give way to the stepper's 10.
TEST_F(PreferenceWindow, ClosingValidatesAFieldLeftBeingEdited) {
  PreferenceController& controller = open();
  typeInto(pane()->sequenceIntervalField(), "3", false);
  typeInto(pane()->autoReconnectIntervalField(), "61", false);
  controller.close();
  const std::vector<std::string> names = posted_->names();
  // Validating the fields may announce on its own, so only the last three are required to be the
  // close's.
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
            (std::vector<std::string>{AspectRatioChanged, AutoReconnectChanged,
                                      SequenceChanged}))
      << "the close's three come last";
  EXPECT_EQ(pane()->sequenceIntervalField()->text(), "10");
  EXPECT_EQ(pane()->autoReconnectIntervalField()->text(), "10");
  EXPECT_TRUE(stored(folder_, SequenceKey) == integer(10));
  EXPECT_TRUE(stored(folder_, IntervalKey) == integer(10));
  EXPECT_TRUE(isInteger(carried(posted_->last(), SequenceKey), 10));
}

// Escape is the window's close control (the one it has where no window manager draws a
// close button): it closes as that button would, keeping the number being typed.
TEST_F(PreferenceWindow, EscapeClosesTheWindowAndSavesWhatTheFieldHolds) {
  // 30 is in range, so the uncommitted value is kept rather than dropped when Escape closes the
  // window.
  PreferenceController& controller = open();
  typeInto(pane()->sequenceIntervalField(), "30", false);
  QTest::keyClick(pane()->sequenceIntervalField(), Qt::Key_Escape);
  EXPECT_FALSE(controller.isVisible());
  EXPECT_TRUE(stored(folder_, SequenceKey) == integer(30));
  EXPECT_EQ(pane()->sequenceIntervalStepper()->value(), 30);
}

// Destroying the window with an edit pending must neither save nor announce. The file's bytes are
// compared exactly.
TEST_F(PreferenceWindow, GoingAwayWithAFieldBeingEditedRunsNoAction) {
  writeUserFile(20, 1, 10, 1);
  const QByteArray before = folder_.bytes();
  open();
  typeInto(pane()->sequenceIntervalField(), "30", false);
  posted_->clear();
  // Going away is no close: nothing is saved or announced, and nothing runs on the
  // controller while it is being destroyed.
  controller_.reset();
  EXPECT_TRUE(posted_->posted().empty());
  EXPECT_EQ(folder_.bytes(), before);
}

TEST_F(PreferenceWindow, UnwritableFolderIsLoggedAndLosesNothing) {
  writeUserFile(20, 1, 10, 1);
  const QByteArray before = folder_.bytes();
  open();
  // Captures the log before the folder becomes unwritable, so the failed write's message is not
  // missed.
  test::LogCapture log;
  {
    // The folder is unwritable only inside this scope. When this user can write anyway, for
    // example as root, the test is skipped.
    test::UnwritableFolder unwritable(folder_.folder());
    if (!unwritable.holds()) GTEST_SKIP() << "this user can write into any folder";
    typeInto(pane()->sequenceIntervalField(), "30");
    EXPECT_EQ(folder_.bytes(), before) << "the file is as it was";
    // The window accepted 30, but readers still see 20 because the write failed.
    EXPECT_EQ(controller_->sequenceInterval(), 20) << "readers see the last value written";
  }
  EXPECT_TRUE(log.contains("Cannot write the preferences"));
  EXPECT_EQ(pane()->sequenceIntervalField()->text(), "30") << "the operator's value stays in the window";
  ASSERT_FALSE(posted_->posted().empty());
  // The announcement still goes out with the value the operator typed, even though the file could
  // not take it.
  EXPECT_TRUE(isInteger(carried(posted_->last(), SequenceKey), 30));
  // Once the folder takes files again, the close saves what the window holds.
  controller_->close();
  EXPECT_TRUE(stored(folder_, SequenceKey) == integer(30));
  expectForeignKeysKept("the unwritable folder");
}

// Every control is used in turn. The final values are traced from the start: sequence 20 then down
// to 19, reconnection 30 then up to 31, and both boxes turned off from 1.
TEST_F(PreferenceWindow, EveryActionKeepsTheOtherKeysAndTheirTypes) {
  writeUserFile(10, 1, 10, 1);
  open();
  typeInto(pane()->sequenceIntervalField(), "20");
  expectForeignKeysKept("the sequence field");
  QTest::mouseClick(pane()->sequenceIntervalStepper()->downButton(), Qt::LeftButton);
  expectForeignKeysKept("the sequence stepper");
  typeInto(pane()->autoReconnectIntervalField(), "30");
  expectForeignKeysKept("the reconnection field");
  QTest::mouseClick(pane()->autoReconnectIntervalStepper()->upButton(), Qt::LeftButton);
  expectForeignKeysKept("the reconnection stepper");
  QTest::mouseClick(pane()->autoReconnectCheckBox(), Qt::LeftButton);
  expectForeignKeysKept("the reconnection checkbox");
  QTest::mouseClick(pane()->aspectRatioCheckBox(), Qt::LeftButton);
  expectForeignKeysKept("the aspect checkbox");
  controller_->close();
  expectForeignKeysKept("closing");
  // mid takes the first n keys, so the foreign keys must keep both their order and their places at
  // the front of the file.
  EXPECT_EQ(folder_.onDisk().keys().mid(0, test::foreignValues().keys().size()), test::foreignValues().keys())
      << "keys keep their places";
  EXPECT_EQ(controller_->sequenceInterval(), 19);
  EXPECT_EQ(controller_->autoReconnectInterval(), 31.0);
  EXPECT_FALSE(controller_->autoReconnectFlag());
  EXPECT_FALSE(controller_->aspectRatio());
}

// Leading zeros and surrounding spaces are accepted, and a decimal point makes a real. Empty text,
// letters, thousands separators, trailing letters, inf and nan all give nullopt.
TEST(PreferenceValues, FromDecimalText) {
  const std::pair<const char*, std::optional<PropertyListValue>> cases[] = {
      {"10", PropertyListValue::integer(10)},  {"-5", PropertyListValue::integer(-5)},
      {"007", PropertyListValue::integer(7)},  {"5.9", PropertyListValue::real(5.9)},
      {" 12 ", PropertyListValue::integer(12)}, {"", std::nullopt},
      {"ab", std::nullopt},                     {"1,000", std::nullopt},
      {"12ab", std::nullopt},                   {"inf", std::nullopt},
      {"nan", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_TRUE(PreferenceController::valueFromString(QString::fromUtf8(text)) == expected) << text;
}

// validateValue returns a real 5.9 unchanged, but sets the stepper to 5. For other keys it passes
// values through as they came, and it turns nullopt into an empty result.
TEST_F(PreferenceWindow, ValidationLetsARealThroughByItsInteger) {
  open();
  const auto value = controller_->validateValue(PropertyListValue::real(5.9), SequenceKey);
  EXPECT_TRUE(value == PropertyListValue::real(5.9));
  EXPECT_EQ(pane()->sequenceIntervalStepper()->value(), 5);
  EXPECT_TRUE(controller_->validateValue(PropertyListValue::integer(0), AspectKey) == integer(0))
      << "other keys pass as they came";
  EXPECT_FALSE(controller_->validateValue(std::nullopt, FlagKey));
}

}  // namespace
}  // namespace zelvo
