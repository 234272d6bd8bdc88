#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sim::http {

// One request as read off a connection. Header names keep their spelling; lookups ignore case.
struct Request {
    std::string method;
    std::string target; // as sent: path and query
    std::string path;   // the target's path, percent-decoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string remoteAddress;
    int remotePort = 0;
    int socket = -1; // the connection's descriptor, open while the request is handled

    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

struct Response {
    int status = 200;
    std::string contentType = "application/json;charset=UTF-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Closes the connection without answering (a dropped connection).
    bool drop = false;
    // Above 0: the answer goes out kTricklePieceBytes at a time, with this pause before each
    // piece after the first (a trickled answer).
    int trickleMs = 0;
    static constexpr std::size_t kTricklePieceBytes = 16;

    void setHeader(const std::string& name, const std::string& value);
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// A small HTTP/1.1 server: one thread per connection, so a slow or idle client holds only its
// own connection. Every request is read whole, within limits, before its handler runs:
//  - the request line and headers: at most kMaxHeadBytes and kMaxHeaderLines, else 431;
//  - the body: only with a Content-Length of at most the body limit, else 413 (a chunked or
//    compressed body is refused before any of it is read);
//  - a connection that sends nothing for kReadTimeout mid-request, or stays idle for
//    kKeepAliveTimeout between requests, is closed.
// Handlers run on the connection threads and must be thread-safe.
class Server {
public:
    static constexpr std::size_t kMaxHeadBytes = 16 * 1024;
    static constexpr std::size_t kMaxHeaderLines = 100;
    static constexpr int kReadTimeoutSeconds = 10;
    static constexpr int kKeepAliveTimeoutSeconds = 5;
    static constexpr int kMaxRequestsPerConnection = 1000;
    static constexpr int kMaxConnections = 512;

    using Handler = std::function<void(const Request&, Response&)>;
    using Logger = std::function<void(const Request&, const Response&)>;

    Server(Handler handler, Logger logger, std::size_t maxBody);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds host:port (port 0: any free port); the port, or -1 with error set.
    int bind(const std::string& host, int port, std::string& error);
    // Accepts connections until stop(); bind() first.
    void listen();
    bool isRunning() const { return m_running; }
    // Stops accepting, closes every connection and waits until their threads have ended.
    void stop();
    // Waits for the given time on a connection's thread, or less when the server stops; false
    // when it stopped.
    bool pause(std::chrono::milliseconds time);

private:
    void serveConnection(int fd, std::string remoteAddress, int remotePort);
    // Writes data whole, or in pieces with pauses; false when the peer went or the server stops.
    bool send(int fd, const std::string& data, int trickleMs);

    Handler m_handler;
    Logger m_logger;
    std::size_t m_maxBody;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::condition_variable m_idle;
    std::condition_variable m_stopped; // wakes trickling connections when the server stops
    std::set<int> m_connections;
};

// text with its percent escapes decoded; a malformed escape stays as it is. A form-encoded query
// reads "+" as a blank, a path keeps it.
enum class Plus { Kept, Blank };
std::string percentDecoded(const std::string& text, Plus plus);

// The parameters of a request target's query string (what follows its first "?"): pairs split on
// "&", key and value on the first "=", both decoded with "+" read as a blank; a pair without "="
// has an empty value and an empty pair is skipped. A form-encoded body is not a query.
std::multimap<std::string, std::string> queryOf(const std::string& target);

// Reads the head of one request (its request line and header lines, without the empty line that
// ends them) into req: method, target, percent-decoded path and headers. Gives the length of the
// body that follows, or nothing with res holding the refusal (400, 413 or 431 and why). Sets
// keepAlive to whether the connection may carry another request after this one.
std::optional<std::size_t> parseHead(const std::string& head, std::size_t maxBody, Request& req,
                                     Response& res, bool& keepAlive);

// The standard reason phrase of a status ("Not Found"), "Unknown" for others.
const char* reasonPhrase(int status);

} // namespace sim::http
