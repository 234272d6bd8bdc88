#pragma once

#include "kit/foundation/Value.h"

#include <QByteArrayView>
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

// Where lines written with logLine go, as they are (UTF-8, the label and then the text) with their
// level and category's name: a log file takes them without the round trip through Qt's message
// handler, which takes text.
using LogWriter = void (*)(QtMsgType type, const char* category, QByteArrayView label,
                           QByteArrayView text);
// nullptr gives the lines back to Qt's message handler (the default).
void setLogWriter(LogWriter writer);
// One line of category at level type, given as UTF-8: label and text one after the other (so a
// caller need not join them first), to the writer set, through Qt's message handler otherwise.
// The caller checks that the category is enabled for the level.
void logLine(const QLoggingCategory& category, QtMsgType type, QByteArrayView label,
             QByteArrayView text);
inline void logLine(const QLoggingCategory& category, QtMsgType type, QByteArrayView line) {
    logLine(category, type, {}, line);
}

} // namespace kit
