#pragma once

#include <QDateTime>
#include <QString>

namespace kit {

// Formats moments with the platform's patterns ("yyyy-MM-dd HH:mm:ss", "HH:mm", ...) in the
// phone's time zone (the current clock's).
class DateFormatter {
public:
    explicit DateFormatter(QString pattern);
    QString string(const QDateTime& moment) const;
    // The current clock's now.
    QString stringNow() const;

private:
    QString m_pattern;
};

} // namespace kit
