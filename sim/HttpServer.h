#pragma once

#include <boost/beast/http/fields.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace sim::http {

// Header names keep their spelling; lookups ignore case.
using Fields = boost::beast::http::fields;

// One request as read off a connection.
struct Request {
    std::string method;
    std::string target;                            // as sent: path and query (or the absolute form)
    std::string path;                              // the target's path, percent-decoded
    std::multimap<std::string, std::string> query; // the target's parameters, as queryOf reads them
    Fields headers;
    std::string body;
    std::string remoteAddress;
    int remotePort = 0;
    int socket = -1; // the connection's descriptor, open while the request is handled

    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

struct Response;
using Handler = std::function<void(const Request&, Response&)>;

struct Response {
    int status = 200;
    std::string contentType = "application/json;charset=UTF-8";
    std::string body;
    Fields headers;
    // Closes the connection without answering (a dropped connection).
    bool drop = false;
    // Above 0 with afterDelay set: the answer is made by afterDelay once this time has passed
    // (a delayed answer); a stop meanwhile closes the connection unanswered.
    int delayMs = 0;
    Handler afterDelay;
    // Above 0: the answer goes out kTricklePieceBytes at a time, with this pause before each
    // piece after the first (a trickled answer).
    int trickleMs = 0;
    static constexpr std::size_t kTricklePieceBytes = 16;

    void setHeader(const std::string& name, const std::string& value);
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// What a server allows its clients; tests shorten the times and narrow the bounds.
struct Limits {
    // The largest body any route takes; a route may take less (Server::setBodyLimit).
    std::size_t maxBody = 1 << 20;
    // The request body bytes held at once, all connections together, counted as they arrive:
    // past it, the unfinished request that has made the least progress is closed.
    std::size_t maxBodyBytesHeld = 32 << 20;
    // A started request must be whole (head and body) within this time.
    std::chrono::milliseconds requestTimeout{5000};
    // A connection may wait this long for its next request.
    std::chrono::milliseconds keepAliveTimeout{5000};
    // Each answer (each piece of a trickled one) must be taken within this time.
    std::chrono::milliseconds writeTimeout{5000};
    // After its last answer a connection takes (and drops) what the client still sends, until
    // the client closes or this time passes, so that a reset cannot lose the answers sent.
    std::chrono::milliseconds lingerTimeout{1000};
    // Connections at once, and from one peer address. Past either a newcomer makes room by
    // closing the connection that gives up least (see Server), or gets 503 if none may go.
    std::size_t maxConnections = 4096;
    std::size_t maxConnectionsPerPeer = 256;
};

// A small HTTP/1.1 server on one event loop (Boost.Beast's request parser over Boost.Asio). Each
// request is read whole, within limits, before its handler runs:
//  - the request line and headers: at most kMaxHeadBytes and kMaxHeaderLines, else 431; a head
//    that breaks HTTP/1.1 framing (bare LF or CR, NUL, blank before a colon, differing
//    Content-Lengths, no Host or more than one) gets 400;
//  - the body: only with a Content-Length within its route's body limit, else 413 (a chunked or
//    compressed body is refused before any of it is read); its bytes count against
//    maxBodyBytesHeld as they arrive;
//  - a deadline for the whole request, one for the wait between requests and one for each
//    answer: a connection that misses one is closed.
// When room is needed (a newcomer past a connection bound, body bytes past their bound, no
// descriptor left), the connection that gives up least is closed: one lingering after its last
// answer, then the one idle longest, then the unfinished request that has made the least
// progress (the fewest bytes per second since it began). A connection busy with an answer
// (handled, delayed, being written) is never closed for room, but one whose peer has gone is
// closed at once, even while its answer is delayed. An answer that ends a connection is
// followed by a graceful close (see Limits::lingerTimeout).
// Handlers run on the loop and must not block; delays and trickles are timers.
class Server {
public:
    static constexpr std::size_t kMaxHeadBytes = 16 * 1024;
    static constexpr std::size_t kMaxHeaderLines = 100;
    static constexpr int kMaxRequestsPerConnection = 1000;
    // What a lingering connection takes from its client before it closes anyway.
    static constexpr std::size_t kMaxLingerBytes = 256 * 1024;

    using Logger = std::function<void(const Request&, const Response&)>;

    Server(Handler handler, Logger logger, Limits limits = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The largest body a request for `path` may carry (at most Limits::maxBody), asked once its
    // head is read; Limits::maxBody for every path when none is set. Before listen().
    using BodyLimit = std::function<std::size_t(const std::string& path)>;
    void setBodyLimit(BodyLimit limit) { m_bodyLimit = std::move(limit); }

    // Binds host:port (port 0: any free port); the port, or -1 with error set.
    int bind(const std::string& host, int port, std::string& error);
    // Serves until stop(); bind() first.
    void listen();
    bool isRunning() const { return m_running; }
    // Stops accepting, closes every connection (cutting delays and trickles short) and waits
    // until listen() has returned. Any thread.
    void stop();

    // The connections open and the request body bytes held, at this moment. Any thread.
    std::size_t connections() const;
    std::size_t bodyBytesHeld() const;

private:
    class Loop;
    class Connection;
    friend class Connection;

    Handler m_handler;
    Logger m_logger;
    BodyLimit m_bodyLimit;
    Limits m_limits;
    std::unique_ptr<Loop> m_loop;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_ended;
};

// text with its percent escapes decoded; a malformed escape stays as it is. A form-encoded query
// reads "+" as a blank, a path keeps it.
enum class Plus { Kept, Blank };
std::string percentDecoded(const std::string& text, Plus plus);

// The parameters of a request target's query string (what follows its first "?"): pairs split on
// "&", key and value on the first "=", both decoded with "+" read as a blank; a pair without "="
// has an empty value and an empty pair is skipped. A form-encoded body is not a query.
std::multimap<std::string, std::string> queryOf(const std::string& target);

// The standard reason phrase of a status ("Not Found"), "Unknown" for others.
const char* reasonPhrase(int status);

} // namespace sim::http
