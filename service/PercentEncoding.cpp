#include "service/PercentEncoding.h"

#include <QUrl>

QByteArray percentEncoded(QStringView text, QByteArrayView keep) {
    return QUrl::toPercentEncoding(text.toString(), keep.toByteArray());
}

void appendPercentEncoded(QByteArray& out, QStringView text, QByteArrayView keep) {
    out += percentEncoded(text, keep);
}
