/*
 * Lets googletest show QString values in quotes, and QStringList values bracketed and
 * comma-joined, in failure messages.
 */
#pragma once
// Readable QString values in test failures.

#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '[' << list.join(", ").toStdString() << ']';
}
