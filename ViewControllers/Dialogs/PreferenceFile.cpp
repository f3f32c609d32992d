/*
 * Resolves each preference in two layers: the user's property list, read again on every call, over
 * the defaults dictionary loaded once in the constructor. valueForKey and the private number
 * readers share that lookup, and the typed readers then clamp intervals or compare flags with 1.
 * checkedValueForKey wraps those typed results back into property-list values, so a caller sees
 * what the readers act on. saveValue merges one key into the current dictionary and rewrites the
 * whole file; because nothing is cached, the next read picks the change up.
 */
#include "ViewControllers/Dialogs/PreferenceFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

#include "Foundation/Log.h"
#include "Resources/Resources.h"

namespace zelvo {

namespace {

// Only for a program built without its defaults; the shipped file is tested to hold
// every key.
constexpr double FallbackInterval = 10.0;
// Used when neither layer holds an integer under a flag key, so both flags then read as on.
constexpr bool FallbackFlag = true;

// Gives none for a missing value, a non-numeric type or a non-finite number, so intervalNumber can
// fall through to the next layer.
std::optional<double> intervalIn(const PropertyListValue* value) {
  // Booleans are numbers only as flags; an interval of <true/> means nothing.
  if (!value || (value->type() != PropertyListValue::Type::Integer && value->type() != PropertyListValue::Type::Real))
    return std::nullopt;
  std::optional<double> v = value->doubleValue();
  // NaN must stop here because std::clamp hands a NaN back unchanged; an infinity also falls back
  // to the default rather than clamping to a bound.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

// For example, 3 becomes 5, 90 becomes 60 and 12.5 stays 12.5.
double clampInterval(double seconds) {
  return std::clamp(seconds, double(PreferenceFile::MinimumInterval), double(PreferenceFile::MaximumInterval));
}

}  // namespace

QString PreferenceFile::defaultUserPath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/Info.plist");
}

PreferenceFile::PreferenceFile(QString userPath, const QString& defaultsPath) : userPath_(std::move(userPath)) {
  // Runs before the defaults are read; with the default argument they come from a ":/" resource
  // path.
  registerResources();
  QString error;
  std::optional<PropertyListValue> defaults = readPropertyListFile(defaultsPath, &error);
  // On failure defaults_ stays default-constructed, so every lookup falls through to the Fallback
  // constants.
  if (defaults && defaults->isDictionary()) {
    defaults_ = std::move(*defaults);
  } else {
    zelvoLog("Cannot read the default preferences %s: %s", qPrintable(defaultsPath),
             defaults ? "not a dictionary" : qPrintable(error));
  }
}

// A missing file answers none without logging. An unreadable or non-dictionary file is logged and
// also answers none, so callers treat it exactly as a missing one.
std::optional<PropertyListValue> PreferenceFile::userValues() const {
  if (!QFileInfo::exists(userPath_)) return std::nullopt;
  QString error;
  std::optional<PropertyListValue> values = readPropertyListFile(userPath_, &error);
  if (values && !values->isDictionary()) {
    values.reset();
    error = QStringLiteral("not a dictionary");
  }
  if (!values)
    zelvoLog("Cannot read the preferences %s: %s; the defaults apply", qPrintable(userPath_), qPrintable(error));
  return values;
}

std::optional<PropertyListValue> PreferenceFile::valueForKey(const QString& key) const {
  // The layers merge key by key: a user file that lacks one key still gets that key from the
  // defaults.
  if (std::optional<PropertyListValue> user = userValues())
    if (const PropertyListValue* value = user->value(key)) return *value;
  if (const PropertyListValue* value = defaults_.value(key)) return *value;
  return std::nullopt;
}

std::optional<PropertyListValue> PreferenceFile::checkedValueForKey(const QString& key) const {
  // The interval goes out truncated to an integer and each flag as 0 or 1, matching what the typed
  // readers return, not what the file holds.
  if (key == PreferenceSequenceIntervalKey) return PropertyListValue::integer(sequenceInterval());
  if (key == PreferenceAutoReconnectIntervalKey) return PropertyListValue::real(autoReconnectInterval());
  if (key == PreferenceAutoReconnectFlagKey) return PropertyListValue::integer(autoReconnectFlag() ? 1 : 0);
  if (key == PreferenceAspectRatioKey) return PropertyListValue::integer(aspectRatio() ? 1 : 0);
  return valueForKey(key);
}

bool PreferenceFile::saveValue(const PropertyListValue& value, const QString& key) const {
  // With no readable user file, the first save copies the whole defaults dictionary, so the
  // written file holds every default key plus the new one.
  PropertyListValue root = userValues().value_or(defaults_);
  root.setValue(key, value);
  const QString folder = QFileInfo(userPath_).absolutePath();
  // The configuration folder may not exist before the first save, and the write would fail without
  // it.
  if (!QDir().mkpath(folder)) {
    zelvoLog("Cannot write the preferences %s: cannot make the folder %s", qPrintable(userPath_), qPrintable(folder));
    return false;
  }
  QString error;
  if (!writePropertyListFile(userPath_, root, &error)) {
    zelvoLog("Cannot write the preferences %s: %s", qPrintable(userPath_), qPrintable(error));
    return false;
  }
  return true;
}

std::optional<double> PreferenceFile::intervalNumber(const QString& key) const {
  std::optional<PropertyListValue> user = userValues();
  // A user value that is not a number falls through to the shipped value. For example, a string
  // "abc" under an interval key gives the default's seconds, not FallbackInterval.
  if (auto v = intervalIn(user ? user->value(key) : nullptr)) return v;
  return intervalIn(defaults_.value(key));
}

std::optional<qint64> PreferenceFile::flagNumber(const QString& key) const {
  std::optional<PropertyListValue> user = userValues();
  // Unlike intervals, a user flag's type is not checked here; only whether integerValue yields a
  // number decides whether the user layer wins.
  if (const PropertyListValue* value = user ? user->value(key) : nullptr)
    if (auto v = value->integerValue()) return v;
  if (const PropertyListValue* value = defaults_.value(key)) return value->integerValue();
  return std::nullopt;
}

int PreferenceFile::sequenceInterval() const {
  // Read as an integer: 5.9 seconds is 5.
  const double seconds = clampInterval(intervalNumber(PreferenceSequenceIntervalKey).value_or(FallbackInterval));
  // Truncation comes after clamping, so the result is always 5 to 60.
  return static_cast<int>(std::trunc(seconds));
}

double PreferenceFile::autoReconnectInterval() const {
  return clampInterval(intervalNumber(PreferenceAutoReconnectIntervalKey).value_or(FallbackInterval));
}

bool PreferenceFile::autoReconnectFlag() const {
  std::optional<qint64> v = flagNumber(PreferenceAutoReconnectFlagKey);
  // Any integer other than 1 reads as off. For example, 2 gives false; only a value with no
  // integer gives FallbackFlag.
  return v ? *v == 1 : FallbackFlag;
}

bool PreferenceFile::aspectRatio() const {
  std::optional<qint64> v = flagNumber(PreferenceAspectRatioKey);
  return v ? *v == 1 : FallbackFlag;
}

}  // namespace zelvo
