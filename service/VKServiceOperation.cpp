#include "service/VKServiceOperation.h"

#include "kit/ui/Device.h"
#include "service/VKSession.h"

#include <QUrl>

namespace {

std::chrono::milliseconds g_timeoutOverride{0};

bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

VKServiceOperation::VKServiceOperation(kit::HttpRequest request, kit::Dictionary parameters)
    : kit::HttpOperation(std::move(request)), m_parameters(std::move(parameters)) {}

QString VKServiceOperation::escape(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString VKServiceOperation::queryString(const kit::Dictionary& parameters) {
    QString query;
    for (const auto& [key, value] : parameters) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += escape(key) + QLatin1Char('=');
        query += value.isText() ? escape(value.text()) : value.description();
    }
    return query;
}

bool VKServiceOperation::isStrictURL(const QString& address) {
    if (address.isEmpty())
        return false;
    static const QString unwise = QStringLiteral("<>\"{}|\\^`");
    // Brackets belong to an address literal in the host part only.
    const qsizetype hostStart = address.indexOf(QLatin1String("://"));
    const qsizetype hostEnd = hostStart < 0 ? -1 : address.indexOf(QLatin1Char('/'), hostStart + 3);
    int fragments = 0;
    for (qsizetype i = 0; i < address.size(); ++i) {
        const QChar c = address.at(i);
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || unwise.contains(c))
            return false;
        if ((c == u'[' || c == u']') &&
            (hostStart < 0 || i < hostStart || (hostEnd >= 0 && i > hostEnd)))
            return false;
        if (c == u'%' &&
            !(i + 2 < address.size() && isHex(address.at(i + 1)) && isHex(address.at(i + 2))))
            return false;
        if (c == u'#' && ++fragments > 1)
            return false;
    }
    return QUrl(address, QUrl::StrictMode).isValid();
}

QByteArray VKServiceOperation::sessionCookie(const QString& userName) {
    QByteArray value;
    for (const char byte : userName.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x20 || c > 0x7e || c == ';' || c == ',')
            value += '%' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        else
            value += char(c);
    }
    return "username=" + value;
}

void VKServiceOperation::setTimeoutIntervalForTesting(std::chrono::milliseconds interval) {
    g_timeoutOverride = interval;
}

std::shared_ptr<VKServiceOperation> VKServiceOperation::make(const QString& address,
                                                             const kit::Dictionary& parameters,
                                                             const QString& method) {
    const QString verb = method.isEmpty() ? QStringLiteral("GET") : method;
    const bool inQuery = verb == u"GET" || verb == u"DELETE";
    const bool inBody = verb == u"POST" || verb == u"PUT";

    QString requestAddress = address;
    if (inQuery && !parameters.isEmpty())
        requestAddress += QLatin1Char('?') + queryString(parameters);
    if (!isStrictURL(requestAddress))
        return nullptr;

    kit::HttpRequest request;
    request.method = verb.toUtf8();
    request.url = requestAddress.toLatin1();
    request.idleTimeout = g_timeoutOverride.count() > 0 ? g_timeoutOverride : kTimeoutInterval;

    const QString userName = VKSession::userName();
    if (!userName.isEmpty())
        request.headers.push_back({"Cookie", sessionCookie(userName)});
    request.headers.push_back(
        {"Accept-Language",
         (kit::Device::preferredLanguages().join(QLatin1String(", ")) + QLatin1String(", en-us"))
             .toUtf8()});
    if (inBody && !parameters.isEmpty()) {
        request.headers.push_back({"Content-Type", "application/json; charset=utf-8"});
        request.body = kit::Value(parameters).toJson();
    }

    return std::shared_ptr<VKServiceOperation>(
        new VKServiceOperation(std::move(request), parameters));
}
