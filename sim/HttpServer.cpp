#include "sim/HttpServer.h"

#include "sim/SmsCodec.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

namespace sim::http {

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Waits until fd can be read (or written); false on a timeout or an error.
bool waitFor(int fd, short events, int timeoutSeconds) {
    pollfd p{fd, events, 0};
    int ready = 0;
    do {
        ready = ::poll(&p, 1, timeoutSeconds * 1000);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (p.revents & (events | POLLHUP | POLLERR));
}

// Reads what is there into buffer; false when the peer closed, failed or said nothing in time.
bool readSome(int fd, std::string& buffer, int timeoutSeconds) {
    if (!waitFor(fd, POLLIN, timeoutSeconds))
        return false;
    char chunk[8192];
    ssize_t n = 0;
    do {
        n = ::recv(fd, chunk, sizeof chunk, 0);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

bool writeAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        if (!waitFor(fd, POLLOUT, Server::kReadTimeoutSeconds))
            return false;
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

std::string jsonError(const std::string& message) {
    std::string escaped;
    for (const char c : message) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return "{\"error\":\"" + escaped + "\"}";
}

void refuse(Response& res, int status, const std::string& message) {
    res.status = status;
    res.contentType = "application/json;charset=UTF-8";
    res.body = jsonError(message);
}

// What reading one request gave.
enum class Read { Complete, Closed, Refused };

} // namespace

std::string percentDecoded(const std::string& text, Plus plus) {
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

std::string Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name))
            return value;
    return {};
}

bool Request::hasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return equalsIgnoringCase(h.first, name); });
}

void Response::setHeader(const std::string& name, const std::string& value) {
    for (auto& [key, existing] : headers) {
        if (equalsIgnoringCase(key, name)) {
            existing = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

std::string Response::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name))
            return value;
    return {};
}

bool Response::hasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return equalsIgnoringCase(h.first, name); });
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

std::optional<std::size_t> parseHead(const std::string& head, std::size_t maxBody, Request& req,
                                     Response& res, bool& keepAlive) {
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    const auto lastSpace = requestLine.rfind(' ');
    if (firstSpace == std::string::npos || firstSpace == 0 || lastSpace == firstSpace) {
        refuse(res, 400, "malformed request line");
        return std::nullopt;
    }
    req.method = requestLine.substr(0, firstSpace);
    req.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string version = requestLine.substr(lastSpace + 1);
    if (!version.starts_with("HTTP/1.") || req.target.empty() || req.target[0] != '/') {
        refuse(res, 400, "malformed request line");
        return std::nullopt;
    }
    req.path = percentDecoded(req.target.substr(0, req.target.find('?')), Plus::Kept);
    keepAlive = version != "HTTP/1.0";

    std::size_t lines = 0;
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd - start);
        if (++lines > Server::kMaxHeaderLines) {
            refuse(res, 431, "more than 100 header lines");
            return std::nullopt;
        }
        const auto colon = line.find(':');
        if (colon == 0 || colon == std::string::npos || line[0] == ' ' || line[0] == '\t') {
            refuse(res, 400, "malformed header line");
            return std::nullopt;
        }
        req.headers.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
    }
    const std::string connection = req.header("Connection");
    if (equalsIgnoringCase(connection, "close"))
        keepAlive = false;
    else if (equalsIgnoringCase(connection, "keep-alive"))
        keepAlive = true;

    // The body: a known, bounded length, refused before any of it is read.
    if (req.hasHeader("Transfer-Encoding")) {
        refuse(res, 413, "a request body needs a Content-Length (no chunked bodies)");
        return std::nullopt;
    }
    const std::string encoding = req.header("Content-Encoding");
    if (!encoding.empty() && !equalsIgnoringCase(encoding, "identity")) {
        refuse(res, 413, "compressed request bodies are not taken");
        return std::nullopt;
    }
    std::size_t length = 0;
    if (req.hasHeader("Content-Length")) {
        const std::string text = req.header("Content-Length");
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (text.empty() || ec == std::errc::result_out_of_range) {
            refuse(res, 413, "the request body exceeds " + std::to_string(maxBody) + " bytes");
            return std::nullopt;
        }
        if (ec != std::errc() || ptr != text.data() + text.size()) {
            refuse(res, 400, "malformed Content-Length");
            return std::nullopt;
        }
    }
    if (length > maxBody) {
        refuse(res, 413, "the request body exceeds " + std::to_string(maxBody) + " bytes");
        return std::nullopt;
    }
    return length;
}

Server::Server(Handler handler, Logger logger, std::size_t maxBody)
    : m_handler(std::move(handler)), m_logger(std::move(logger)), m_maxBody(maxBody) {}

Server::~Server() {
    stop();
    for (int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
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
    if (::pipe2(m_wake, O_CLOEXEC) != 0) {
        ::close(fd);
        error = "cannot make the wake pipe";
        return -1;
    }
    m_listener = fd;
    return boundPort;
}

void Server::listen() {
    if (m_listener < 0)
        return;
    m_running = true;
    while (!m_stopping) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents || m_stopping)
            break;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd =
            ::accept4(m_listener, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        char text[INET6_ADDRSTRLEN] = {};
        int remotePort = 0;
        if (peer.ss_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
            ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
            remotePort = ntohs(in6->sin6_port);
        } else {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
            ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            remotePort = ntohs(in->sin_port);
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_connections.size() >= kMaxConnections) {
                writeAll(fd, "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n"
                             "Connection: close\r\n\r\n");
                ::close(fd);
                continue;
            }
            m_connections.insert(fd);
        }
        std::thread(&Server::serveConnection, this, fd, std::string(text), remotePort).detach();
    }
    m_running = false;
}

void Server::stop() {
    if (m_stopping.exchange(true))
        return;
    if (m_wake[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(m_wake[1], &byte, 1);
    }
    std::unique_lock lock(m_mutex);
    m_stopped.notify_all();
    for (int fd : m_connections)
        ::shutdown(fd, SHUT_RDWR);
    m_idle.wait(lock, [this] { return m_connections.empty(); });
}

bool Server::pause(std::chrono::milliseconds time) {
    std::unique_lock lock(m_mutex);
    return !m_stopped.wait_for(lock, time, [this] { return m_stopping.load(); });
}

bool Server::send(int fd, const std::string& data, int trickleMs) {
    if (trickleMs <= 0)
        return writeAll(fd, data);
    for (std::size_t at = 0; at < data.size(); at += Response::kTricklePieceBytes) {
        if (at > 0 && !pause(std::chrono::milliseconds(trickleMs)))
            return false;
        if (!writeAll(fd, data.substr(at, Response::kTricklePieceBytes)))
            return false;
    }
    return true;
}

void Server::serveConnection(int fd, std::string remoteAddress, int remotePort) {
    std::string pending; // bytes read past the end of the previous request
    for (int served = 0; served < kMaxRequestsPerConnection && !m_stopping; ++served) {
        Request req;
        req.remoteAddress = remoteAddress;
        req.remotePort = remotePort;
        req.socket = fd;
        Response res;
        bool keepAlive = true;

        const auto readRequest = [&]() -> Read {
            // The head: an idle connection may wait for its next request, a started one must
            // keep coming.
            std::size_t end = std::string::npos;
            while ((end = pending.find("\r\n\r\n")) == std::string::npos) {
                if (pending.size() > kMaxHeadBytes) {
                    refuse(res, 431, "the request line and headers exceed 16 KiB");
                    return Read::Refused;
                }
                const int timeout =
                    pending.empty() ? kKeepAliveTimeoutSeconds : kReadTimeoutSeconds;
                if (!readSome(fd, pending, timeout))
                    return Read::Closed;
            }
            if (end > kMaxHeadBytes) {
                refuse(res, 431, "the request line and headers exceed 16 KiB");
                return Read::Refused;
            }
            const std::string head = pending.substr(0, end);
            pending.erase(0, end + 4);
            const auto length = parseHead(head, m_maxBody, req, res, keepAlive);
            if (!length)
                return Read::Refused;
            if (*length > pending.size() &&
                equalsIgnoringCase(req.header("Expect"), "100-continue") &&
                !writeAll(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
                return Read::Closed;
            while (pending.size() < *length)
                if (!readSome(fd, pending, kReadTimeoutSeconds))
                    return Read::Closed;
            req.body = pending.substr(0, *length);
            pending.erase(0, *length);
            return Read::Complete;
        };

        const Read read = readRequest();
        if (read == Read::Closed)
            break;
        if (read == Read::Refused) {
            keepAlive = false; // what follows on the connection cannot be trusted
        } else {
            try {
                m_handler(req, res);
            } catch (...) {
                res = Response{};
                refuse(res, 500, "internal error");
            }
        }
        if (m_logger)
            m_logger(req, res);
        if (res.drop)
            break;

        std::string out =
            "HTTP/1.1 " + std::to_string(res.status) + " " + reasonPhrase(res.status) + "\r\n";
        if (!res.body.empty() || !res.contentType.empty())
            out += "Content-Type: " + res.contentType + "\r\n";
        out += "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
        for (const auto& [name, value] : res.headers)
            out += name + ": " + value + "\r\n";
        out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
        out += "\r\n";
        if (req.method != "HEAD")
            out += res.body;
        if (!send(fd, out, res.trickleMs) || !keepAlive)
            break;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    std::lock_guard lock(m_mutex);
    m_connections.erase(fd);
    if (m_connections.empty())
        m_idle.notify_all();
}

} // namespace sim::http
