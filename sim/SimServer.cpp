/*
 * Puts the simulator on HTTP. An http::Server hands each request to handle(), which refuses
 * over-deep JSON and sends /sim/admin paths to admin() for loopback peers only. Any other request
 * is first offered to a queued fault, and otherwise goes to the service router or the text-message
 * gateway. After each answer the server calls logRequest(), which formats a line holding only
 * parameter keys and appends it to a buffer shared under m_logMutex. A log thread started by the
 * constructor writes that buffer in batches, and stop() ends the accept loop before stopping the
 * log thread and flushing what remains.
 */
#include "sim/SimServer.h"

#include "sim/SmsCodec.h"
#include "sim/SmsGateway.h"

#include "sim/HttpServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string_view>

namespace sim {

using nlohmann::json;

namespace {

// Set on every answer a fault shaped, holding the fault's kind name; logRequest() reads it back to
// mark the log line.
constexpr const char* kFaultHeader = "X-Sim-Fault";
// The longest time step the admin takes: a century, in seconds.
constexpr double kMaxAdvanceSeconds = 100 * 365.25 * 86400;
// The log is written once this much has gathered, or a moment after its first line.
constexpr std::size_t kLogBatchBytes = 64 * 1024;
constexpr auto kLogBatchTime = std::chrono::milliseconds(100);

// Bytes that are not UTF-8 (from a path, a text message, a user name) are replaced, never
// thrown.
std::string dumped(const json& body) {
    return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Most JSON answers in this file go through here, so they share one UTF-8 content type and one
// invalid-byte policy.
void setJson(http::Response& res, int status, const json& body) {
    res.status = status;
    res.contentType = "application/json;charset=UTF-8";
    res.body = dumped(body);
}

// Appends text to a log line with control characters (a CR or LF that would forge a line among
// them) and backslashes escaped.
void appendLoggable(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t from = 0; // the start of the run of bytes written as they are
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Printable bytes pass, and so do bytes 0x80 and above, so multibyte UTF-8 stays readable;
        // only bytes below 0x20, DEL and the backslash are escaped.
        if (byte >= 0x20 && byte != 0x7f && byte != '\\')
            continue;
        // Flushes the plain run before the escaped byte: for "a\nb" this writes a, then \x0a, and
        // the tail append after the loop writes b. Escaping the backslash too means a literal
        // "\x0a" in the text cannot pass for an escaped byte.
        out.append(text, from, i - from);
        from = i + 1;
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    out.append(text, from);
}

// Appends the parameter keys of a request to a log line: those of its query (each once, in
// order), then those of its JSON body; " keys=" before them when there are any.
void appendKeys(std::string& out, const http::Request& req) {
    bool first = true;
    const auto add = [&](std::string_view key) {
        out += first ? " keys=" : ",";
        first = false;
        appendLoggable(out, key);
    };
    // The query is sorted and may repeat keys; upper_bound jumps past every entry with the current
    // key, so ?a=1&a=2 logs a single "a".
    for (auto it = req.query.begin(); it != req.query.end(); it = req.query.upper_bound(it->first))
        add(it->first);
    if (req.body.empty())
        return;
    // Depth is checked before parsing so that the parser never walks a deeply nested body. A body
    // that fails the check, fails to parse, or parses to a non-object falls through to the size
    // note below.
    if (!nestsDeeperThan(req.body, kMaxJsonDepth)) {
        try {
            const auto body = json::parse(req.body);
            if (body.is_object()) {
                for (const auto& item : body.items())
                    add(item.key());
                return;
            }
        } catch (const json::exception&) {
        }
    }
    // Only the size is logged, so nothing of an unreadable or non-object body reaches the log.
    add("<body of " + std::to_string(req.body.size()) + " bytes, not a JSON object>");
}

} // namespace

// m_options is declared before m_server, so the limits passed to the server are already the
// moved-in ones. Both server callbacks capture this. With quiet set no log thread exists, and
// stop() finds nothing to join.
SimServer::SimServer(SimWorld& world, Faults& faults, Options options)
    : m_world(world), m_faults(faults), m_router(world), m_options(std::move(options)),
      m_server(std::make_unique<http::Server>(
          [this](const http::Request& req, http::Response& res) { handle(req, res); },
          [this](const http::Request& req, const http::Response& res) { logRequest(req, res); },
          m_options.limits)) {
    // Only the fault endpoint takes bodies up to Limits::maxBody, since a fault can carry a whole
    // answer body; every other path gets kMaxBodyBytes (64 KiB).
    m_server->setBodyLimit([maxBody = m_options.limits.maxBody](const std::string& path) {
        return path == "/sim/admin/faults" ? maxBody : kMaxBodyBytes;
    });
    if (!m_options.quiet)
        m_logThread = std::thread([this] { writeLog(); });
}

SimServer::~SimServer() {
    stop();
}

bool SimServer::isLoopback(const std::string& address) {
    return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127.");
}

// AI_PASSIVE with a null service resolves the host as a bind address. Each result is checked, and
// one non-loopback address makes the whole answer false; error then names the last such address.
bool SimServer::resolvesToLoopbackOnly(const std::string& host, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(rc);
        return false;
    }
    // An empty result list counts as not loopback.
    bool loopback = found != nullptr;
    for (addrinfo* a = found; a; a = a->ai_next) {
        // A family other than IPv4 or IPv6 leaves text empty, and isLoopback() rejects an empty
        // string.
        char text[INET6_ADDRSTRLEN] = {};
        if (a->ai_family == AF_INET)
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, text,
                      sizeof text);
        else if (a->ai_family == AF_INET6)
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr, text,
                      sizeof text);
        if (!isLoopback(text)) {
            loopback = false;
            error = host + " is " + text + ", beyond loopback";
        }
    }
    // Freed on both the true and the false outcome; only the resolve failure above returns without
    // a list to free.
    freeaddrinfo(found);
    return loopback;
}

int SimServer::bind() {
    // m_error is filled when binding fails. The returned port is kept for port(), which matters
    // when options ask for port 0.
    m_port = m_server->bind(m_options.host, m_options.port, m_error);
    return m_port;
}

void SimServer::listen() {
    m_server->listen();
}

void SimServer::start() {
    // listen() blocks in the accept loop, so it runs on m_thread. The poll below sleeps at most
    // 5000 times for 1 ms each, about five seconds, and returns even if the loop never reports
    // running.
    m_thread = std::thread([this] { listen(); });
    // Wait until the accept loop runs, so that an early stop() is not lost.
    for (int i = 0; i < 5000 && !m_server->isRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The order matters. The server stops and its thread joins first, so logRequest() adds no more
// lines. Then the log thread is told to stop and joined, and a final flushLog() writes what it
// left. When the destructor calls this again, both joins are skipped.
void SimServer::stop() {
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard lock(m_logMutex);
        m_logStop = true;
    }
    m_logWake.notify_all();
    if (m_logThread.joinable())
        m_logThread.join();
    flushLog();
}

void SimServer::handle(const http::Request& req, http::Response& res) {
    static const std::string adminPrefix = "/sim/admin/";
    // Runs on every body, admin or not, before any handler parses it.
    if (nestsDeeperThan(req.body, kMaxJsonDepth))
        return setJson(res, 400,
                       {{"error", "the body nests JSON deeper than " +
                                      std::to_string(kMaxJsonDepth) + " levels"}});
    // The loopback test covers the whole /sim/admin prefix, so a remote "/sim/administrator" gets
    // 403 rather than 404.
    if (req.path.starts_with("/sim/admin")) {
        if (!isLoopback(req.remoteAddress))
            return setJson(res, 403, {{"error", "the admin endpoints answer only on loopback"}});
        if (!req.path.starts_with(adminPrefix))
            return setJson(res, 404, {{"error", "no such admin endpoint: " + req.path}});
        // what is the rest of the path, e.g. "vehicles/17" for /sim/admin/vehicles/17.
        return admin(req, res, req.path.substr(adminPrefix.size()));
    }
    // Admin paths never meet faults. Other requests are routed only when playFault() returns
    // false: when no fault is queued for the path, or when a trickle still needs the real answer.
    if (!playFault(req, res))
        route(req, res);
}

void SimServer::route(const http::Request& req, http::Response& res) {
    // Service paths take GET and POST and the gateway only POST; a known path with another method
    // gets 405, and any other path gets 404.
    const bool getOrPost = req.method == "GET" || req.method == "POST";
    if (req.path.starts_with(kServiceBase) && getOrPost)
        return serve(req, res);
    if (req.path == kSmsGatewayPath && req.method == "POST")
        return sms(req, res);
    if (req.path.starts_with(kServiceBase) || req.path == kSmsGatewayPath)
        return setJson(res, 405, {{"error", "method " + req.method + " not allowed here"}});
    setJson(res, 404, {{"error", "no such path: " + req.path}});
}

void SimServer::serve(const http::Request& req, http::Response& res) {
    WireRequest wire;
    wire.method = req.method;
    wire.action = req.path.substr(std::string(kServiceBase).size());
    wire.query = req.query;
    wire.body = req.body;
    // Of the headers, only Cookie reaches the router.
    wire.cookieHeader = req.header("Cookie");
    auto reply = m_router.handle(wire);
    res.status = reply.status;
    res.contentType = std::move(reply.contentType);
    res.body = std::move(reply.body);
}

void SimServer::sms(const http::Request& req, http::Response& res) {
    json body;
    try {
        body = json::parse(req.body);
    } catch (const json::exception&) {
    }
    // A parse failure leaves body null, which fails the object test and gets 400. sender may be
    // absent, null or a string.
    if (!body.is_object() || !body.contains("recipient") || !body["recipient"].is_string() ||
        !body.contains("body") || !body["body"].is_string() ||
        (body.contains("sender") && !body["sender"].is_string() && !body["sender"].is_null()))
        return setJson(
            res, 400,
            {{"error", "expected {\"recipient\": text, \"body\": text, \"sender\": text}"}});
    // The limit counts bytes of the UTF-8 text and is checked before the world is touched;
    // exceeding it gives 413 rather than 400.
    if (body["body"].get_ref<const std::string&>().size() > kMaxSmsBodyBytes)
        return setJson(res, 413,
                       {{"error", "a text message is at most " + std::to_string(kMaxSmsBodyBytes) +
                                      " bytes"}});
    // An absent sender and a null sender both become an empty string.
    const auto sender = body.contains("sender") && body["sender"].is_string()
                            ? body["sender"].get<std::string>()
                            : std::string();
    const auto delivery = m_world.receiveSms(body["recipient"].get<std::string>(),
                                             body["body"].get<std::string>(), sender);
    using Status = SimWorld::SmsDelivery::Status;
    // Delivered answers 200 with the number of replies queued; an undeliverable message or an
    // unknown recipient still answers 202.
    switch (delivery.status) {
    case Status::Delivered:
        return setJson(res, 200, {{"status", "delivered"}, {"replies", delivery.replies}});
    case Status::Undeliverable:
        return setJson(res, 202, {{"status", "undeliverable"}});
    case Status::UnknownRecipient:
        return setJson(res, 202, {{"status", "unknown recipient"}});
    }
}

// Returns true when the fault's answer replaces the real one, and false when the request must
// still be routed. The fault header is set before the switch, so every played kind is marked in
// the log, Trickle included.
bool SimServer::playFault(const http::Request& req, http::Response& res) {
    const auto fault = m_faults.take(req.path);
    if (!fault)
        return false;
    res.setHeader(kFaultHeader, Faults::kindName(fault->kind));
    switch (fault->kind) {
    case Fault::Kind::Status:
        // An empty stored body gets a generic JSON error; a stored body is sent as given and
        // labelled JSON without being checked.
        if (fault->body.empty()) {
            setJson(res, fault->status, {{"error", "fault played by the simulator"}});
        } else {
            res.status = fault->status;
            res.contentType = "application/json;charset=UTF-8";
            res.body = fault->body;
        }
        return true;
    case Fault::Kind::NotJson:
        res.status = 200;
        res.contentType = "text/plain;charset=UTF-8";
        // A 200 that is not JSON: "OK" unless the fault supplies its own text.
        res.body = fault->body.empty() ? "OK" : fault->body;
        return true;
    case Fault::Kind::Delay:
        // Holds this connection only; every other client is served meanwhile. A stop cuts it
        // short, and the connection closes unanswered.
        res.delayMs = fault->delayMs;
        // afterDelay routes the request as usual, so the delayed client still gets the real answer
        // once the wait ends.
        res.afterDelay = [this](const http::Request& later, http::Response& answer) {
            route(later, answer);
        };
        // A zero or negative delay routes the answer here, at once.
        if (res.delayMs <= 0)
            route(req, res);
        return true;
    case Fault::Kind::Drop:
        res.drop = true;
        return true;
    case Fault::Kind::Redirect:
        res.status = fault->status;
        // With no location configured, the redirect points at the request's own target: GET /x?y=1
        // gets Location: /x?y=1.
        res.setHeader("Location", fault->location.empty() ? req.target : fault->location);
        return true;
    case Fault::Kind::Trickle:
        // Trickle only paces how the answer is sent, so it returns false and the request is still
        // routed.
        res.trickleMs = fault->delayMs;
        return false;
    }
    return false;
}

void SimServer::admin(const http::Request& req, http::Response& res, const std::string& what) {
    json body;
    if (!req.body.empty()) {
        try {
            // An empty body stays JSON null, and each endpoint that needs an object refuses that
            // itself.
            body = json::parse(req.body); // handle() refused bodies nested too deep
        } catch (const json::exception&) {
            setJson(res, 400, {{"error", "the body is not JSON"}});
            return;
        }
    }
    const auto& method = req.method;

    if (what == "state" && method == "GET")
        return setJson(res, 200, m_world.stateJson());
    if (what == "messages" && method == "GET")
        return setJson(res, 200, m_world.messagesJson());
    if (what == "advance" && method == "POST") {
        // Zero and negative steps fail this test. The next one caps a step at kMaxAdvanceSeconds,
        // 3,155,760,000 seconds.
        if (!body.is_object() || !body.contains("seconds") || !body["seconds"].is_number() ||
            !(body["seconds"].get<double>() > 0))
            return setJson(res, 400, {{"error", "expected {\"seconds\": a positive number}"}});
        if (const double step = body["seconds"].get<double>();
            !std::isfinite(step) || step > kMaxAdvanceSeconds)
            return setJson(res, 400, {{"error", "a time step is at most a century"}});
        m_world.clock().advance(body["seconds"].get<double>());
        const double now = m_world.clock().now();
        return setJson(res, 200, {{"now", formatLocalTime(now)}, {"epochSeconds", now}});
    }
    if (what == "reset" && method == "POST") {
        // The world and the faults are cleared together, so a reset also logs out every session.
        m_world.reset();
        m_faults.clear();
        return setJson(res, 200, {{"reset", true}});
    }
    if (what == "faults") {
        if (method == "GET")
            return setJson(res, 200, m_faults.toJson());
        if (method == "DELETE") {
            m_faults.clear();
            return setJson(res, 200, m_faults.toJson());
        }
        // Any method other than GET or DELETE reaches this point and is taken as adding a fault,
        // not only POST.
        std::string error;
        auto fault = Faults::fromJson(body, error);
        if (!fault)
            return setJson(res, 400, {{"error", error}});
        // add() refuses a fault once the count or the total byte bound would be passed; kMaxBytes
        // >> 20 shows that bound in MiB.
        if (!m_faults.add(std::move(*fault)))
            return setJson(
                res, 400,
                {{"error", "at most " + std::to_string(Faults::kMaxFaults) + " faults of at most " +
                               std::to_string(Faults::kMaxBytes >> 20) +
                               " MiB together; clear them first"}});
        return setJson(res, 200, m_faults.toJson());
    }
    if (what.starts_with("vehicles/") && method == "POST") {
        // substr(9) drops "vehicles/" and leaves the autoID text; an empty string from
        // patchVehicle means the change was made.
        const auto error = m_world.patchVehicle(what.substr(9), body);
        if (!error.empty())
            return setJson(res, 400, {{"error", error}});
        return setJson(res, 200, {{"changed", true}});
    }
    if (what == "connection" && method == "GET") {
        // req.socket is this very connection's descriptor, so reading TCP_NODELAY from it shows
        // the option the server set on it.
        const int fd = req.socket;
        int noDelay = 0;
        socklen_t length = sizeof noDelay;
        if (fd < 0 || getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) != 0)
            return setJson(res, 500, {{"error", "connection not found"}});
        return setJson(res, 200,
                       {{"tcpNoDelay", noDelay != 0},
                        {"peer", req.remoteAddress + ":" + std::to_string(req.remotePort)}});
    }
    setJson(res, 404, {{"error", "no such admin endpoint: " + method + " " + what}});
}

void SimServer::logRequest(const http::Request& req, const http::Response& res) {
    if (m_options.quiet)
        return;
    // Parameter keys only: values (passwords among them) never reach the log. Formatted into a
    // line kept between requests (only the server's loop logs), then added to the batch.
    auto& line = m_logLine;
    // Runs on the server's loop after each answer. Only the final append takes m_logMutex, so
    // formatting never blocks the log thread.
    line.assign("[evremote-sim] ");
    appendLoggable(line, req.method);
    line += ' ';
    appendLoggable(line, req.path);
    appendKeys(line, req);
    line += " -> ";
    line += std::to_string(res.status);
    if (res.hasHeader(kFaultHeader)) {
        line += " (fault: ";
        line += res.header(kFaultHeader);
        line += ')';
    }
    line += '\n';
    std::lock_guard lock(m_logMutex);
    // A line that would push the buffer past logBacklogBytes (4 MiB by default) is dropped whole
    // and counted, never split.
    if (m_logBuffer.size() + line.size() > m_options.logBacklogBytes) {
        ++m_logDropped;
        return;
    }
    const bool first = m_logBuffer.empty();
    m_logBuffer += line;
    // The writer is woken by the first line, which starts its batch wait, and once more when the
    // buffer first crosses kLogBatchBytes, so it can cut that wait short. Lines in between add no
    // wakeups.
    if (first ||
        (m_logBuffer.size() >= kLogBatchBytes && m_logBuffer.size() - line.size() < kLogBatchBytes))
        m_logWake.notify_one();
}

// The first wait sleeps until a line arrives or a stop is asked; the second lets more lines gather
// for up to kLogBatchTime. The lock is released around flushLog(), which takes it itself, so
// logRequest() can keep appending while a batch is written.
void SimServer::writeLog() {
    std::unique_lock lock(m_logMutex);
    while (!m_logStop) {
        m_logWake.wait(lock, [this] { return m_logStop || !m_logBuffer.empty(); });
        // Gather a little more before writing, unless there is plenty already.
        m_logWake.wait_for(lock, kLogBatchTime,
                           [this] { return m_logStop || m_logBuffer.size() >= kLogBatchBytes; });
        lock.unlock();
        flushLog();
        lock.lock();
    }
}

// Called by both the log thread and stop(). m_logMutex is held only for the swap, so a slow sink
// never blocks logRequest().
void SimServer::flushLog() {
    // One writer at a time, so that batches keep their order.
    std::lock_guard writing(m_logWriteMutex);
    {
        std::lock_guard lock(m_logMutex);
        // The swap hands over the whole buffer in constant time and returns the emptied batch
        // string, so its capacity is reused.
        m_logBatch.swap(m_logBuffer);
        // The dropped count is written after the lines that preceded the drops, then reset.
        if (m_logDropped > 0) {
            m_logBatch += "[evremote-sim] " + std::to_string(m_logDropped) +
                          " log lines dropped: the log's sink fell behind\n";
            m_logDropped = 0;
        }
    }
    if (m_logBatch.empty())
        return;
    auto& out = m_options.log ? *m_options.log : std::cerr;
    out << m_logBatch << std::flush;
    m_logBatch.clear();
}

} // namespace sim
