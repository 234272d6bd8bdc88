#include "kit/net/HttpOperation.h"

namespace kit {

std::shared_ptr<HttpOperation> HttpOperation::make(HttpRequest request) {
    return std::shared_ptr<HttpOperation>(new HttpOperation(std::move(request)));
}

// Both handlers are moved out before either runs, so a handler that drops the last reference
// to this operation, or enqueues another one, finds it already finished.
void HttpOperation::finish(const HttpResponse& response) {
    if (m_state == State::Finished)
        return;
    m_state = State::Finished;
    CompletionHandler onComplete = std::move(m_onComplete);
    FailureHandler onFail = std::move(m_onFail);
    m_onComplete = nullptr;
    m_onFail = nullptr;

    if (response.status >= 200 && response.status <= 299) {
        if (onComplete)
            onComplete(response);
    } else if (response.status >= 400 && response.status <= 599) {
        if (onFail)
            onFail(HttpError::httpStatus(response.status, response.headers));
    }
}

void HttpOperation::fail(const HttpError& error) {
    if (m_state == State::Finished)
        return;
    m_state = State::Finished;
    CompletionHandler onComplete = std::move(m_onComplete);
    FailureHandler onFail = std::move(m_onFail);
    m_onComplete = nullptr;
    m_onFail = nullptr;
    if (onFail)
        onFail(error);
}

} // namespace kit
