#pragma once

#include <QByteArray>
#include <QString>

// The one percent-encoder of the service calls and of the addresses built from their answers
// (query values, the session cookie, the real-name page): every UTF-8 byte of text as "%" and
// two upper-case hexadecimal digits, except the unreserved characters (ASCII letters, digits,
// "-", ".", "_", "~") and the ASCII characters listed in keep. "%" itself is always encoded, even
// when listed, so that the result decodes back to text unambiguously.
QByteArray percentEncoded(const QString& text, const QByteArray& keep = {});
// The same, appended to out: a whole query is written into one buffer.
void appendPercentEncoded(QByteArray& out, const QString& text, const QByteArray& keep = {});
