/*
 * Runs an HTTP server on a loopback port inside the test process, answers each request from
 * scripts the test sets, and records what arrived. The constructor binds, starts the listening
 * thread and waits until it runs. Each request then reaches Impl::serve on a worker thread, which
 * records it and picks a one-shot, standing or default answer for its path. Scripts, records,
 * counters and the delay flag live in Impl under one mutex. The destructor releases delays, stops
 * the server and cuts open connections before joining.
 */
#include "tests/support/ScriptedServer.h"

// The packaged cpp-httplib is a compiled library: its header must see the options the library
// was built with, or the structures would not match.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#ifndef CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#endif
#ifndef CPPHTTPLIB_BROTLI_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#endif
#include <httplib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

// Size of the server's worker pool: a kept-alive connection holds a worker, so at most this many
// requests are inside serve() at once.
constexpr size_t kWorkerThreads = 16;

// A worker holds a kept-alive connection until the client closes it or the keep-alive time
// runs out, even after the server was stopped. Shutting down every accepted connection of the
// server (a connected socket of this process whose local port is the server's) ends them now.
void shutDownAcceptedConnections(int port) {
    // Lists the process's open descriptors first and inspects them after closing the listing,
    // skipping the listing's own descriptor.
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return;
    std::vector<int> sockets;
    while (const dirent* entry = readdir(folder)) {
        bool ok = false;
        const int fd = QByteArray(entry->d_name).toInt(&ok);
        if (ok && fd != dirfd(folder))
            sockets.push_back(fd);
    }
    closedir(folder);
    for (int fd : sockets) {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        // Keeps only IPv4 sockets bound to the server's port; a client socket of this process
        // connected to the server has an ephemeral local port and is left alone.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != port)
            continue;
        sockaddr_in peer{};
        length = sizeof peer;
        // The listening socket shares the port but has no peer, so getpeername fails for it and
        // only accepted connections are shut down.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0)
            shutdown(fd, SHUT_RDWR);
    }
}

} // namespace

ScriptedResponse ScriptedResponse::json(QByteArray body, int status) {
    ScriptedResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

ScriptedResponse ScriptedResponse::text(QByteArray body, int status) {
    ScriptedResponse response;
    response.status = status;
    response.body = std::move(body);
    response.contentType = "text/plain;charset=UTF-8";
    return response;
}

// The body is emptied so the default "{}" is not sent with the redirect, since serve() allows a
// body for any status from 200 up except 204 and 304.
ScriptedResponse ScriptedResponse::redirect(int status, QByteArray location) {
    ScriptedResponse response;
    response.status = status;
    response.body.clear();
    response.location = std::move(location);
    return response;
}

ScriptedResponse ScriptedResponse::delayed(std::chrono::milliseconds delay, QByteArray body) {
    ScriptedResponse response;
    response.delay = delay;
    response.body = std::move(body);
    return response;
}

// The interval must be zero or more: a negative one, as in the default, makes serve() send the
// body once as ordinary content.
ScriptedResponse ScriptedResponse::streamed(QByteArray chunk, std::chrono::milliseconds interval) {
    ScriptedResponse response;
    response.body = std::move(chunk);
    response.streamInterval = interval;
    return response;
}

QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

int RecordedRequest::headerCount(const QByteArray& name) const {
    int count = 0;
    for (const auto& entry : headers)
        count += entry.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

bool RecordedRequest::hasQuery(const QString& key) const {
    for (const auto& entry : query) {
        if (entry.first == key)
            return true;
    }
    return false;
}

// Returns the first pair's value; the result is an empty string both when the key is absent and
// when it came without "=", so use hasQuery() to tell the two apart.
QString RecordedRequest::queryValue(const QString& key) const {
    for (const auto& [name, value] : query) {
        if (name == key)
            return value;
    }
    return {};
}

QStringList RecordedRequest::queryKeys() const {
    QStringList keys;
    for (const auto& entry : query)
        keys << entry.first;
    return keys;
}

// Server state shared by the worker threads and the test's thread; every field declared after
// mutex is read and written only under it.
struct ScriptedServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    mutable std::mutex mutex;
    std::condition_variable delayEnded;
    bool delaysReleased = false;
    std::map<QByteArray, std::deque<ScriptedResponse>> onceAnswers;
    std::map<QByteArray, ScriptedResponse> standingAnswers;
    ScriptedResponse defaultAnswer;
    std::vector<RecordedRequest> recorded;
    bool recording = true;
    int inFlight = 0;
    int maxInFlight = 0;

    static RecordedRequest record(const httplib::Request& request) {
        RecordedRequest r;
        r.method = QByteArray::fromStdString(request.method);
        r.path = QByteArray::fromStdString(request.path);
        r.target = QByteArray::fromStdString(request.target);
        // Only the target keeps the query: "/a?x=1%202&y" gives rawQuery "x=1%202&y" and the pairs
        // (x, "1 2") and (y, "").
        if (const qsizetype mark = r.target.indexOf('?'); mark >= 0)
            r.rawQuery = r.target.mid(mark + 1);
        if (!r.rawQuery.isEmpty()) {
            for (const QByteArray& pair : r.rawQuery.split('&')) {
                const qsizetype equals = pair.indexOf('=');
                const QByteArray key = equals < 0 ? pair : pair.left(equals);
                const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
                r.query.emplace_back(QUrl::fromPercentEncoding(key),
                                     QUrl::fromPercentEncoding(value));
            }
        }
        for (const auto& [name, value] : request.headers) {
            // cpp-httplib adds the peer's addresses as pseudo header fields.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
                name == "LOCAL_PORT")
                continue;
            r.headers.emplace_back(QByteArray::fromStdString(name),
                                   QByteArray::fromStdString(value));
        }
        r.body = QByteArray::fromStdString(request.body);
        return r;
    }

    void serve(const httplib::Request& request, httplib::Response& reply) {
        bool recordIt = true;
        {
            std::lock_guard lock(mutex);
            recordIt = recording;
        }
        RecordedRequest r;
        if (recordIt)
            r = record(request);
        else
            r.path = QByteArray::fromStdString(request.path);
        ScriptedResponse answer;
        {
            std::unique_lock lock(mutex);
            // Lookup order is a queued one-shot answer, then the standing answer, then the
            // default; an emptied one-shot queue stays in the map but counts as absent.
            if (auto it = onceAnswers.find(r.path);
                it != onceAnswers.end() && !it->second.empty()) {
                answer = std::move(it->second.front());
                it->second.pop_front();
            } else if (auto standing = standingAnswers.find(r.path);
                       standing != standingAnswers.end()) {
                answer = standing->second;
            } else {
                answer = defaultAnswer;
            }
            // Recorded before any delay, so a test can see the request arrived while its answer is
            // still held back.
            if (recordIt)
                recorded.push_back(std::move(r));
            // wait_for releases the mutex while it waits, so only delayed answers stay counted for
            // any length of time; an undelayed request is counted and uncounted in one hold of the
            // lock.
            maxInFlight = std::max(maxInFlight, ++inFlight);
            // Ends when the delay runs out or releaseDelays() sets the flag; once the flag is set,
            // later delays do not wait at all.
            if (answer.delay.count() > 0)
                delayEnded.wait_for(lock, answer.delay, [this] { return delaysReleased; });
            --inFlight;
        }

        reply.status = answer.status;
        for (const auto& [name, value] : answer.headers)
            reply.set_header(name.toStdString(), value.toStdString());
        if (!answer.location.isEmpty())
            reply.set_header("Location", answer.location.toStdString());
        // Statuses below 200, and 204 and 304, carry no body: json("{}", 204) is sent without
        // content.
        const bool mayHaveBody =
            answer.status >= 200 && answer.status != 204 && answer.status != 304;
        // A streamInterval of zero or more selects the endless chunked stream; the default -1
        // falls through to ordinary content.
        if (answer.streamInterval.count() >= 0) {
            reply.set_chunked_content_provider(
                answer.contentType.toStdString(),
                [this, chunk = answer.body.toStdString(),
                 interval = answer.streamInterval](size_t, httplib::DataSink& sink) {
                    {
                        std::unique_lock lock(mutex);
                        if (interval.count() > 0)
                            delayEnded.wait_for(lock, interval, [this] { return delaysReleased; });
                        // Checked after the wait, so releaseDelays() or the destructor finishes
                        // the stream instead of leaving it open.
                        if (delaysReleased) {
                            sink.done();
                            return true;
                        }
                    }
                    // sink.write fails once the client has gone, and returning its result ends the
                    // stream then.
                    return sink.write(chunk.data(), chunk.size());
                });
        } else if (mayHaveBody && !answer.body.isEmpty()) {
            reply.set_content(answer.body.toStdString(), answer.contentType.toStdString());
        }
    }
};

ScriptedServer::ScriptedServer() : m_impl(std::make_unique<Impl>()) {
    Impl* impl = m_impl.get();
    impl->server.new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    impl->server.set_tcp_nodelay(true);
    // A very high request limit and a 5-second idle limit keep connections open for the whole of a
    // test's traffic.
    impl->server.set_keep_alive_max_count(1000000);
    impl->server.set_keep_alive_timeout(5);
    // Route handlers, not a pre-routing handler: only they see the request's body.
    const auto serve = [impl](const httplib::Request& request, httplib::Response& reply) {
        impl->serve(request, reply);
    };
    impl->server.Get(".*", serve);
    impl->server.Post(".*", serve);
    impl->server.Put(".*", serve);
    impl->server.Patch(".*", serve);
    impl->server.Delete(".*", serve);
    impl->server.Options(".*", serve);
    // Binding before listening yields the port at once, so url() works as soon as the constructor
    // returns; a non-positive result means no port could be bound.
    impl->port = impl->server.bind_to_any_port("127.0.0.1");
    if (impl->port <= 0)
        throw std::runtime_error("the scripted server found no loopback port");
    impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
    // stop() does nothing to a server that is not running yet.
    while (!impl->server.is_running())
        std::this_thread::yield();
}

ScriptedServer::~ScriptedServer() {
    // Delays and streams are ended first; otherwise workers waiting in serve() would keep running
    // until their delay ran out.
    releaseDelays();
    m_impl->server.stop();
    // Cuts the kept-alive connections that would otherwise keep their workers busy after stop().
    shutDownAcceptedConnections(m_impl->port);
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

int ScriptedServer::port() const {
    return m_impl->port;
}

QByteArray ScriptedServer::url(const QByteArray& path) const {
    return "http://127.0.0.1:" + QByteArray::number(m_impl->port) + path;
}

void ScriptedServer::on(const QByteArray& path, ScriptedResponse response) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->standingAnswers[path] = std::move(response);
}

void ScriptedServer::once(const QByteArray& path, ScriptedResponse response) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->onceAnswers[path].push_back(std::move(response));
}

void ScriptedServer::setDefault(ScriptedResponse response) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->defaultAnswer = std::move(response);
}

std::vector<RecordedRequest> ScriptedServer::requests() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->recorded;
}

int ScriptedServer::requestCount() const {
    std::lock_guard lock(m_impl->mutex);
    return int(m_impl->recorded.size());
}

RecordedRequest ScriptedServer::lastRequest() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->recorded.empty() ? RecordedRequest() : m_impl->recorded.back();
}

void ScriptedServer::clearRequests() {
    std::lock_guard lock(m_impl->mutex);
    m_impl->recorded.clear();
    // The high-water mark restarts at the current count, so answers still being delayed remain in
    // it.
    m_impl->maxInFlight = m_impl->inFlight;
}

void ScriptedServer::setRecording(bool recording) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->recording = recording;
}

int ScriptedServer::inFlight() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->inFlight;
}

int ScriptedServer::maxInFlight() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->maxInFlight;
}

void ScriptedServer::releaseDelays() {
    {
        std::lock_guard lock(m_impl->mutex);
        // The flag is set under the mutex before notifying, so a waiter cannot check it and then
        // miss the wake-up.
        m_impl->delaysReleased = true;
    }
    m_impl->delayEnded.notify_all();
}

// done() is checked before each round, so a condition that already holds returns true without
// running the event loop.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds watchdog) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.hasExpired(watchdog.count()))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(100);
    }
    return true;
}

void pumpFor(std::chrono::milliseconds duration) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!elapsed.hasExpired(duration.count())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(100);
    }
}

} // namespace testing_support
