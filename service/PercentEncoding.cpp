#include "service/PercentEncoding.h"

namespace {

bool isUnreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void appendByte(QByteArray& out, char c, QByteArrayView keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    if (isUnreserved(c) || (c != '%' && keep.contains(c))) {
        out += c;
        return;
    }
    out += '%';
    out += kHex[uchar(c) >> 4];
    out += kHex[uchar(c) & 0xf];
}

} // namespace

QByteArray percentEncoded(QStringView text, QByteArrayView keep) {
    QByteArray out;
    appendPercentEncoded(out, text, keep);
    return out;
}

void appendPercentEncoded(QByteArray& out, QStringView text, QByteArrayView keep) {
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].unicode() < 0x80) {
            appendByte(out, char(text[i++].unicode()), keep);
            continue;
        }
        // Characters outside ASCII are converted a run at a time, so that a surrogate pair is
        // never split.
        const qsizetype start = i;
        while (i < text.size() && text[i].unicode() >= 0x80)
            ++i;
        for (const char c : text.sliced(start, i - start).toUtf8())
            appendByte(out, c, keep);
    }
}
