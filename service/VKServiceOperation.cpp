#include "service/VKServiceOperation.h"

#include "kit/ui/Device.h"
#include "service/PercentEncoding.h"
#include "service/VKSession.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

std::chrono::milliseconds g_timeoutOverride{0};

// Room for the address of most calls, query included.
constexpr qsizetype kUrlCapacity = 512;

// A text value and a number are escaped (a number's "+" or "." must not change its meaning);
// any other value goes in as its plain description, so the "<null>" of an unset property
// fails the strict address check and the call is not made.
bool isEscapedInQuery(const kit::Value& value) {
    return value.isText() || value.isNumber();
}

// Appends key=value pairs joined by "&" (see VKServiceOperation::queryString).
void appendQuery(QByteArray& out, const kit::Dictionary& parameters) {
    bool first = true;
    for (const auto& [key, value] : parameters) {
        if (!std::exchange(first, false))
            out += '&';
        appendPercentEncoded(out, key);
        out += '=';
        if (!isEscapedInQuery(value))
            out += value.description().toUtf8();
        else if (value.isText())
            appendPercentEncoded(out, value.text());
        else
            appendPercentEncoded(out, value.description());
    }
}

// What the strict address check needs to see of a request's address: the escaped keys and
// values, made of characters valid anywhere in a query or fragment, cannot make it fail, so
// only the address and the values written plainly are checked.
QString addressToCheck(const QString& address, const kit::Dictionary& parameters) {
    QString checked = address + u'?';
    for (const auto& [key, value] : parameters) {
        if (!isEscapedInQuery(value))
            checked += value.description() + u'&';
    }
    return checked;
}

bool parsesStrictly(const QString& address) {
    // Strict parsing takes non-ASCII characters, a "#" in the fragment and brackets after the
    // host, none of which a request's address may carry unescaped.
    const auto isAscii = [](QChar c) { return c.unicode() < 0x80; };
    if (address.isEmpty() || !std::all_of(address.begin(), address.end(), isAscii) ||
        address.count(u'#') > 1)
        return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    if (!address.contains(u'[') && !address.contains(u']'))
        return true;
    const QString afterHost = url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    return !afterHost.contains(u'[') && !afterHost.contains(u']');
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
    QByteArray query;
    appendQuery(query, parameters);
    return QString::fromUtf8(query);
}

QByteArray VKServiceOperation::jsonBody(const kit::Dictionary& parameters) {
    return kit::Value(parameters).toJson();
}

bool VKServiceOperation::isStrictURL(const QString& address) {
    // Calls go to a few addresses over and over, and parsing one costs more than all the rest
    // of building a call: the last answer is kept.
    struct Checked {
        QString address;
        bool strict;
    };
    static std::optional<Checked> last;
    if (!last || last->address != address)
        last = Checked{address, parsesStrictly(address)};
    return last->strict;
}

QByteArray VKServiceOperation::sessionCookie(const QString& userName) {
    return "username=" + percentEncoded(userName, cookieKept());
}

void VKServiceOperation::setTimeoutIntervalForTesting(std::chrono::milliseconds interval) {
    g_timeoutOverride = interval;
}

std::shared_ptr<VKServiceOperation> VKServiceOperation::make(const QString& address,
                                                             kit::Dictionary parameters,
                                                             const QString& method) {
    const QString verb = method.isEmpty() ? QStringLiteral("GET") : method;
    const bool inQuery = carriesParametersInQuery(verb);
    const bool inBody = verb == u"POST" || verb == u"PUT";

    const bool withQuery = inQuery && !parameters.isEmpty();
    if (!isStrictURL(withQuery ? addressToCheck(address, parameters) : address))
        return nullptr;

    kit::HttpRequest request;
    request.method = verb.toUtf8();
    request.url.reserve(kUrlCapacity);
    request.url += address.toLatin1();
    if (withQuery) {
        request.url += '?';
        appendQuery(request.url, parameters);
    }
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
        new VKServiceOperation(std::move(request), std::move(parameters)));
}
