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
    // A transfer fails when it has not ended this long after it started, however steadily data
    // moves (a body trickled a byte at a time never trips the idle timeout).
    static constexpr std::chrono::milliseconds kDefaultTransferTimeout = std::chrono::minutes(5);
    // A transfer fails as soon as the final answer's body grows beyond this many bytes.
    static constexpr qsizetype kDefaultMaxBodySize = 4 * 1024 * 1024;

    QByteArray method = "GET";
    QByteArray url;
    HttpHeaders headers;
    // Sent with every method but "GET", "HEAD" and "DELETE" (an empty "POST" sends an empty body).
    QByteArray body;
    std::chrono::milliseconds idleTimeout = kDefaultIdleTimeout;
    std::chrono::milliseconds transferTimeout = kDefaultTransferTimeout;
    qsizetype maxBodySize = kDefaultMaxBodySize;
};

// The final answer, after every redirection was followed.
struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    QByteArray url; // the address that answered
};

// A failed transfer (negative codes), an answer with a status from 400 to 599 (the status as
// the code, the answer's header fields as details), or an answer with any other status than
// 200 to 299 (BadServerResponse, the status in the description, the header fields as details).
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
        BodyTooLarge = -1103,
        SecureConnectionFailed = -1200,
        // The engine's own limits and faults.
        TransferTooLong = -2001, // HttpRequest::transferTimeout ran out
        TransferRefused = -2002, // libcurl would not take the transfer
    };

    int code = Unknown;
    QString description;
    HttpHeaders headers;

    bool isHttpStatus() const { return code >= 400 && code <= 599; }

    static HttpError transfer(Code code);
    static HttpError httpStatus(int status, HttpHeaders headers);
    static HttpError unexpectedStatus(int status, HttpHeaders headers);
};

} // namespace kit
