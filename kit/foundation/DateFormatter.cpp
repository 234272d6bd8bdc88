#include "kit/foundation/DateFormatter.h"

#include "kit/foundation/Clock.h"

#include <QLocale>

namespace kit {

namespace {

// The platform's patterns and Qt's agree on the letters the application uses (y, M, d, H, h, m,
// s, a, quoted literals); a few others are spelt differently.
QString toQtPattern(const QString& pattern) {
    QString out;
    out.reserve(pattern.size());
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            quoted = !quoted;
            out.append(c);
            continue;
        }
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        if (quoted) {
            out.append(QString(run, c));
        } else if (c == u'S') { // fraction of a second
            out.append(QStringLiteral("zzz"));
        } else if (c == u'E') { // weekday name
            out.append(run >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd"));
        } else if (c == u'a') { // AM/PM marker
            out.append(QStringLiteral("AP"));
        } else if (c == u'Z' || c == u'z' || c == u'x' || c == u'X') { // zone
            out.append(QStringLiteral("t"));
        } else if (c == u't' || c == u'A') { // letters Qt reads but the platform does not
            out.append(QLatin1Char('\'') + QString(run, c) + QLatin1Char('\''));
        } else {
            out.append(QString(run, c));
        }
        i += run - 1;
    }
    return out;
}

} // namespace

DateFormatter::DateFormatter(QString pattern) : m_pattern(std::move(pattern)) {}

QString DateFormatter::string(const QDateTime& moment) const {
    return QLocale::c().toString(moment.toTimeZone(Clock::current().timeZone()),
                                 toQtPattern(m_pattern));
}

// The clock's now is in the phone's zone already.
QString DateFormatter::stringNow() const {
    return QLocale::c().toString(Clock::current().now(), toQtPattern(m_pattern));
}

} // namespace kit
