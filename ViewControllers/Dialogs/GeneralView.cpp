/*
 * Binds the preferences pane to its form and to a PreferenceFile: awakeFromNib looks up each
 * control by object name, asserting that it exists, then loadValues copies the stored intervals
 * into the fields and steppers and the flags into the checkboxes. Accessors hand the controls to
 * the window's controller, which connects to them. loadValues requires the preferences pointer
 * that awakeFromNib stores, so it runs only after that call.
 */
#include "ViewControllers/Dialogs/GeneralView.h"

#include <QCheckBox>
#include <cmath>

#include "Foundation/Assert.h"
#include "ViewControllers/Controls/NSNumbericTextField.h"
#include "ViewControllers/Controls/Stepper.h"
#include "ViewControllers/Dialogs/PreferenceFile.h"

namespace zelvo {

namespace {

constexpr int IntervalFieldCharacters = 2;

}  // namespace

GeneralView::GeneralView(QWidget* parent) : QWidget(parent) {}

template <typename T>
T* GeneralView::outlet(const char* name) {
  // findChild searches all descendants by object name, so a control nested deeper in the form is
  // still found.
  T* control = findChild<T*>(QString::fromLatin1(name));
  // The form is part of the program: a missing control is a broken build.
  ZELVO_ASSERT(control != nullptr, "the form has no %s", name);
  return control;
}

void GeneralView::awakeFromNib(const PreferenceFile& preferences) {
  preferences_ = &preferences;
  aspectRatioCheckBox_ = outlet<QCheckBox>("aspectRatioCheckBox");
  autoReconnectCheckBox_ = outlet<QCheckBox>("autoReconnectCheckBox");
  autoReconnectIntervalField_ = outlet<NSNumbericTextField>("autoReconnectIntervalField");
  sequenceIntervalField_ = outlet<NSNumbericTextField>("sequenceIntervalField");
  autoReconnectIntervalStepper_ = outlet<Stepper>("autoReconnectIntervalStepper");
  sequenceIntervalStepper_ = outlet<Stepper>("sequenceIntervalStepper");
  loadValues();
  autoReconnectIntervalField_->setMaxStringCount(IntervalFieldCharacters);
  sequenceIntervalField_->setMaxStringCount(IntervalFieldCharacters);
  title_ = QStringLiteral("General");
}

void GeneralView::loadValues() {
  ZELVO_PRECONDITION(preferences_ != nullptr);
  // The readers' values, clamped and defaulted, so that a hand-edited file cannot put a
  // text or an out-of-range number in front of the operator.
  const int sequence = preferences_->sequenceInterval();
  sequenceIntervalField_->setStoredText(QString::number(sequence));
  // The stepper clamps the value to its own range and emits valueChanged only if the value moved.
  sequenceIntervalStepper_->setValue(sequence);

  autoReconnectCheckBox_->setChecked(preferences_->autoReconnectFlag());
  const double interval = preferences_->autoReconnectInterval();
  // QString::number gives the shortest form: 10.0 shows as 10, and 7.5 as 7.5.
  autoReconnectIntervalField_->setStoredText(QString::number(interval));
  // The stepper takes the whole part: 7.5 becomes 7.
  autoReconnectIntervalStepper_->setValue(static_cast<int>(std::trunc(interval)));
  autoReconnectIntervalField_->setEnabled(autoReconnectCheckBox_->isChecked());

  aspectRatioCheckBox_->setChecked(preferences_->aspectRatio());
}

QString GeneralView::sequenceIntervalText() const { return sequenceIntervalField_->text(); }

int GeneralView::autoReconnectState() const { return checkBoxState(autoReconnectCheckBox_); }

int GeneralView::checkBoxState(const QCheckBox* checkBox) { return checkBox->isChecked() ? 1 : 0; }

}  // namespace zelvo
