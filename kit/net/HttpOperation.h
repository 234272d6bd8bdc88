#pragma once

#include "kit/net/HttpRequest.h"

#include <functional>
#include <memory>

namespace kit {

// One HTTP transfer and its two handlers. Made ready, started by HttpEngine's queue, finished
// once: then exactly one of the handlers has run (when it was set), on the main thread, and
// both are released. The engine keeps the operation (and so whatever its handlers hold) alive
// until it finishes.
class HttpOperation {
public:
    enum class State { Ready, Executing, Finished };

    using CompletionHandler = std::function<void(const HttpResponse&)>;
    using FailureHandler = std::function<void(const HttpError&)>;

    static std::shared_ptr<HttpOperation> make(HttpRequest request);
    virtual ~HttpOperation() = default;

    HttpOperation(const HttpOperation&) = delete;
    HttpOperation& operator=(const HttpOperation&) = delete;

    const HttpRequest& request() const { return m_request; }
    State state() const { return m_state; }

    // Status 200 to 299.
    void setCompletionHandler(CompletionHandler onComplete) {
        m_onComplete = std::move(onComplete);
    }
    // Everything else: a failed transfer, status 400 to 599, and any other final status (304,
    // 600, ...), so that no transfer ends without a handler.
    void setFailureHandler(FailureHandler onFail) { m_onFail = std::move(onFail); }

protected:
    explicit HttpOperation(HttpRequest request) : m_request(std::move(request)) {}
    HttpRequest& mutableRequest() { return m_request; }

private:
    friend class HttpEngine;
    void markExecuting() { m_state = State::Executing; }
    void finish(const HttpResponse& response);
    void fail(const HttpError& error);
    // Marks the operation finished and hands over both handlers; false when it already was.
    bool takeHandlers(CompletionHandler& onComplete, FailureHandler& onFail);

    HttpRequest m_request;
    State m_state = State::Ready;
    CompletionHandler m_onComplete;
    FailureHandler m_onFail;
};

} // namespace kit
