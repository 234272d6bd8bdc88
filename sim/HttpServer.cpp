#include "sim/HttpServer.h"

#include "sim/SmsCodec.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <list>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace sim::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

void refuse(Response& res, int status, const std::string& message) {
    res = Response{};
    res.status = status;
    res.body = nlohmann::json{{"error", message}}.dump(-1, ' ', false,
                                                       nlohmann::json::error_handler_t::replace);
}

bool isDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

beast::string_view beastView(std::string_view text) {
    return {text.data(), text.size()};
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Line endings, bytes the parser would take and then some: a LF without its CR (the request
// would otherwise wait for a CRLF CRLF that never comes), a CR without its LF, a NUL. Any of them
// makes the head malformed, even before it is complete.
const char* badByteIn(std::string_view head) {
    if (head.find('\0') != std::string_view::npos)
        return "a NUL byte in the request head";
    for (auto i = head.find('\n'); i != std::string_view::npos; i = head.find('\n', i + 1))
        if (i == 0 || head[i - 1] != '\r')
            return "a line ends in a bare LF";
    for (auto i = head.find('\r'); i != std::string_view::npos; i = head.find('\r', i + 1))
        if (i + 1 < head.size() && head[i + 1] != '\n')
            return "a bare CR in the request head";
    return nullptr;
}

// The checks HTTP/1.1 asks for that Beast's parser leaves to its user, on the raw head (request
// line and header lines, without the empty line): the number of header lines, a blank before a
// header's colon, one Host at most, and the Content-Length values (all alike, all digits, within
// the limit). 0 when the head may go on to the parser, else the refusal.
int checkHead(std::string_view head, std::size_t maxBody, Response& res) {
    std::size_t lines = 0;
    bool host = false;
    std::optional<std::string_view> length;
    std::size_t at = head.find("\r\n");
    while (at != std::string_view::npos) {
        const std::size_t start = at + 2;
        at = head.find("\r\n", start);
        const auto line = head.substr(start, at == std::string_view::npos ? at : at - start);
        if (++lines > Server::kMaxHeaderLines) {
            refuse(res, 431, "more than 100 header lines");
            return 431;
        }
        const auto colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos || line[0] == ' ' || line[0] == '\t' ||
            line[colon - 1] == ' ' || line[colon - 1] == '\t') {
            refuse(res, 400, "malformed header line");
            return 400;
        }
        const auto name = beastView(line.substr(0, colon));
        if (beast::iequals(name, "Host")) {
            if (host) {
                refuse(res, 400, "more than one Host header");
                return 400;
            }
            host = true;
        }
        if (!beast::iequals(name, "Content-Length"))
            continue;
        const auto value = trimmed(line.substr(colon + 1));
        if (!isDigits(value) || (length && *length != value)) {
            refuse(res, 400, "malformed Content-Length");
            return 400;
        }
        length = value;
    }
    if (length) {
        auto digits = *length;
        while (digits.size() > 1 && digits.front() == '0')
            digits.remove_prefix(1);
        if (digits.size() > 18 || std::stoull(std::string(digits)) > maxBody) {
            refuse(res, 413, "the request body exceeds " + std::to_string(maxBody) + " bytes");
            return 413;
        }
    }
    return 0;
}

// The path of a target in origin form ("/a?b") or absolute form ("http://host:port/a?b"); empty
// when it is neither.
std::string pathOf(std::string_view target) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (target.size() >= scheme.size() &&
            beast::iequals(beastView(target.substr(0, scheme.size())), beastView(scheme))) {
            target.remove_prefix(scheme.size());
            const auto slash = target.find_first_of("/?");
            if (slash == std::string_view::npos)
                return "/";
            target.remove_prefix(slash);
            if (target.front() == '?')
                return "/";
            break;
        }
    }
    if (target.empty() || target.front() != '/')
        return {};
    return percentDecoded(std::string(target.substr(0, target.find('?'))), Plus::Kept);
}

} // namespace

std::string percentDecoded(const std::string& text, Plus plus) {
    if (text.find('%') == std::string::npos &&
        (plus == Plus::Kept || text.find('+') == std::string::npos))
        return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += text[i] == '+' && plus == Plus::Blank ? ' ' : text[i];
        }
    }
    return out;
}

std::multimap<std::string, std::string> queryOf(const std::string& target) {
    std::multimap<std::string, std::string> query;
    const auto mark = target.find('?');
    if (mark == std::string::npos)
        return query;
    std::size_t pos = mark + 1;
    while (pos <= target.size()) {
        auto end = target.find('&', pos);
        if (end == std::string::npos)
            end = target.size();
        const auto pair = target.substr(pos, end - pos);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            query.emplace(percentDecoded(pair.substr(0, eq), Plus::Blank),
                          eq == std::string::npos
                              ? std::string()
                              : percentDecoded(pair.substr(eq + 1), Plus::Blank));
        }
        pos = end + 1;
    }
    return query;
}

const char* reasonPhrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 202:
        return "Accepted";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Content Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Unknown";
    }
}

class Server::Loop {
public:
    // Declared before the io_context: connections freed while it is destroyed still find them.
    std::unordered_set<Connection*> connections;
    std::unordered_map<std::string, std::size_t> perPeer; // open connections by peer address
    std::atomic<std::size_t> open{0};                     // connections not closed yet
    std::atomic<std::size_t> bodyBytes{0};                // request body bytes held
    bool stopping = false;
    bool acceptPaused = false;
    // Where lingering connections drop what their clients still send.
    std::array<char, 16 * 1024> discard{};

    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer acceptRetry{io};

    void accept(Server& server);
    // Closes the connection that gives up least among those `eligible` takes; false when none
    // may go.
    bool makeRoom(const std::function<bool(const Connection&)>& eligible);
    void shutdown();
};

class Server::Connection : public std::enable_shared_from_this<Connection> {
public:
    // Where a connection stands, in the order in which they make room (Busy never does).
    enum class Stage {
        Lingering, // its last answer sent, taking what the client still sends
        Idle,      // waiting for its next request
        Reading,   // a request begun (or, on a new connection, awaited), not read whole yet
        Busy,      // a request read whole: being handled, delayed or answered
    };

    Connection(Server& server, tcp::socket socket, std::string remoteAddress, int remotePort)
        : m_server(server), m_loop(*server.m_loop), m_socket(std::move(socket)), m_timer(m_loop.io),
          m_pause(m_loop.io), m_remoteAddress(std::move(remoteAddress)), m_remotePort(remotePort),
          m_since(Clock::now()) {
        m_loop.connections.insert(this);
        ++m_loop.open;
        ++m_loop.perPeer[m_remoteAddress];
    }
    ~Connection() {
        close();
        m_loop.connections.erase(this);
    }

    void start() {
        beast::error_code ec;
        m_socket.set_option(tcp::no_delay(true), ec);
        nextRequest();
    }

    // Closes the connection at once; what is pending ends with an error. Idempotent.
    void close() {
        if (m_closed)
            return;
        m_closed = true;
        releaseBody();
        --m_loop.open;
        if (const auto peer = m_loop.perPeer.find(m_remoteAddress);
            peer != m_loop.perPeer.end() && --peer->second == 0)
            m_loop.perPeer.erase(peer);
        beast::error_code ec;
        m_socket.shutdown(tcp::socket::shutdown_both, ec);
        m_socket.close(ec);
        m_timer.cancel();
        m_pause.cancel();
        if (m_loop.acceptPaused && !m_loop.stopping)
            m_loop.acceptRetry.cancel(); // a descriptor is free again
    }

    bool isClosed() const { return m_closed; }
    Stage stage() const { return m_stage; }
    const std::string& remoteAddress() const { return m_remoteAddress; }
    std::size_t bodyHeld() const { return m_bodyHeld; }
    // Since when it stands where it stands: idle since, or its request begun at.
    Clock::time_point since() const { return m_since; }
    // An unfinished request's progress: the bytes of it read per second since it began (one
    // byte more, so that a connection that has sent nothing yet ranks by its age).
    double progress(Clock::time_point now) const {
        const std::chrono::duration<double> age = now - m_since;
        return static_cast<double>(m_requestBytes + 1) / std::max(age.count(), 1e-3);
    }

private:
    static constexpr std::size_t kReadBytes = 16 * 1024;

    std::shared_ptr<Connection> self() { return shared_from_this(); }
    Clock::time_point after(std::chrono::milliseconds time) const { return Clock::now() + time; }
    static Clock::time_point never() { return Clock::now() + std::chrono::hours(24); }

    // One timer watches the connection's deadline; moving the deadline later costs nothing, the
    // timer only wakes when the first deadline set would have passed.
    void setDeadline(Clock::time_point when) {
        m_deadline = when;
        if (!m_watching) {
            m_watching = true;
            m_timer.expires_at(when);
            m_timer.async_wait([me = self()](beast::error_code) { me->onDeadline(); });
        } else if (when < m_timer.expiry()) {
            m_timer.expires_at(when); // the pending wait ends and waits again
        }
    }

    void onDeadline() {
        m_watching = false;
        if (m_closed)
            return;
        if (m_deadline <= Clock::now())
            return close();
        setDeadline(m_deadline);
    }

    void enter(Stage stage) {
        m_stage = stage;
        m_since = Clock::now();
    }

    // Body bytes held by the request being read: counted against the shared bound, and room
    // made (maybe by closing this very connection) when they pass it. False once closed.
    bool holdBody(std::size_t held) {
        m_loop.bodyBytes += held - m_bodyHeld;
        m_bodyHeld = held;
        while (m_loop.bodyBytes > m_server.m_limits.maxBodyBytesHeld &&
               m_loop.makeRoom([](const Connection& c) {
                   return c.stage() == Stage::Reading && c.bodyHeld() > 0;
               })) {
        }
        return !m_closed;
    }

    void releaseBody() {
        m_loop.bodyBytes -= m_bodyHeld;
        m_bodyHeld = 0;
    }

    void nextRequest() {
        m_parser.emplace();
        m_parser->header_limit(static_cast<std::uint32_t>(kMaxHeadBytes + 4));
        m_parser->body_limit(m_server.m_limits.maxBody);
        m_headDone = false;
        m_requestBytes = m_buffer.size();
        m_req = Request{};
        m_req.remoteAddress = m_remoteAddress;
        m_req.remotePort = m_remotePort;
        m_req.socket = m_socket.native_handle();
        m_res = Response{};
        if (m_buffer.size() > 0) {
            enter(Stage::Reading);
            setDeadline(after(m_server.m_limits.requestTimeout));
            return process();
        }
        // A new connection awaits its first request as if it had begun: it has the request's
        // deadline, and ranks by its progress.
        if (m_served == 0) {
            m_stage = Stage::Reading;
            setDeadline(after(m_server.m_limits.requestTimeout));
        } else {
            enter(Stage::Idle);
            setDeadline(after(m_server.m_limits.keepAliveTimeout));
        }
        read();
    }

    void read() {
        m_socket.async_read_some(
            m_buffer.prepare(kReadBytes),
            [me = self()](beast::error_code ec, std::size_t n) { me->onRead(ec, n); });
    }

    void onRead(beast::error_code ec, std::size_t n) {
        if (ec || m_closed)
            return close();
        m_buffer.commit(n);
        m_requestBytes += n;
        if (m_stage == Stage::Idle) {
            enter(Stage::Reading);
            setDeadline(after(m_server.m_limits.requestTimeout));
        }
        process();
    }

    // Takes what has been read: the head once it is whole, then the body.
    void process() {
        if (!m_headDone) {
            const std::string_view data(static_cast<const char*>(m_buffer.data().data()),
                                        m_buffer.size());
            const auto end = data.find("\r\n\r\n");
            if (const char* bad = badByteIn(data.substr(0, end == data.npos ? end : end + 4)))
                return refuseNow(400, bad);
            if (end == data.npos && data.size() <= kMaxHeadBytes)
                return read();
            if (end == data.npos || end > kMaxHeadBytes)
                return refuseNow(431, "the request line and headers exceed 16 KiB");
            if (checkHead(data.substr(0, end), m_server.m_limits.maxBody, m_res) != 0)
                return answerRefusal();
            beast::error_code ec;
            m_parser->eager(false);
            const auto used = m_parser->put(asio::buffer(data.data(), end + 4), ec);
            if (ec || !m_parser->is_header_done())
                return refuseNow(ec == bhttp::error::header_limit ? 431 : 400,
                                 "malformed request head");
            m_buffer.consume(used);
            m_headDone = true;
            if (!takeHead())
                return answerRefusal();
            if (m_continue) {
                m_continue = false;
                static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                return asio::async_write(m_socket, asio::buffer(kContinue),
                                         [me = self()](beast::error_code failed, std::size_t) {
                                             if (failed || me->m_closed)
                                                 return me->close();
                                             me->process();
                                         });
            }
        }
        while (!m_parser->is_done()) {
            if (m_buffer.size() == 0)
                return read();
            beast::error_code ec;
            const auto used = m_parser->put(m_buffer.data(), ec);
            m_buffer.consume(used);
            // A body read whole is handled at once: only an unfinished one holds its bytes.
            if (!m_parser->is_done() && !holdBody(m_parser->get().body().size()))
                return;
            if (ec == bhttp::error::need_more || (!ec && used == 0))
                return read();
            if (ec)
                return refuseNow(400, "malformed request body");
        }
        // The parser is done with the message: its fields and body move over.
        m_req.headers = std::move(static_cast<Fields&>(m_parser->get()));
        m_req.body = std::move(m_parser->get().body());
        releaseBody();
        handle();
    }

    // The request's head from the parser into m_req, with the checks of HTTP/1.1 framing the
    // parser leaves to its user; false with m_res holding the refusal.
    bool takeHead() {
        const auto& message = m_parser->get();
        m_req.method = std::string(message.method_string());
        m_req.target = std::string(message.target());
        m_req.path = pathOf(m_req.target);
        m_req.query = queryOf(m_req.target);
        m_keepAlive = message.keep_alive();
        if (m_req.path.empty() || (message.version() != 10 && message.version() != 11)) {
            refuse(m_res, 400, "malformed request line");
            return false;
        }
        if (message.version() == 11 && message.find(bhttp::field::host) == message.end()) {
            refuse(m_res, 400, "the request has no Host header");
            return false;
        }
        if (message.find(bhttp::field::transfer_encoding) != message.end()) {
            refuse(m_res, 413, "a request body needs a Content-Length (no chunked bodies)");
            return false;
        }
        const auto encoding = message[bhttp::field::content_encoding];
        if (!encoding.empty() && !beast::iequals(encoding, "identity")) {
            refuse(m_res, 413, "compressed request bodies are not taken");
            return false;
        }
        const std::size_t length = m_parser->content_length().value_or(0);
        const std::size_t limit = m_server.m_bodyLimit ? std::min(m_server.m_bodyLimit(m_req.path),
                                                                  m_server.m_limits.maxBody)
                                                       : m_server.m_limits.maxBody;
        if (length > limit) {
            refuse(m_res, 413,
                   "the request body exceeds " + std::to_string(limit) + " bytes for this path");
            return false;
        }
        m_continue = length > m_buffer.size() &&
                     beast::iequals(message[bhttp::field::expect], "100-continue");
        return true;
    }

    void refuseNow(int status, const std::string& why) {
        refuse(m_res, status, why);
        answerRefusal();
    }

    // What follows a refused head on the connection cannot be trusted.
    void answerRefusal() {
        m_keepAlive = false;
        releaseBody();
        answer();
    }

    void handle() {
        m_stage = Stage::Busy;
        try {
            m_server.m_handler(m_req, m_res);
        } catch (...) {
            refuse(m_res, 500, "internal error");
        }
        if (m_res.delayMs <= 0 || !m_res.afterDelay)
            return answer();
        setDeadline(never());
        m_delayed = true;
        watchPeer();
        m_pause.expires_after(std::chrono::milliseconds(m_res.delayMs));
        m_pause.async_wait([me = self()](beast::error_code ec) {
            me->m_delayed = false;
            if (ec || me->m_closed) {
                // A stop cuts the delay short: the connection closes unanswered.
                me->m_res.drop = true;
                return me->answer();
            }
            beast::error_code ignored;
            me->m_socket.cancel(ignored); // the watch on the peer
            const auto next = std::move(me->m_res.afterDelay);
            me->m_res.afterDelay = nullptr;
            me->m_res.delayMs = 0;
            try {
                next(me->m_req, me->m_res);
            } catch (...) {
                refuse(me->m_res, 500, "internal error");
            }
            me->answer();
        });
    }

    // While an answer is delayed: a peer that hangs up (or resets) closes the connection at
    // once; what it sends meanwhile (its next requests) is kept for later, up to a head's worth.
    void watchPeer() {
        m_socket.async_wait(tcp::socket::wait_read,
                            [me = self()](beast::error_code ec) { me->onPeerStirred(ec); });
    }

    void onPeerStirred(beast::error_code ec) {
        if (ec || m_closed || !m_delayed)
            return;
        const auto room = m_buffer.prepare(kReadBytes);
        const auto n = ::recv(m_socket.native_handle(), room.data(), room.size(), MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return close();
        if (n > 0)
            m_buffer.commit(static_cast<std::size_t>(n));
        if (m_buffer.size() <= kMaxHeadBytes)
            watchPeer();
    }

    void answer() {
        m_stage = Stage::Busy;
        if (m_server.m_logger)
            m_server.m_logger(m_req, m_res);
        if (m_res.drop || m_closed)
            return close();
        // The last answer on a connection says so.
        if (++m_served >= kMaxRequestsPerConnection || m_loop.stopping)
            m_keepAlive = false;
        m_out.clear();
        m_out += "HTTP/1.1 ";
        m_out += std::to_string(m_res.status);
        m_out += ' ';
        m_out += reasonPhrase(m_res.status);
        m_out += "\r\n";
        if (!m_res.body.empty() || !m_res.contentType.empty()) {
            m_out += "Content-Type: ";
            m_out += m_res.contentType;
            m_out += "\r\n";
        }
        m_out += "Content-Length: ";
        m_out += std::to_string(m_res.body.size());
        m_out += "\r\n";
        for (const auto& field : m_res.headers) {
            m_out.append(field.name_string().data(), field.name_string().size());
            m_out += ": ";
            m_out.append(field.value().data(), field.value().size());
            m_out += "\r\n";
        }
        m_out += m_keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
        if (m_req.method != "HEAD")
            m_out += m_res.body;
        m_written = 0;
        writeSome();
    }

    // The answer whole, or its next piece when it trickles; each within the write deadline.
    void writeSome() {
        const bool trickle = m_res.trickleMs > 0;
        const std::size_t size =
            trickle ? std::min(Response::kTricklePieceBytes, m_out.size() - m_written)
                    : m_out.size() - m_written;
        setDeadline(after(m_server.m_limits.writeTimeout));
        asio::async_write(
            m_socket, asio::buffer(m_out.data() + m_written, size),
            [me = self()](beast::error_code ec, std::size_t n) { me->onWritten(ec, n); });
    }

    void onWritten(beast::error_code ec, std::size_t n) {
        if (ec || m_closed)
            return close();
        m_written += n;
        if (m_written < m_out.size()) {
            setDeadline(never());
            m_pause.expires_after(std::chrono::milliseconds(m_res.trickleMs));
            return m_pause.async_wait([me = self()](beast::error_code failed) {
                if (failed || me->m_closed)
                    return me->close();
                me->writeSome();
            });
        }
        if (!m_keepAlive)
            return linger();
        nextRequest();
    }

    // The graceful close after the last answer: the write side ends (the client reads the
    // answers, then the end), and what the client still sends is taken and dropped until it
    // closes, kMaxLingerBytes have come or the linger time has passed. Closing with unread
    // bytes instead would reset the connection and lose the answers not yet delivered.
    void linger() {
        enter(Stage::Lingering);
        m_out = std::string();
        beast::error_code ec;
        m_socket.shutdown(tcp::socket::shutdown_send, ec);
        if (ec)
            return close();
        setDeadline(after(m_server.m_limits.lingerTimeout));
        m_lingered = m_buffer.size();
        m_buffer.clear();
        drain();
    }

    void drain() {
        if (m_lingered > kMaxLingerBytes)
            return close();
        m_socket.async_read_some(asio::buffer(m_loop.discard),
                                 [me = self()](beast::error_code ec, std::size_t n) {
                                     if (ec || me->m_closed)
                                         return me->close();
                                     me->m_lingered += n;
                                     me->drain();
                                 });
    }

    Server& m_server;
    Loop& m_loop;
    tcp::socket m_socket;
    asio::steady_timer m_timer; // the deadline
    asio::steady_timer m_pause; // delays and trickles
    Clock::time_point m_deadline;
    bool m_watching = false;
    bool m_closed = false;
    std::string m_remoteAddress;
    int m_remotePort = 0;
    Stage m_stage = Stage::Reading;
    Clock::time_point m_since;
    std::size_t m_requestBytes = 0; // of the request being read, head and body
    std::size_t m_bodyHeld = 0;     // counted in the loop's bodyBytes
    bool m_delayed = false;
    std::size_t m_lingered = 0;

    beast::flat_buffer m_buffer;
    std::optional<bhttp::request_parser<bhttp::string_body>> m_parser;
    bool m_headDone = false;
    bool m_continue = false;
    bool m_keepAlive = true;
    int m_served = 0;
    Request m_req;
    Response m_res;
    std::string m_out;
    std::size_t m_written = 0;
};

namespace {

// Answers 503 on a socket that was accepted and gets no connection, without waiting.
void turnAway(tcp::socket& socket) {
    static const std::string kBusy =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    beast::error_code ignored;
    socket.non_blocking(true, ignored);
    socket.send(asio::buffer(kBusy), 0, ignored);
    socket.close(ignored);
}

} // namespace

void Server::Loop::accept(Server& server) {
    acceptor.async_accept([this, &server](beast::error_code ec, tcp::socket socket) {
        if (stopping || ec == asio::error::operation_aborted)
            return;
        if (ec) {
            const bool outOfDescriptors = ec == asio::error::no_descriptors ||
                                          ec == asio::error::no_buffer_space ||
                                          ec == asio::error::no_memory ||
                                          ec == boost::system::errc::too_many_files_open_in_system;
            if (!outOfDescriptors || makeRoom([](const Connection&) { return true; }))
                return accept(server);
            // Out of descriptors: stop accepting until a connection closes (or a while passes,
            // for a descriptor freed elsewhere); the waiting client is accepted then.
            acceptPaused = true;
            acceptRetry.expires_after(std::chrono::milliseconds(100));
            return acceptRetry.async_wait([this, &server](beast::error_code) {
                acceptPaused = false;
                if (!stopping)
                    accept(server);
            });
        }
        beast::error_code unknown;
        const auto peer = socket.remote_endpoint(unknown);
        const auto address = unknown ? std::string() : peer.address().to_string();
        const auto& limits = server.m_limits;
        const auto mine = perPeer.find(address);
        const bool roomForPeer =
            mine == perPeer.end() || mine->second < limits.maxConnectionsPerPeer ||
            makeRoom([&address](const Connection& c) { return c.remoteAddress() == address; });
        const bool room = roomForPeer && (open < limits.maxConnections ||
                                          makeRoom([](const Connection&) { return true; }));
        if (room)
            std::make_shared<Connection>(server, std::move(socket), address, peer.port())->start();
        else
            turnAway(socket);
        accept(server);
    });
}

bool Server::Loop::makeRoom(const std::function<bool(const Connection&)>& eligible) {
    using Stage = Connection::Stage;
    const auto now = Clock::now();
    Connection* chosen = nullptr;
    // Lingering first, then idle (the longest first), then reading (the least progress first).
    const auto goesBefore = [now](const Connection& a, const Connection& b) {
        if (a.stage() != b.stage())
            return a.stage() < b.stage();
        if (a.stage() == Stage::Reading)
            return a.progress(now) < b.progress(now);
        return a.since() < b.since();
    };
    for (Connection* c : connections) {
        if (c->isClosed() || c->stage() == Stage::Busy || !eligible(*c))
            continue;
        if (!chosen || goesBefore(*c, *chosen))
            chosen = c;
    }
    if (!chosen)
        return false;
    chosen->close();
    return true;
}

void Server::Loop::shutdown() {
    stopping = true;
    beast::error_code ignored;
    acceptor.close(ignored);
    acceptRetry.cancel();
    const std::vector<Connection*> all(connections.begin(), connections.end());
    for (Connection* connection : all)
        connection->close();
}
std::string Request::header(const std::string& name) const {
    return std::string(headers[name]);
}

bool Request::hasHeader(const std::string& name) const {
    return headers.find(name) != headers.end();
}

void Response::setHeader(const std::string& name, const std::string& value) {
    headers.set(name, value);
}

std::string Response::header(const std::string& name) const {
    return std::string(headers[name]);
}

bool Response::hasHeader(const std::string& name) const {
    return headers.find(name) != headers.end();
}

Server::Server(Handler handler, Logger logger, Limits limits)
    : m_handler(std::move(handler)), m_logger(std::move(logger)), m_limits(limits),
      m_loop(std::make_unique<Loop>()) {}

Server::~Server() {
    stop();
}

int Server::bind(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        error = "cannot resolve " + host + ": " + gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        // No port sharing with another process: a second simulator on the same port must fail
        // to start, not split the traffic.
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        error = "cannot listen on " + host + ":" + service +
                " (is the port in use, or the address not of this machine?)";
        return -1;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length);
    const int boundPort = bound.ss_family == AF_INET6
                              ? ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port)
                              : ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    beast::error_code ec;
    m_loop->acceptor.assign(bound.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), fd, ec);
    if (ec) {
        ::close(fd);
        error = "cannot listen on " + host + ":" + service + ": " + ec.message();
        return -1;
    }
    return boundPort;
}

void Server::listen() {
    if (!m_loop->acceptor.is_open() || m_stopping)
        return;
    m_loop->accept(*this);
    m_running = true;
    m_loop->io.run();
    std::lock_guard lock(m_mutex);
    m_running = false;
    m_ended.notify_all();
}

std::size_t Server::connections() const {
    return m_loop->open;
}

std::size_t Server::bodyBytesHeld() const {
    return m_loop->bodyBytes;
}

void Server::stop() {
    if (!m_stopping.exchange(true))
        asio::post(m_loop->io, [this] { m_loop->shutdown(); });
    std::unique_lock lock(m_mutex);
    m_ended.wait(lock, [this] { return !m_running; });
}

} // namespace sim::http
