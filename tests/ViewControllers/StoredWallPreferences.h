#pragma once
// Preferences held as a property list might hold them, answered the way a reader of the
// stored values acts on them: numbers as they convert, flags on at exactly 1, and what is
// missing or no number as 0.

#include <QString>
#include <QVariant>
#include <map>

#include "ViewControllers/Store/PreferenceKeys.h"
#include "ViewControllers/Wall/WallPreferencesPort.h"

namespace zelvo::test {

class StoredWallPreferences : public WallPreferencesPort {
 public:
  int sequenceInterval() const override { return value(PreferenceSequenceIntervalKey).toInt(); }
  double autoReconnectInterval() const override { return value(PreferenceAutoReconnectIntervalKey).toDouble(); }
  bool autoReconnectFlag() const override { return value(PreferenceAutoReconnectFlagKey).toInt() == 1; }
  bool aspectRatio() const override { return value(PreferenceAspectRatioKey).toInt() == 1; }

  std::map<QString, QVariant> values;

 private:
  QVariant value(const QString& key) const {
    auto it = values.find(key);
    return it == values.end() ? QVariant() : it->second;
  }
};

}  // namespace zelvo::test
