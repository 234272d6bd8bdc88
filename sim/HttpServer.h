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

// What a server allows its clients; tests shorten the times.
struct Limits {
    std::size_t maxBody = 1 << 20;
    // The bodies being read at once, all connections together: past it, 503.
    std::size_t maxBodiesInFlight = 32 << 20;
    // A started request must be whole (head and body) within this time.
    std::chrono::milliseconds requestTimeout{5000};
    // A connection may wait this long for its next request.
    std::chrono::milliseconds keepAliveTimeout{5000};
    // Each answer (each piece of a trickled one) must be taken within this time.
    std::chrono::milliseconds writeTimeout{5000};
    // Past this count a new connection closes the one idle longest, or gets 503 if none is idle.
    std::size_t maxConnections = 4096;
};

// A small HTTP/1.1 server on one event loop (Boost.Beast's request parser over Boost.Asio). Each
// request is read whole, within limits, before its handler runs:
//  - the request line and headers: at most kMaxHeadBytes and kMaxHeaderLines, else 431; a head
//    that breaks HTTP/1.1 framing (bare LF or CR, NUL, blank before a colon, differing
//    Content-Lengths, no Host) gets 400;
//  - the body: only with a Content-Length within the body limit, else 413 (a chunked or
//    compressed body is refused before any of it is read), and 503 while the bodies being read
//    at once would pass their bound;
//  - a deadline for the whole request, one for the wait between requests and one for each
//    answer: a connection that misses one is closed.
// Handlers run on the loop and must not block; delays and trickles are timers.
class Server {
public:
    static constexpr std::size_t kMaxHeadBytes = 16 * 1024;
    static constexpr std::size_t kMaxHeaderLines = 100;
    static constexpr int kMaxRequestsPerConnection = 1000;

    using Logger = std::function<void(const Request&, const Response&)>;

    Server(Handler handler, Logger logger, Limits limits = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds host:port (port 0: any free port); the port, or -1 with error set.
    int bind(const std::string& host, int port, std::string& error);
    // Serves until stop(); bind() first.
    void listen();
    bool isRunning() const { return m_running; }
    // Stops accepting, closes every connection (cutting delays and trickles short) and waits
    // until listen() has returned. Any thread.
    void stop();

private:
    class Loop;
    class Connection;
    friend class Connection;

    Handler m_handler;
    Logger m_logger;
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
