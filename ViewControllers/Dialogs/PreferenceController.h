#pragma once
// The preferences window and the one way to the preference values. Made at start-up,
// before any window that reads the values; its form loads when it is first shown. Every
// edit is written at once and announced; every close of the window, by its close button
// or by Escape, writes and announces all four values again. Main thread only.

#include <QMainWindow>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ViewControllers/Dialogs/PreferenceFile.h"
#include "ViewControllers/Store/PropertyList.h"
#include "ViewControllers/Wall/WallPreferencesPort.h"

namespace Ui {
class PreferenceController;
}

namespace zelvo {

class GeneralView;

class PreferenceController : public QMainWindow, public WallPreferencesPort {
  Q_OBJECT
 public:
  explicit PreferenceController(PreferenceFile preferences = PreferenceFile(), QWidget* parent = nullptr);
  ~PreferenceController() override;

  // What readers act on, read from the file at every call: intervals in 5..60 seconds,
  // a missing or non-number value as the shipped default, so no reader can start a timer
  // at 0; flags on exactly at 1.
  int sequenceInterval() const override { return preferences_.sequenceInterval(); }
  double autoReconnectInterval() const override { return preferences_.autoReconnectInterval(); }
  bool autoReconnectFlag() const override { return preferences_.autoReconnectFlag(); }
  bool aspectRatio() const override { return preferences_.aspectRatio(); }
  const PreferenceFile& preferences() const { return preferences_; }

  // The pane; loads the window's form on first use.
  GeneralView* generalView();
  // Window title from the pane, its toolbar item selected.
  void setPreferView(GeneralView* view);

  void saveValue(const PropertyListValue& value, const QString& key);

  // The number a decimal text holds (an integer when it is whole), none for any other text.
  static std::optional<PropertyListValue> valueFromString(const QString& text);
  // For the interval keys: a number whose integer lies in 5..60 sets the key's stepper
  // and comes back; anything else resets the key's field to the stepper and gives the
  // stepper's value. Other keys: the number as it came.
  std::optional<PropertyListValue> validateValue(const std::optional<PropertyListValue>& number, const QString& key);

  // The pane's control actions.
  void setSequenceInterval();
  void handleSequenceInterval();
  void setAutoReconnect();
  void setAutoReconnectInterval();
  void handleAutoReconnectInterval();
  void setAspectRatio();
  // The close action: aspect, reconnection, sequence, each saved and announced.
  void saveSetups();

  void setVisible(bool visible) override;

 signals:
  // A change as the operator made it, after it was saved: each value as the property
  // list holds it under its key (PreferenceKeys.h), an interval already validated to
  // 5..60. The sequence's reader takes the interval from the argument (the application
  // delegate hands it on as a whole number); the reconnection's and the aspect's readers
  // read the values back through the typed readers.
  void sequenceIntervalChanged(const PropertyListValue& interval);
  void autoReconnectChanged(const PropertyListValue& flag, const PropertyListValue& interval);
  void aspectRatioChanged(const PropertyListValue& aspectRatio);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  PropertyListValue validatedText(const QString& text, const QString& key);
  void loadWindow();
  void windowDidLoad();

  PreferenceFile preferences_;
  std::unique_ptr<Ui::PreferenceController> ui_;
  std::vector<QMetaObject::Connection> actions_;
};

}  // namespace zelvo
