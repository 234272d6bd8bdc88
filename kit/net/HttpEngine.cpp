#include "kit/net/HttpEngine.h"

#include "kit/net/HttpOperation.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace kit {

namespace {

// Redirections followed before a transfer fails.
constexpr long kMaxRedirects = 16;

struct Transfer {
    std::shared_ptr<HttpOperation> operation;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResponse response;
};

// The notifiers of one socket libcurl asked to watch. They are deleted later, never at once:
// libcurl may stop watching a socket from inside one of its notifier's own signals.
struct SocketWatch {
    QSocketNotifier* read = nullptr;
    QSocketNotifier* write = nullptr;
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

size_t onBody(char* data, size_t size, size_t count, void* user) {
    static_cast<Transfer*>(user)->response.body.append(data, qsizetype(size * count));
    return size * count;
}

// Called once per header line of every answer, redirections included: a status line starts a
// new answer, so only the final answer's fields are kept.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        transfer->response.headers.clear();
        transfer->response.body.clear();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        transfer->response.headers.push_back(
            {line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return size * count;
}

} // namespace

struct HttpEngine::Impl {
    CURLM* multi = nullptr;
    QObject context;
    QTimer timer; // libcurl's own timeouts
    std::deque<std::shared_ptr<HttpOperation>> waiting;
    std::vector<std::unique_ptr<Transfer>> running;
    std::vector<CURL*> idleHandles;
    bool cellular = false;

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
        if (idleHandles.empty()) {
            transfer->easy = curl_easy_init();
        } else {
            transfer->easy = idleHandles.back();
            idleHandles.pop_back();
        }
        configure(*transfer);
        curl_multi_add_handle(multi, transfer->easy);
        running.push_back(std::move(transfer));
    }

    static void configure(Transfer& transfer) {
        CURL* easy = transfer.easy;
        const HttpRequest& request = transfer.operation->request();

        curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        curl_easy_setopt(easy, CURLOPT_URL, request.url.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);

        // Redirections keep the method and the body ("POST" included, whatever the status), and
        // the header fields as long as the host stays the same.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_POSTREDIR, long(CURL_REDIR_POST_ALL));

        // Idle timeout: connecting counts, and so does waiting for an answer with nothing
        // arriving. libcurl measures the idle time in whole seconds.
        const auto idle = std::max<long>(1, long(request.idleTimeout.count()));
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, idle);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, (idle + 999) / 1000);

        const QByteArray& method = request.method;
        const bool sendsBody = method != "GET" && method != "HEAD" && method != "DELETE";
        if (method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (method == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (method == "POST") {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
        } else {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
        }
        if (sendsBody) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.constData());
        }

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
        transfer.headerList = list;
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    }

    void socketAction(curl_socket_t socket, int events) {
        int stillRunning = 0;
        curl_multi_socket_action(multi, socket, events, &stillRunning);
        collectFinished();
    }

    // Takes every finished transfer out of libcurl, refills the running slots, then calls the
    // handlers, outside any libcurl call (a handler may enqueue again).
    void collectFinished() {
        std::vector<std::pair<std::unique_ptr<Transfer>, CURLcode>> finished;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            const CURLcode result = message->data.result;
            CURL* easy = message->easy_handle;
            auto it = std::find_if(running.begin(), running.end(),
                                   [easy](const auto& t) { return t->easy == easy; });
            if (it == running.end())
                continue;
            finished.emplace_back(std::move(*it), result);
            running.erase(it);
        }
        if (finished.empty())
            return;

        for (auto& [transfer, result] : finished) {
            long status = 0;
            curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
            transfer->response.status = int(status);
            char* url = nullptr;
            curl_easy_getinfo(transfer->easy, CURLINFO_EFFECTIVE_URL, &url);
            transfer->response.url = url;
            curl_multi_remove_handle(multi, transfer->easy);
            curl_slist_free_all(transfer->headerList);
            transfer->headerList = nullptr;
            // A reset handle keeps nothing of the transfer; connections stay in the multi handle.
            curl_easy_reset(transfer->easy);
            idleHandles.push_back(transfer->easy);
            transfer->easy = nullptr;
        }
        startWaiting();

        for (auto& [transfer, result] : finished) {
            if (result == CURLE_OK)
                transfer->operation->finish(transfer->response);
            else
                transfer->operation->fail(HttpError::transfer(errorCode(result)));
        }
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* user, void* socketData) {
        auto* impl = static_cast<Impl*>(user);
        auto* watch = static_cast<SocketWatch*>(socketData);
        if (what == CURL_POLL_REMOVE) {
            if (watch) {
                for (QSocketNotifier* notifier : {watch->read, watch->write}) {
                    notifier->setEnabled(false);
                    notifier->deleteLater();
                }
                delete watch;
                curl_multi_assign(impl->multi, socket, nullptr);
            }
            return 0;
        }
        if (!watch) {
            watch = new SocketWatch;
            watch->read = new QSocketNotifier(socket, QSocketNotifier::Read, &impl->context);
            watch->write = new QSocketNotifier(socket, QSocketNotifier::Write, &impl->context);
            QObject::connect(watch->read, &QSocketNotifier::activated, &impl->context,
                             [impl, socket] { impl->socketAction(socket, CURL_CSELECT_IN); });
            QObject::connect(watch->write, &QSocketNotifier::activated, &impl->context,
                             [impl, socket] { impl->socketAction(socket, CURL_CSELECT_OUT); });
            curl_multi_assign(impl->multi, socket, watch);
        }
        watch->read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        watch->write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
        return 0;
    }

    static int onTimer(CURLM*, long timeoutMs, void* user) {
        auto* impl = static_cast<Impl*>(user);
        if (timeoutMs < 0)
            impl->timer.stop();
        else
            impl->timer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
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
                     [impl] { impl->socketAction(CURL_SOCKET_TIMEOUT, 0); });
}

HttpEngine::~HttpEngine() = default;

void HttpEngine::enqueue(std::shared_ptr<HttpOperation> operation) {
    if (!operation || operation->state() != HttpOperation::State::Ready)
        return;
    operation->markExecuting();
    m_impl->waiting.push_back(std::move(operation));
    m_impl->startWaiting();
}

void HttpEngine::setCellular(bool cellular) {
    m_impl->cellular = cellular;
    m_impl->startWaiting();
}

int HttpEngine::maxConcurrent() const {
    return m_impl->limit();
}
int HttpEngine::runningCount() const {
    return int(m_impl->running.size());
}
int HttpEngine::waitingCount() const {
    return int(m_impl->waiting.size());
}

} // namespace kit
