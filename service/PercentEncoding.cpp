#include "service/PercentEncoding.h"

#include <QUrl>

#include <algorithm>

QByteArray percentEncoded(const QString& text, const QByteArray& keep) {
    QByteArray out;
    appendPercentEncoded(out, text, keep);
    return out;
}

void appendPercentEncoded(QByteArray& out, const QString& text, const QByteArray& keep) {
    // Most keys and values of a call are made of unreserved characters only: they go as they are.
    const auto isUnreserved = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'-' || c == u'.' || c == u'_' || c == u'~';
    };
    if (!std::all_of(text.begin(), text.end(), isUnreserved)) {
        out += QUrl::toPercentEncoding(text, keep);
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + text.size());
    std::transform(text.begin(), text.end(), out.data() + at,
                   [](QChar c) { return char(c.unicode()); });
}
