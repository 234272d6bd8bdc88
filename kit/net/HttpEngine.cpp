#include "kit/net/HttpEngine.h"

#include "kit/net/HttpOperation.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kit {

namespace {

// Redirections followed before a transfer fails.
constexpr long kMaxRedirects = 16;
// Immediate timeouts run in one go before the rest is left to the timer.
constexpr int kImmediateRounds = 4;

// A transfer that ran out of HttpRequest::transferTimeout, told apart from an idle one by how
// long libcurl says it took (its own measure starts a little after its timer does).
constexpr std::chrono::milliseconds kTransferTimeoutSlack{50};

// An easy handle and what it keeps between the transfers that reuse it: the options that every
// transfer shares are set once, when it is made, and its header list is kept for as long as
// the following transfers send the same fields.
struct Handle {
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpHeaders headerFields; // what headerList was made from
    bool sendsBody = false;   // and whether it blanks libcurl's form type
};

struct Transfer {
    std::shared_ptr<HttpOperation> operation;
    std::unique_ptr<Handle> handle;
    HttpResponse response;
    bool bodyTooLarge = false;
};

// The notifiers of one socket number. libcurl watches a kept connection during each transfer
// only; switching a notifier on or off wakes the event loop, and making notifiers anew costs
// more still, so they are kept for the next socket with that number and the read notifier of
// a kept connection stays on between transfers (it is switched off if the connection becomes
// readable while no transfer uses it, and when libcurl closes the socket). They are never
// deleted: libcurl may stop watching a socket from inside one of their own signals.
struct SocketWatch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
    bool watched = false; // libcurl wants to hear about this socket
};

bool isToken(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
    });
}

// A header value may not end the header line early or carry a NUL.
bool isFieldValue(const QByteArray& text) {
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

HttpError::Code errorCode(CURLcode result) {
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        return HttpError::TimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return HttpError::CannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return HttpError::CannotConnectToHost;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
        return HttpError::NetworkConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS:
        return HttpError::TooManyRedirects;
    case CURLE_URL_MALFORMAT:
        return HttpError::InvalidRequest;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return HttpError::UnsupportedURL;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_BAD_CONTENT_ENCODING:
        return HttpError::BadServerResponse;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return HttpError::SecureConnectionFailed;
    default:
        return HttpError::Unknown;
    }
}

// Taking less than was given ends the transfer (CURLE_WRITE_ERROR).
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const auto length = qsizetype(size * count);
    QByteArray& body = transfer->response.body;
    if (body.size() + length > transfer->operation->request().maxBodySize) {
        transfer->bodyTooLarge = true;
        return 0;
    }
    body.append(data, length);
    return size * count;
}

bool sameFields(const HttpHeaders& a, const HttpHeaders& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const HttpHeader& x, const HttpHeader& y) {
                          return x.name == y.name && x.value == y.value;
                      });
}

// Called once per header line of every answer, redirections included: a status line starts a
// new answer, so only the final answer's fields are kept.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const QByteArrayView line = QByteArrayView(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        transfer->response.headers.clear();
        transfer->response.body.clear();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        transfer->response.headers.push_back({line.first(colon).trimmed().toByteArray(),
                                              line.sliced(colon + 1).trimmed().toByteArray()});
    }
    return size * count;
}

} // namespace

struct HttpEngine::Impl {
    enum class Delivery { Now, Later };
    // Each finished transfer with its failure, none when it went through.
    using Finished =
        std::vector<std::pair<std::unique_ptr<Transfer>, std::optional<HttpError::Code>>>;

    CURLM* multi = nullptr;
    QObject context;
    QTimer timer; // libcurl's own timeouts
    std::deque<std::shared_ptr<HttpOperation>> waiting;
    std::vector<std::unique_ptr<Transfer>> running;
    std::vector<std::unique_ptr<Handle>> idleHandles;
    bool refusesForTesting = false;
    bool freshConnectionsForTesting = false;
    bool cellular = false;
    bool timeoutDue = false; // libcurl asked for a timeout of zero
    std::unordered_map<curl_socket_t, SocketWatch> watches;
    Finished deferred; // finished while enqueueing; handed over on the timer

    int limit() const { return cellular ? kMaxConcurrentCellular : kMaxConcurrent; }

    void startWaiting() {
        while (!waiting.empty() && int(running.size()) < limit()) {
            std::shared_ptr<HttpOperation> operation = std::move(waiting.front());
            waiting.pop_front();
            start(std::move(operation));
        }
    }

    void start(std::shared_ptr<HttpOperation> operation) {
        const HttpRequest& request = operation->request();
        const bool wellFormed =
            isToken(request.method) &&
            std::all_of(request.headers.begin(), request.headers.end(), [](const HttpHeader& h) {
                return isToken(h.name) && isFieldValue(h.value);
            });
        if (!wellFormed) {
            // Reported from the event loop, like every other outcome.
            QMetaObject::invokeMethod(
                &context,
                [operation] { operation->fail(HttpError::transfer(HttpError::InvalidRequest)); },
                Qt::QueuedConnection);
            return;
        }

        auto transfer = std::make_unique<Transfer>();
        transfer->operation = std::move(operation);
        transfer->handle = takeHandle();
        configure(*transfer);
        const CURLMcode added = refusesForTesting
                                    ? CURLM_OUT_OF_MEMORY
                                    : curl_multi_add_handle(multi, transfer->handle->easy);
        if (added != CURLM_OK) {
            if (transfer->handle->easy) // none when libcurl could not make one
                idleHandles.push_back(std::move(transfer->handle));
            QMetaObject::invokeMethod(
                &context,
                [operation = std::move(transfer->operation)] {
                    operation->fail(HttpError::transfer(HttpError::TransferRefused));
                },
                Qt::QueuedConnection);
            return;
        }
        running.push_back(std::move(transfer));
    }

    std::unique_ptr<Handle> takeHandle() {
        if (!idleHandles.empty()) {
            std::unique_ptr<Handle> handle = std::move(idleHandles.back());
            idleHandles.pop_back();
            return handle;
        }
        auto handle = std::make_unique<Handle>();
        CURL* easy = curl_easy_init();
        handle->easy = easy;
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Impl::onCloseSocket);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
        curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
        // Redirections keep the method and the body ("POST" included, whatever the status), and
        // the header fields as long as the host stays the same.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL));
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        return handle;
    }

    // What changes from one transfer to the next. Every option a transfer may set is set again
    // by the next one, so nothing of an earlier transfer carries over.
    void configure(Transfer& transfer) const {
        Handle& handle = *transfer.handle;
        CURL* easy = handle.easy;
        const HttpRequest& request = transfer.operation->request();

        curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_URL, request.url.constData());
        curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, freshConnectionsForTesting ? 1L : 0L);

        // Idle timeout: connecting counts, and so does waiting for an answer with nothing
        // arriving. libcurl measures the idle time in whole seconds.
        const auto idle = std::max<long>(1, long(request.idleTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, idle);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, (idle + 999) / 1000);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         std::max<long>(1, long(request.transferTimeout.count())));

        // Setting a body makes libcurl "POST", and a plain "GET" forgets the body and "HEAD".
        const QByteArray& method = request.method;
        const bool sendsBody = method != "GET" && method != "HEAD" && method != "DELETE";
        if (sendsBody) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.constData());
        } else {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, -1L);
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(easy, CURLOPT_NOBODY, method == "HEAD" ? 1L : 0L);
        const bool standard = method == "GET" || method == "HEAD" || method == "POST";
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, standard ? nullptr : method.constData());

        if (handle.headerList && handle.sendsBody == sendsBody &&
            sameFields(handle.headerFields, request.headers))
            return;
        curl_slist_free_all(handle.headerList);
        curl_slist* list = nullptr;
        for (const HttpHeader& header : request.headers) {
            // "Name;" is libcurl's way of sending a field with an empty value.
            const QByteArray line =
                header.value.isEmpty() ? header.name + ';' : header.name + ": " + header.value;
            list = curl_slist_append(list, line.constData());
        }
        // libcurl would otherwise add a form type to bodies and wait for "100 Continue".
        if (sendsBody && headerValue(request.headers, "Content-Type").isNull())
            list = curl_slist_append(list, "Content-Type:");
        list = curl_slist_append(list, "Expect:");
        handle.headerList = list;
        handle.headerFields = request.headers;
        handle.sendsBody = sendsBody;
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    }

    // A socket is ready, or the timer ran out (CURL_SOCKET_TIMEOUT). Transfers whose handlers
    // were put off are handed over first.
    void act(curl_socket_t socket, int events) {
        Finished finished = std::move(deferred);
        deferred.clear();
        int stillRunning = 0;
        curl_multi_socket_action(multi, socket, events, &stillRunning);
        takeFinished(finished);
        drive(std::move(finished), Delivery::Now);
        // The timer may have run early for put-off handlers: then libcurl still counts on it.
        if (socket == CURL_SOCKET_TIMEOUT && !timer.isActive()) {
            long timeoutMs = -1;
            curl_multi_timeout(multi, &timeoutMs);
            armTimer(timeoutMs);
        }
    }

    void armTimer(long timeoutMs) {
        if (!deferred.empty())
            timeoutMs = 0;
        if (timeoutMs < 0)
            timer.stop();
        else
            timer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
    }

    // Refills the free slots and, as long as libcurl asks for it, runs the timeouts due at once,
    // so a new transfer goes out without another turn of the event loop. The handlers of the
    // transfers that finished run afterwards, outside any libcurl call (a handler may enqueue
    // again), or, when the caller must not see them run (enqueue), from the next turn of the
    // event loop through the timer (a posted event would cost a wake-up of the loop).
    void drive(Finished finished, Delivery delivery) {
        int stillRunning = 0;
        for (int round = 0; round < kImmediateRounds; ++round) {
            startWaiting();
            if (!timeoutDue)
                break;
            timeoutDue = false;
            curl_multi_socket_action(multi, CURL_SOCKET_TIMEOUT, 0, &stillRunning);
            takeFinished(finished);
        }
        if (finished.empty())
            return;
        if (delivery == Delivery::Now) {
            deliver(finished);
            return;
        }
        for (auto& entry : finished)
            deferred.push_back(std::move(entry));
        armTimer(0);
    }

    // Takes every finished transfer out of libcurl and frees its slot.
    void takeFinished(Finished& finished) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            const CURLcode result = message->data.result;
            CURL* easy = message->easy_handle;
            auto it = std::find_if(running.begin(), running.end(),
                                   [easy](const auto& t) { return t->handle->easy == easy; });
            if (it == running.end())
                continue;
            std::unique_ptr<Transfer> transfer = std::move(*it);
            running.erase(it);

            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            transfer->response.status = int(status);
            char* url = nullptr;
            curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
            transfer->response.url = url;
            curl_off_t totalMicros = 0;
            curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &totalMicros);
            curl_multi_remove_handle(multi, easy);
            // Connections stay in the multi handle; the handle waits for the next transfer.
            idleHandles.push_back(std::move(transfer->handle));
            std::optional<HttpError::Code> failure;
            if (result != CURLE_OK)
                failure = failureCode(*transfer, result, totalMicros);
            finished.emplace_back(std::move(transfer), failure);
        }
    }

    static HttpError::Code failureCode(const Transfer& transfer, CURLcode result,
                                       curl_off_t totalMicros) {
        if (result == CURLE_WRITE_ERROR && transfer.bodyTooLarge)
            return HttpError::BodyTooLarge;
        if (result == CURLE_OPERATION_TIMEDOUT) {
            const auto limit =
                transfer.operation->request().transferTimeout - kTransferTimeoutSlack;
            if (std::chrono::microseconds(totalMicros) >= limit)
                return HttpError::TransferTooLong;
        }
        return errorCode(result);
    }

    static void deliver(Finished& finished) {
        for (auto& [transfer, failure] : finished) {
            if (failure)
                transfer->operation->fail(HttpError::transfer(*failure));
            else
                transfer->operation->finish(transfer->response);
        }
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* user, void*) {
        auto* impl = static_cast<Impl*>(user);
        auto it = impl->watches.find(socket);
        if (what == CURL_POLL_REMOVE) {
            if (it != impl->watches.end()) {
                it->second.watched = false;
                it->second.write->setEnabled(false);
            }
            return 0;
        }
        if (it == impl->watches.end()) {
            SocketWatch watch;
            watch.read = new QSocketNotifier(socket, QSocketNotifier::Read, &impl->context);
            watch.write = new QSocketNotifier(socket, QSocketNotifier::Write, &impl->context);
            watch.read->setEnabled(false);
            watch.write->setEnabled(false);
            QObject::connect(watch.read, &QSocketNotifier::activated, &impl->context,
                             [impl, socket] { impl->onReadable(socket); });
            QObject::connect(watch.write, &QSocketNotifier::activated, &impl->context,
                             [impl, socket] { impl->act(socket, CURL_CSELECT_OUT); });
            it = impl->watches.emplace(socket, watch).first;
        }
        it->second.watched = true;
        it->second.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        it->second.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
        return 0;
    }

    void onReadable(curl_socket_t socket) {
        auto it = watches.find(socket);
        if (it != watches.end() && !it->second.watched) {
            // A kept connection that the server closed: libcurl finds out when it next tries it.
            it->second.read->setEnabled(false);
            return;
        }
        act(socket, CURL_CSELECT_IN);
    }

    static int onCloseSocket(void* user, curl_socket_t socket) {
        auto* impl = static_cast<Impl*>(user);
        if (auto it = impl->watches.find(socket); it != impl->watches.end()) {
            it->second.watched = false;
            it->second.read->setEnabled(false);
            it->second.write->setEnabled(false);
        }
        return ::close(socket);
    }

    static int onTimer(CURLM*, long timeoutMs, void* user) {
        auto* impl = static_cast<Impl*>(user);
        // A timeout due now is run by drive() once libcurl has returned; the timer stays as the
        // fallback.
        impl->timeoutDue = timeoutMs == 0;
        impl->armTimer(timeoutMs);
        return 0;
    }
};

HttpEngine& HttpEngine::shared() {
    // Lives until the process ends, like the queue it stands for.
    static HttpEngine* engine = new HttpEngine;
    return *engine;
}

HttpEngine::HttpEngine() : m_impl(std::make_unique<Impl>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    Impl* impl = m_impl.get();
    impl->multi = curl_multi_init();
    curl_multi_setopt(impl->multi, CURLMOPT_SOCKETFUNCTION, &Impl::onSocket);
    curl_multi_setopt(impl->multi, CURLMOPT_SOCKETDATA, impl);
    curl_multi_setopt(impl->multi, CURLMOPT_TIMERFUNCTION, &Impl::onTimer);
    curl_multi_setopt(impl->multi, CURLMOPT_TIMERDATA, impl);
    impl->timer.setSingleShot(true);
    impl->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&impl->timer, &QTimer::timeout, &impl->context,
                     [impl] { impl->act(CURL_SOCKET_TIMEOUT, 0); });
}

HttpEngine::~HttpEngine() = default;

void HttpEngine::setRefusesTransfersForTesting(bool refuses) {
    m_impl->refusesForTesting = refuses;
}

void HttpEngine::setFreshConnectionsForTesting(bool fresh) {
    m_impl->freshConnectionsForTesting = fresh;
}

void HttpEngine::enqueue(std::shared_ptr<HttpOperation> operation) {
    if (!operation || operation->state() != HttpOperation::State::Ready)
        return;
    operation->markExecuting();
    m_impl->waiting.push_back(std::move(operation));
    m_impl->drive({}, Impl::Delivery::Later);
}

void HttpEngine::setCellular(bool cellular) {
    if (m_impl->cellular == cellular)
        return;
    m_impl->cellular = cellular;
    m_impl->drive({}, Impl::Delivery::Later);
}

int HttpEngine::maxConcurrent() const {
    return m_impl->limit();
}
int HttpEngine::runningCount() const {
    return int(m_impl->running.size() + m_impl->deferred.size());
}
int HttpEngine::waitingCount() const {
    return int(m_impl->waiting.size());
}

} // namespace kit
