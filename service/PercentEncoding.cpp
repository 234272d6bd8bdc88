#include "service/PercentEncoding.h"

#include <QUrl>

QByteArray percentEncoded(const QString& text, const QByteArray& keep) {
    return QUrl::toPercentEncoding(text, keep);
}
