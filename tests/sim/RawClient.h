#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace simtest {

// A bare TCP client, for what an HTTP client library would not send.
class RawClient {
public:
    // receiveBuffer above 0: the socket's receive buffer, fixed before it connects. from: the
    // loopback address it connects from (127.0.0.2 stands for another machine).
    explicit RawClient(int port, int receiveBuffer = 0, const char* from = nullptr) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0)
            ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (from) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        }
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { ::close(m_fd); }
    bool connected() const { return m_connected; }

    // Sends what it can; false once the server stopped taking bytes.
    bool send(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Everything the server sends until it closes or goes quiet for timeoutMs.
    std::string receive(int timeoutMs = 3000) {
        std::string out;
        char buffer[4096];
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                break;
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                m_reset = n < 0 && errno == ECONNRESET;
                break;
            }
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
    // Whether the last receive() ended in a reset rather than the end of the stream.
    bool wasReset() const { return m_reset; }

    // Whether something arrives within timeoutMs; nothing of it is read.
    bool readable(int timeoutMs) {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) > 0;
    }

    // Whether the server closes the connection within timeoutMs; what it sends meanwhile is
    // skipped.
    bool closed(int timeoutMs = 1000) {
        char buffer[4096];
        for (;;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0)
                return false;
            if (::recv(m_fd, buffer, sizeof buffer, 0) <= 0)
                return true;
        }
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_reset = false;
};

} // namespace simtest
