#include "service/VKServiceOperation.h"

#include "kit/ui/Device.h"
#include "service/PercentEncoding.h"
#include "service/VKSession.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <array>

namespace {

std::chrono::milliseconds g_timeoutOverride{0};

bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A text value and a number are escaped (a number's "+" or "." must not change its meaning);
// any other value goes in as its plain description, so the "<null>" of an unset property
// fails the strict address check and the call is not made.
QByteArray query(const kit::Dictionary& parameters) {
    QByteArray out;
    out.reserve(256);
    bool first = true;
    for (const auto& [key, value] : parameters) {
        if (!first)
            out += '&';
        first = false;
        out += percentEncoded(key);
        out += '=';
        if (value.isText())
            out += percentEncoded(value.text());
        else if (value.isNumber())
            out += percentEncoded(value.description());
        else
            out += value.description().toUtf8();
    }
    return out;
}

// Printable ASCII but ";" and ",", which would end the cookie or start another ("%" is encoded
// all the same, see percentEncoded).
const QByteArray& cookieKept() {
    static const QByteArray kept = [] {
        QByteArray set;
        for (char c = 0x20; c < 0x7f; ++c) {
            if (c != ';' && c != ',')
                set += c;
        }
        return set;
    }();
    return kept;
}

// The phone's languages, most preferred first, then "en-us"; made again only when the
// languages change.
QByteArray acceptLanguage() {
    static QStringList languages;
    static QByteArray header;
    const QStringList current = kit::Device::preferredLanguages();
    if (header.isNull() || current != languages) {
        languages = current;
        header = (current.join(QLatin1String(", ")) + QLatin1String(", en-us")).toUtf8();
    }
    return header;
}

} // namespace

VKServiceOperation::VKServiceOperation(kit::HttpRequest request, kit::Dictionary parameters)
    : kit::HttpOperation(std::move(request)), m_parameters(std::move(parameters)) {}

bool VKServiceOperation::carriesParametersInQuery(const QString& method) {
    return method.isEmpty() || method == u"GET" || method == u"DELETE";
}

QString VKServiceOperation::queryString(const kit::Dictionary& parameters) {
    return QString::fromUtf8(query(parameters));
}

QByteArray VKServiceOperation::jsonBody(const kit::Dictionary& parameters) {
    return kit::Value(parameters).toJson();
}

bool VKServiceOperation::isStrictURL(const QString& address) {
    if (address.isEmpty())
        return false;
    // Printable ASCII but the blank and the characters URLs never carry unescaped.
    static const auto allowed = [] {
        std::array<bool, 128> table{};
        for (int c = 0x21; c < 0x7f; ++c)
            table[c] = !QByteArrayView("<>\"{}|\\^`").contains(char(c));
        return table;
    }();
    // Brackets belong to an address literal in the host part only.
    const qsizetype hostStart = address.indexOf(QLatin1String("://"));
    const qsizetype hostEnd = hostStart < 0 ? -1 : address.indexOf(QLatin1Char('/'), hostStart + 3);
    int fragments = 0;
    for (qsizetype i = 0; i < address.size(); ++i) {
        const char16_t c = address.at(i).unicode();
        if (c >= 128 || !allowed[c])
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
    // Scheme, host and port are checked by the URL parser; what follows them only had to pass
    // the character checks above. Every call goes to the one base address, so the last origin
    // that passed is not parsed again.
    const qsizetype queryStart = address.indexOf(QLatin1Char('?'));
    const qsizetype fragmentStart = address.indexOf(QLatin1Char('#'));
    qsizetype end = std::min(queryStart < 0 ? address.size() : queryStart,
                             fragmentStart < 0 ? address.size() : fragmentStart);
    if (hostStart >= 0 && hostEnd >= 0 && hostEnd < end)
        end = hostEnd;
    const QStringView origin = QStringView(address).left(end);
    static QString lastOrigin;
    if (!lastOrigin.isEmpty() && origin == lastOrigin)
        return true;
    if (!QUrl(origin.toString(), QUrl::StrictMode).isValid())
        return false;
    lastOrigin = origin.toString();
    return true;
}

QByteArray VKServiceOperation::sessionCookie(const QString& userName) {
    return "username=" + percentEncoded(userName, cookieKept());
}

void VKServiceOperation::setTimeoutIntervalForTesting(std::chrono::milliseconds interval) {
    g_timeoutOverride = interval;
}

std::shared_ptr<VKServiceOperation> VKServiceOperation::make(const QString& address,
                                                             const kit::Dictionary& parameters,
                                                             const QString& method) {
    const QString verb = method.isEmpty() ? QStringLiteral("GET") : method;
    const bool inQuery = carriesParametersInQuery(verb);
    const bool inBody = verb == u"POST" || verb == u"PUT";

    QString requestAddress = address;
    if (inQuery && !parameters.isEmpty())
        requestAddress += QLatin1Char('?') + QString::fromUtf8(query(parameters));
    if (!isStrictURL(requestAddress))
        return nullptr;

    kit::HttpRequest request;
    request.method = verb.toUtf8();
    request.url = requestAddress.toLatin1();
    request.idleTimeout = g_timeoutOverride.count() > 0 ? g_timeoutOverride : kTimeoutInterval;

    const QString userName = VKSession::userName();
    if (!userName.isEmpty())
        request.headers.push_back({"Cookie", sessionCookie(userName)});
    request.headers.push_back({"Accept-Language", acceptLanguage()});
    if (inBody && !parameters.isEmpty()) {
        request.headers.push_back({"Content-Type", "application/json; charset=utf-8"});
        request.body = jsonBody(parameters);
    }

    return std::shared_ptr<VKServiceOperation>(
        new VKServiceOperation(std::move(request), parameters));
}
