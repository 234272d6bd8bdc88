#include "kit/net/HttpOperation.h"

#include <utility>

namespace kit {

std::shared_ptr<HttpOperation> HttpOperation::make(HttpRequest request) {
    return std::shared_ptr<HttpOperation>(new HttpOperation(std::move(request)));
}

// Both handlers are moved out before either runs, so a handler that drops the last reference
// to this operation, or enqueues another one, finds it already finished.
bool HttpOperation::takeHandlers(CompletionHandler& onComplete, FailureHandler& onFail) {
    if (m_state == State::Finished)
        return false;
    m_state = State::Finished;
    onComplete = std::exchange(m_onComplete, nullptr);
    onFail = std::exchange(m_onFail, nullptr);
    return true;
}

void HttpOperation::finish(const HttpResponse& response) {
    CompletionHandler onComplete;
    FailureHandler onFail;
    if (!takeHandlers(onComplete, onFail))
        return;
    if (response.status >= 200 && response.status <= 299) {
        if (onComplete)
            onComplete(response);
    } else if (response.status >= 400 && response.status <= 599) {
        if (onFail)
            onFail(HttpError::httpStatus(response.status, response.headers));
    } else if (onFail) {
        onFail(HttpError::unexpectedStatus(response.status, response.headers));
    }
}

void HttpOperation::fail(const HttpError& error) {
    CompletionHandler onComplete;
    FailureHandler onFail;
    if (takeHandlers(onComplete, onFail) && onFail)
        onFail(error);
}

} // namespace kit
