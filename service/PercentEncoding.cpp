#include "service/PercentEncoding.h"

namespace {

bool isUnreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// A UTF-16 unit takes three UTF-8 bytes at most, each byte three characters encoded.
constexpr qsizetype kMaxEncodedPerUnit = 9;

} // namespace

QByteArray percentEncoded(QStringView text, QByteArrayView keep) {
    QByteArray out;
    appendPercentEncoded(out, text, keep);
    return out;
}

void appendPercentEncoded(QByteArray& out, QStringView text, QByteArrayView keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Written into room for the longest result; what is left over is cut off at the end.
    const qsizetype start = out.size();
    out.resize(start + kMaxEncodedPerUnit * text.size());
    char* end = out.data() + start;
    const auto encode = [&](char c) {
        if (isUnreserved(c) || (c != '%' && keep.contains(c))) {
            *end++ = c;
        } else {
            *end++ = '%';
            *end++ = kHex[uchar(c) >> 4];
            *end++ = kHex[uchar(c) & 0xf];
        }
    };
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].unicode() < 0x80) {
            encode(char(text[i++].unicode()));
            continue;
        }
        // Characters outside ASCII are converted a run at a time, so that a surrogate pair is
        // never split.
        const qsizetype run = i;
        while (i < text.size() && text[i].unicode() >= 0x80)
            ++i;
        for (const char c : text.sliced(run, i - run).toUtf8())
            encode(c);
    }
    out.truncate(end - out.constData());
}
