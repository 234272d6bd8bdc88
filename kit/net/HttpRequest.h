#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <vector>

namespace kit {

struct HttpHeader {
    QByteArray name;
    QByteArray value;
};

using HttpHeaders = std::vector<HttpHeader>;

// The value of the first header field named name (case-insensitive), or an empty array.
QByteArray headerValue(const HttpHeaders& headers, const QByteArray& name);

// What goes on the wire. The engine adds nothing but what libcurl itself always sends
// ("Host", "Accept", "Content-Length").
struct HttpRequest {
    // A transfer fails when no data moves, connecting included, for this long.
    static constexpr std::chrono::milliseconds kDefaultIdleTimeout = std::chrono::seconds(50);

    QByteArray method = "GET";
    QByteArray url;
    HttpHeaders headers;
    // Sent with every method but "GET", "HEAD" and "DELETE" (an empty "POST" sends an empty body).
    QByteArray body;
    std::chrono::milliseconds idleTimeout = kDefaultIdleTimeout;
};

// The final answer, after every redirection was followed.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    QByteArray url; // the address that answered
};

// A failed transfer (negative codes), or an answer with a status from 400 to 599 (the status as
// the code, the answer's header fields as details).
struct HttpError {
    enum Code : int {
        Unknown = -1,
        InvalidRequest = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        TooManyRedirects = -1007,
        BadServerResponse = -1011,
        SecureConnectionFailed = -1200,
    };

    int code = Unknown;
    QString description;
    HttpHeaders headers;

    bool isHttpStatus() const { return code >= 400 && code <= 599; }

    static HttpError transfer(Code code);
    static HttpError httpStatus(int status, HttpHeaders headers);
};

} // namespace kit
