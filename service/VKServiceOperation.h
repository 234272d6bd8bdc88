#pragma once

#include "kit/foundation/Value.h"
#include "kit/net/HttpOperation.h"

#include <QString>

#include <chrono>
#include <memory>

// The HTTP request of one service call, built from an address, the parameter dictionary and a
// method. "GET" and "DELETE" carry the parameters in the query string, "POST" and "PUT" as a
// compact JSON body; every call asks for the phone's languages and, after a login, carries the
// session cookie. Built on the main thread and run by kit::HttpEngine's shared queue.
class VKServiceOperation : public kit::HttpOperation {
public:
    // A call fails when no data moves for this long.
    static constexpr std::chrono::milliseconds kTimeoutInterval = std::chrono::seconds(50);

    // The ready operation, or nothing when the request address does not parse as a URL (an
    // unescaped blank, "<", ">", a double quote or a character outside ASCII, as in the "<null>"
    // of an unset parameter of a "GET"): then nothing is sent and no handler ever runs.
    // An empty method means "GET".
    static std::shared_ptr<VKServiceOperation>
    make(const QString& address, kit::Dictionary parameters, const QString& method = QString());

    const kit::Dictionary& parameters() const { return m_parameters; }

    // Whether a call of this method carries its parameters in the query ("GET", "DELETE", and
    // the empty method, which means "GET").
    static bool carriesParametersInQuery(const QString& method);

    // key=value pairs joined by "&", in the dictionary's order, keys percent-encoded: a text or
    // a number as its text form ("%@") percent-encoded, any other value as its plain
    // description, unescaped (the null of an unset property as "<null>").
    static QString queryString(const kit::Dictionary& parameters);
    // Compact JSON of the parameters, keys in the dictionary's order; nothing and the JSON null
    // as null.
    static QByteArray jsonBody(const kit::Dictionary& parameters);
    // The strict URL syntax: no blank, control character, "<", ">", double quote, "{", "}", "|",
    // "\", "^", "`" or non-ASCII character unescaped, "%" only as an escape, one "#" at most.
    static bool isStrictURL(const QString& address);
    // "username=" and the user name, in which a character outside printable ASCII, ";" or ","
    // is percent-encoded, so the name can neither add a header field nor a second cookie.
    static QByteArray sessionCookie(const QString& userName);

    // Tests: a shorter idle timeout for the operations made from now on (zero restores it).
    static void setTimeoutIntervalForTesting(std::chrono::milliseconds interval);

private:
    VKServiceOperation(kit::HttpRequest request, kit::Dictionary parameters);

    kit::Dictionary m_parameters;
};
