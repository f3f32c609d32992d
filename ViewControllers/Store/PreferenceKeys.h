#pragma once
// The keys of the operator's preferences: the property list's keys (the shipped defaults
// in Resources/Info.plist and the operator's Info.plist), read by the wall, the main
// window and the preferences window alike.

#include <QString>

namespace zelvo {

inline const QString PreferenceSequenceIntervalKey = QStringLiteral("Preference Sequence Interval");
inline const QString PreferenceAutoReconnectFlagKey = QStringLiteral("Preference Auto Reconnect Flag");
inline const QString PreferenceAutoReconnectIntervalKey = QStringLiteral("Preference Auto Reconnect Interval");
inline const QString PreferenceAspectRatioKey = QStringLiteral("Preference Aspect Ratio");

}  // namespace zelvo
