#pragma once

#include "kit/foundation/Value.h"

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcService)
Q_DECLARE_LOGGING_CATEGORY(lcNet)
Q_DECLARE_LOGGING_CATEGORY(lcKit)

namespace kit {

// Whether text names a password: holds "password" in any case.
bool namesPassword(QStringView text);

// A copy of value in which every value under a key that names a password (any key containing
// "password", case-insensitive, at any depth) is replaced by "******".
Value maskPasswords(const Value& value);
// The same for text that holds such pairs: JSON ("...Password":"x"), a query string
// (...Password=x) or a description (...Password = x;).
QString maskPasswords(const QString& text);
// Compact JSON of value for a log line, masked as maskPasswords(value) masks, written in one
// walk over the value without a masked copy first.
QByteArray maskedJson(const Value& value);

} // namespace kit
