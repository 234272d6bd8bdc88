#pragma once

#include <memory>

namespace kit {

class HttpOperation;

// The process's one HTTP queue: libcurl's multi interface driven by the main thread's Qt event
// loop (a socket notifier per socket libcurl watches, one single-shot timer for libcurl's
// timeouts), so it has no thread of its own. At most maxConcurrent() transfers run at once, the
// others wait in the order they were enqueued. Connections and easy handles are kept and
// reused; there is no cache and no cookie engine. Redirections are followed with the same
// method, header fields and body. Every operation ends in one of its handlers: a transfer fails
// when it stays idle (HttpRequest::idleTimeout), outlasts HttpRequest::transferTimeout, brings
// a body larger than HttpRequest::maxBodySize, or is refused by libcurl. Main thread only;
// needs a running Qt event loop.
class HttpEngine {
public:
    static constexpr int kMaxConcurrent = 6;
    static constexpr int kMaxConcurrentCellular = 3;

    static HttpEngine& shared();

    // Starts the operation as soon as a slot is free; never calls a handler before returning.
    // A null operation, or one that is not ready, is ignored.
    void enqueue(std::shared_ptr<HttpOperation> operation);

    // Three transfers at a time on a cellular link, six otherwise.
    void setCellular(bool cellular);
    int maxConcurrent() const;

    // Operations started whose handler has not run yet (a finished transfer counts until its
    // handler has run), and operations waiting for a slot.
    int runningCount() const;
    int waitingCount() const;

    // Tests: libcurl refuses every transfer from now on, as it would when out of memory.
    void setRefusesTransfersForTesting(bool refuses);
    // Tests: every transfer from now on opens a new connection instead of reusing a kept one,
    // so that what a dropped connection brings does not depend on whether it was kept.
    void setFreshConnectionsForTesting(bool fresh);

    HttpEngine(const HttpEngine&) = delete;
    HttpEngine& operator=(const HttpEngine&) = delete;

private:
    HttpEngine();
    ~HttpEngine();

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kit
