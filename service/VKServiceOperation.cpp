#include "service/VKServiceOperation.h"

#include "kit/ui/Device.h"
#include "service/VKSession.h"

#include <QUrl>

#include <algorithm>
#include <array>

namespace {

std::chrono::milliseconds g_timeoutOverride{0};

bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

const char kHexDigits[] = "0123456789ABCDEF";

// Appends text percent-escaped: every UTF-8 byte but letters, digits, "-", ".", "_" and "~".
void appendEscaped(QByteArray& out, const QString& text) {
    static const auto unreserved = [] {
        std::array<bool, 256> table{};
        for (int c = 0; c < 256; ++c)
            table[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
        return table;
    }();
    const auto escapeByte = [&out](unsigned char c) {
        out += '%';
        out += kHexDigits[c >> 4];
        out += kHexDigits[c & 15];
    };
    for (const QChar ch : text) {
        if (ch.unicode() >= 0x80) { // rare: the whole text through UTF-8
            for (const char byte : text.toUtf8()) {
                const auto c = static_cast<unsigned char>(byte);
                if (unreserved[c])
                    out += char(c);
                else
                    escapeByte(c);
            }
            return;
        }
    }
    for (const QChar ch : text) {
        const auto c = static_cast<unsigned char>(ch.unicode());
        if (unreserved[c])
            out += char(c);
        else
            escapeByte(c);
    }
}

QByteArray query(const kit::Dictionary& parameters) {
    QByteArray out;
    out.reserve(256);
    for (const auto& [key, value] : parameters) {
        if (!out.isEmpty())
            out += '&';
        appendEscaped(out, key);
        out += '=';
        if (value.isText())
            appendEscaped(out, value.text());
        else
            out += value.description().toUtf8();
    }
    return out;
}

void appendJsonByte(QByteArray& out, unsigned char c) {
    switch (c) {
    case '"':
        out += "\\\"";
        break;
    case '\\':
        out += "\\\\";
        break;
    case '\n':
        out += "\\n";
        break;
    case '\r':
        out += "\\r";
        break;
    case '\t':
        out += "\\t";
        break;
    default:
        if (c < 0x20) {
            out += "\\u00";
            out += kHexDigits[c >> 4];
            out += kHexDigits[c & 15];
        } else {
            out += char(c);
        }
    }
}

void appendJsonString(QByteArray& out, const QString& text) {
    out += '"';
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        for (const QChar c : text)
            appendJsonByte(out, static_cast<unsigned char>(c.unicode()));
    } else {
        for (const char byte : text.toUtf8())
            appendJsonByte(out, static_cast<unsigned char>(byte));
    }
    out += '"';
}

} // namespace

VKServiceOperation::VKServiceOperation(kit::HttpRequest request, kit::Dictionary parameters)
    : kit::HttpOperation(std::move(request)), m_parameters(std::move(parameters)) {}

QString VKServiceOperation::escape(const QString& text) {
    QByteArray out;
    appendEscaped(out, text);
    return QString::fromLatin1(out);
}

QString VKServiceOperation::queryString(const kit::Dictionary& parameters) {
    return QString::fromUtf8(query(parameters));
}

// Parameters are texts, whole numbers and nulls: those are written here directly; a dictionary
// holding anything else goes through the general JSON writer.
QByteArray VKServiceOperation::jsonBody(const kit::Dictionary& parameters) {
    QByteArray out;
    out.reserve(256);
    out += '{';
    for (const auto& [key, value] : parameters) {
        if (out.size() > 1)
            out += ',';
        appendJsonString(out, key);
        out += ':';
        switch (value.type()) {
        case kit::Value::Type::Text:
            appendJsonString(out, value.text());
            break;
        case kit::Value::Type::Integer:
            out += QByteArray::number(value.longLongValue());
            break;
        case kit::Value::Type::Bool:
            out += value.boolValue() ? "true" : "false";
            break;
        case kit::Value::Type::Nothing:
        case kit::Value::Type::Null:
            out += "null";
            break;
        default:
            return kit::Value(parameters).toJson();
        }
    }
    out += '}';
    return out;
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
    // The structure (scheme, host, port, path) is checked by the URL parser; the query and the
    // fragment only had to pass the character checks above.
    const qsizetype queryStart = address.indexOf(QLatin1Char('?'));
    const qsizetype fragmentStart = address.indexOf(QLatin1Char('#'));
    const qsizetype end = std::min(queryStart < 0 ? address.size() : queryStart,
                                   fragmentStart < 0 ? address.size() : fragmentStart);
    return QUrl(address.left(end), QUrl::StrictMode).isValid();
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
    request.headers.push_back(
        {"Accept-Language",
         (kit::Device::preferredLanguages().join(QLatin1String(", ")) + QLatin1String(", en-us"))
             .toUtf8()});
    if (inBody && !parameters.isEmpty()) {
        request.headers.push_back({"Content-Type", "application/json; charset=utf-8"});
        request.body = jsonBody(parameters);
    }

    return std::shared_ptr<VKServiceOperation>(
        new VKServiceOperation(std::move(request), parameters));
}
