/*
 * Builds the values the HTTP layer hands to callers: headerValue looks up a header field by name,
 * and the three HttpError factories fill in code, description and header fields. transfer gives
 * each engine code a fixed description. httpStatus keeps the status itself as the code.
 * unexpectedStatus starts from a BadServerResponse error and replaces its description with one
 * that names the status.
 */
#include "kit/net/HttpRequest.h"

namespace kit {

// A linear scan where the first match wins, so with two "Set-Cookie" fields only the first value
// comes back. An absent name returns the same empty array as a field whose value is empty.
QByteArray headerValue(const HttpHeaders& headers, const QByteArray& name) {
    for (const HttpHeader& header : headers) {
        if (header.name.compare(name, Qt::CaseInsensitive) == 0)
            return header.value;
    }
    return {};
}

HttpError HttpError::transfer(Code code) {
    HttpError error;
    error.code = code;
    // No default branch: a value outside the listed codes keeps its code but leaves the
    // description empty.
    switch (code) {
    case InvalidRequest:
        error.description = QStringLiteral("请求无效。");
        break;
    case TimedOut:
        error.description = QStringLiteral("请求超时。");
        break;
    case UnsupportedURL:
        error.description = QStringLiteral("不支持的网址。");
        break;
    case CannotFindHost:
        error.description = QStringLiteral("未能找到使用指定主机名的服务器。");
        break;
    case CannotConnectToHost:
        error.description = QStringLiteral("未能连接到服务器。");
        break;
    case NetworkConnectionLost:
        error.description = QStringLiteral("网络连接已中断。");
        break;
    case TooManyRedirects:
        error.description = QStringLiteral("重定向次数过多。");
        break;
    case BadServerResponse:
        error.description = QStringLiteral("服务器响应无效。");
        break;
    case BodyTooLarge:
        error.description = QStringLiteral("服务器返回的数据过大。");
        break;
    case TransferTooLong:
        error.description = QStringLiteral("请求传输时间过长。");
        break;
    case TransferRefused:
        error.description = QStringLiteral("请求未能开始。");
        break;
    case SecureConnectionFailed:
        error.description = QStringLiteral("无法建立与服务器的安全连接。");
        break;
    case Unknown:
        error.description = QStringLiteral("发生了未知错误。");
        break;
    }
    return error;
}

HttpError HttpError::httpStatus(int status, HttpHeaders headers) {
    HttpError error;
    error.code = status;
    // Statuses from 500 up get the server wording and anything lower gets the request wording. For
    // example, 404 gives the second text with "404" inserted.
    error.description = status >= 500 ? QStringLiteral("服务器错误（%1）。").arg(status)
                                      : QStringLiteral("请求出错（%1）。").arg(status);
    error.headers = std::move(headers);
    return error;
}

HttpError HttpError::unexpectedStatus(int status, HttpHeaders headers) {
    // The code stays BadServerResponse, so isHttpStatus() is false even for statuses such as 304
    // or 600.
    HttpError error = transfer(BadServerResponse);
    error.description = QStringLiteral("服务器响应无效（%1）。").arg(status);
    error.headers = std::move(headers);
    return error;
}

} // namespace kit
