// The simulator's HTTP server on any bytes a client may send: every request it hands over names
// a method, a path and a body within the limits, and every answer it writes is a well-formed
// status line with one of the statuses it may give (100 Continue, the handler's 200 or a refusal).

#include "fuzz/FuzzCheck.h"

#include "sim/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

struct Served {
    Served()
        : server(
              [](const sim::http::Request& req, sim::http::Response& res) {
                  FUZZ_CHECK(!req.method.empty());
                  FUZZ_CHECK(req.path.starts_with("/"));
                  FUZZ_CHECK(req.body.size() <= limits().maxBody);
                  std::size_t fields = 0;
                  for (const auto& field : req.headers) {
                      (void)field;
                      ++fields;
                  }
                  FUZZ_CHECK(fields <= sim::http::Server::kMaxHeaderLines);
                  res.body = "{}";
              },
              nullptr, limits()) {
        std::string error;
        port = server.bind("127.0.0.1", 0, error);
        if (port <= 0) {
            std::fprintf(stderr, "cannot bind: %s\n", error.c_str());
            std::abort();
        }
        thread = std::thread([this] { server.listen(); });
        while (!server.isRunning())
            std::this_thread::yield();
    }

    static sim::http::Limits limits() {
        sim::http::Limits l;
        l.requestTimeout = std::chrono::milliseconds(2000);
        return l;
    }

    sim::http::Server server;
    int port = 0;
    std::thread thread;
};

bool allowed(int status) {
    return status == 100 || status == 200 || status == 400 || status == 413 || status == 431 ||
           status == 503;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Served* served = new Served; // lives as long as the process
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(served->port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    FUZZ_CHECK(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0);
    // What the server reads, and then the end of what the client sends.
    std::size_t sent = 0;
    while (sent < size) {
        const auto n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) // libFuzzer's timer signal
            continue;
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    std::string answer;
    char buffer[8192];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&p, 1, 5000);
        } while (ready < 0 && errno == EINTR); // libFuzzer's timer signal
        FUZZ_CHECK(ready > 0);                 // answered or closed, never held
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    for (auto at = answer.find("HTTP/1.1 "); at != std::string::npos;
         at = answer.find("\r\n\r\nHTTP/1.1 ", at)) {
        if (answer.compare(at, 4, "\r\n\r\n") == 0)
            at += 4;
        FUZZ_CHECK(answer.size() >= at + 12);
        FUZZ_CHECK(allowed(std::atoi(answer.substr(at + 9, 3).c_str())));
        at += 9;
    }
    FUZZ_CHECK(answer.empty() || answer.starts_with("HTTP/1.1 "));
    return 0;
}
