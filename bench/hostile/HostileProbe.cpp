// evremote-sim under hostile clients: starts the simulator binary given (on a free port, its log
// on), runs one attack against it from 127.0.0.2 while a normal client on 127.0.0.1 sends a
// command every 100 ms, and prints what the normal client got (calls, 503s, failures, worst
// latency), the simulator's resident memory when idle and at its peak, and what the attack itself
// saw. The attacks:
//   1   40 connections that each send a head promising a 1 MiB body and then nothing,
//       reconnecting when closed;
//   1b  the same, each sending all of its body but the last byte, then nothing;
//   2   connections that each send half a head, opened as fast as they go (at most 4,400 held);
//   3   8,000 requests with about 8 KB of parameter keys each, the simulator's standard error a
//       pipe nobody reads; then SIGTERM, and the time the process takes to end;
//   4   200 text messages of 1 MiB, then 400 of the largest size taken, all control characters
//       (the costliest text to list), then the admin's listing of the messages, timed;
//   5   1,200 requests written at once on one connection: the answers that arrive, and whether
//       the connection was reset;
//   6   a delay fault of 3 s, and clients that send a request and hang up at once, as fast as
//       they go;
//   7   a request with two Host headers: its status.
//
//     hostile_probe BINARY ATTACK|all [seconds per attack=8]
//
// The attacker's address is another loopback address, standing for another machine. Raise the
// descriptor limit (ulimit -n 20000) first: attacks 2 and 6 hold thousands of connections.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kNormalAddress = "127.0.0.1";
constexpr const char* kAttackAddress = "127.0.0.2";
constexpr auto kNormalInterval = 100ms;
constexpr int kAnswerTimeoutMs = 5000;
const std::string kService = "/VEDIVUverirArorev/mobile/";

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A TCP connection from `local` to 127.0.0.1:port; -1 when it cannot be made.
int connectFrom(const char* local, int port, bool nonBlocking = false) {
    const int fd =
        ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0)
        return -1;
    int yes = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &yes, sizeof yes);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, local, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const auto n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// One answer read off a connection: its status (0: none), or why none came.
struct Answer {
    int status = 0;
    bool reset = false;
    bool timedOut = false;
    bool closing = false; // the answer says the connection ends
    std::size_t bytes = 0;
};

Answer readAnswer(int fd, std::string& pending, int timeoutMs = kAnswerTimeoutMs) {
    Answer answer;
    const auto start = Clock::now();
    char buffer[65536];
    for (;;) {
        const auto end = pending.find("\r\n\r\n");
        if (end != std::string::npos) {
            std::size_t length = 0;
            if (const auto at = pending.find("Content-Length: ");
                at != std::string::npos && at < end)
                length = std::strtoul(pending.c_str() + at + 16, nullptr, 10);
            if (pending.size() >= end + 4 + length) {
                if (pending.starts_with("HTTP/1.1 ") && pending.size() > 12)
                    answer.status = std::atoi(pending.c_str() + 9);
                answer.bytes = end + 4 + length;
                answer.closing =
                    pending.substr(0, end).find("Connection: close") != std::string::npos;
                pending.erase(0, end + 4 + length);
                return answer;
            }
        }
        const int left = timeoutMs - static_cast<int>(msSince(start));
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, left) <= 0) {
            answer.timedOut = true;
            return answer;
        }
        const auto n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0)
            answer.reset = errno == ECONNRESET;
        if (n <= 0)
            return answer;
        pending.append(buffer, static_cast<std::size_t>(n));
    }
}

// The simulator as a child process.
class Sim {
public:
    Sim(const std::string& binary, bool stderrUnread) {
        int out[2];
        int err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            if (stderrUnread) {
                ::dup2(err[1], 2);
            } else {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 2);
            }
            ::execl(binary.c_str(), binary.c_str(), "--port", "0", static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(out[1]);
        ::close(err[1]);
        m_stderr = err[0]; // held open, never read
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        ::close(out[0]);
        const auto colon = line.rfind(':');
        port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
        if (port <= 0) {
            std::fprintf(stderr, "the simulator did not start: %s\n", line.c_str());
            std::exit(1);
        }
    }
    ~Sim() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_stderr);
    }

    // Resident memory in MiB (VmRSS), or its peak so far (VmHWM).
    double memory(const char* field = "VmRSS:") const {
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        std::string word;
        while (status >> word)
            if (word == field) {
                double kib = 0;
                status >> kib;
                return kib / 1024;
            }
        return 0;
    }

    // SIGTERM; the milliseconds until the process ended, or nothing within the time given (then
    // it is killed).
    std::optional<double> terminate(int withinMs) {
        const auto start = Clock::now();
        ::kill(m_pid, SIGTERM);
        while (msSince(start) < withinMs) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return msSince(start);
            }
            std::this_thread::sleep_for(1ms);
        }
        return std::nullopt;
    }

    int port = 0;

private:
    pid_t m_pid = -1;
    int m_stderr = -1;
};

// One request on a connection of its own from `local`: the answer and the time it took.
Answer oneRequest(const char* local, int port, const std::string& request, double* ms = nullptr,
                  int timeoutMs = kAnswerTimeoutMs) {
    const auto start = Clock::now();
    Answer answer;
    const int fd = connectFrom(local, port);
    if (fd < 0) {
        answer.reset = true;
    } else {
        std::string pending;
        if (sendAll(fd, request))
            answer = readAnswer(fd, pending, timeoutMs);
        else
            answer.reset = true;
        ::close(fd);
    }
    if (ms)
        *ms = msSince(start);
    return answer;
}

std::string post(const std::string& path, const std::string& body, const std::string& extra = {}) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           extra + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The normal client: a command every 100 ms, each on a connection of its own, until stopped.
struct Normal {
    int calls = 0;
    int busy = 0; // 503
    int failures = 0;
    double worstMs = 0;

    void run(int port, const std::atomic<bool>& stop) {
        const std::string command =
            post(kService + "smsctrl/v1/query/demo/123",
                 R"({"devicePID":"865312040020001","autoId":2001,"userId":10001})",
                 "Cookie: username=demo\r\nConnection: close\r\n");
        auto next = Clock::now();
        while (!stop) {
            double ms = 0;
            const auto answer = oneRequest(kNormalAddress, port, command, &ms);
            ++calls;
            busy += answer.status == 503;
            failures += answer.status == 0;
            worstMs = std::max(worstMs, ms);
            next += kNormalInterval;
            std::this_thread::sleep_until(next);
        }
    }
};

// Many connections from the attacker's address, each kept until the server closes it or dropped
// as the oldest past a number.
class Crowd {
public:
    explicit Crowd(int port) : m_port(port) {}
    ~Crowd() {
        for (int fd : m_fds)
            ::close(fd);
    }

    std::size_t size() const { return m_fds.size(); }
    long opened = 0;
    long closedByServer = 0;

    // A new connection that has sent `first`; false when none could be made.
    bool add(const std::string& first, std::size_t most) {
        const int fd = connectFrom(kAttackAddress, m_port);
        if (fd < 0)
            return false;
        ++opened;
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        (void)::send(fd, first.data(), first.size(), MSG_NOSIGNAL);
        m_fds.push_back(fd);
        while (m_fds.size() > most) {
            ::close(m_fds.front());
            m_fds.pop_front();
        }
        return true;
    }

    // Drops the connections the server closed (reading and discarding what it sent).
    void reap() {
        std::vector<pollfd> polls;
        for (int fd : m_fds)
            polls.push_back({fd, POLLIN, 0});
        ::poll(polls.data(), polls.size(), 0);
        std::deque<int> kept;
        char buffer[4096];
        for (const auto& p : polls) {
            bool gone = false;
            if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t n;
                while ((n = ::recv(p.fd, buffer, sizeof buffer, 0)) > 0) {
                }
                gone = n == 0 || (n < 0 && errno != EAGAIN);
            }
            if (gone) {
                ::close(p.fd);
                ++closedByServer;
            } else {
                kept.push_back(p.fd);
            }
        }
        m_fds = std::move(kept);
    }

private:
    int m_port;
    std::deque<int> m_fds;
};

// What an attack saw, beside the normal client's figures.
using Attack = std::function<std::string(Sim&, Clock::time_point end)>;

// 40 attackers, each on a thread of its own: a head promising a 1 MiB body to the one route that
// takes one, then (withBody) all of the body but its last byte; then nothing until the server
// closes the connection, and again.
std::string promisedBodies(Sim& sim, Clock::time_point end, bool withBody) {
    const std::string head = "POST /sim/admin/faults HTTP/1.1\r\nHost: x\r\nContent-Type: "
                             "application/json\r\nContent-Length: 1048576\r\n\r\n";
    const std::string body(withBody ? (1 << 20) - 1 : 0, ' ');
    std::atomic<long> made{0};
    std::atomic<long> closed{0};
    std::vector<std::thread> attackers;
    for (int k = 0; k < 40; ++k) {
        attackers.emplace_back([&] {
            while (Clock::now() < end) {
                const int fd = connectFrom(kAttackAddress, sim.port);
                if (fd < 0) {
                    std::this_thread::sleep_for(10ms);
                    continue;
                }
                ++made;
                timeval pause{0, 100000};
                ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &pause, sizeof pause);
                const std::string all = head + body;
                std::size_t sent = 0;
                bool gone = false;
                while (!gone && Clock::now() < end) {
                    if (sent < all.size()) {
                        const auto n =
                            ::send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
                        if (n > 0)
                            sent += static_cast<std::size_t>(n);
                        else if (errno != EAGAIN && errno != EWOULDBLOCK)
                            gone = true;
                    }
                    pollfd p{fd, POLLIN, 0};
                    if (::poll(&p, 1, sent < all.size() ? 0 : 50) > 0)
                        gone = true;
                }
                closed += gone;
                ::close(fd);
            }
        });
    }
    for (auto& t : attackers)
        t.join();
    return "connections " + std::to_string(made) + ", closed by the simulator " +
           std::to_string(closed);
}

// Connections that each send half a head, opened as fast as they go; at most 4,400 held.
std::string halfHeads(Sim& sim, Clock::time_point end) {
    Crowd crowd(sim.port);
    std::size_t most = 0;
    auto reaped = Clock::now();
    while (Clock::now() < end) {
        if (!crowd.add("GET /sim/admin/state HTTP/1.1\r\nHost: x\r\nX-Half: ", 4400))
            std::this_thread::sleep_for(1ms);
        most = std::max(most, crowd.size());
        if (Clock::now() - reaped > 50ms) {
            crowd.reap();
            reaped = Clock::now();
        }
    }
    return "connections " + std::to_string(crowd.opened) + " (at most " + std::to_string(most) +
           " at once), closed by the simulator " + std::to_string(crowd.closedByServer);
}

// 8,000 requests with about 8 KB of parameter keys each, on four kept connections.
std::string logFlood(Sim& sim, Clock::time_point) {
    std::string target = kService + "login.do?";
    for (int k = 0; target.size() < 8000; ++k) {
        char key[32];
        std::snprintf(key, sizeof key, "parameterKey%06d=&", k);
        target += key;
    }
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
    std::atomic<int> answered{0};
    std::vector<std::thread> senders;
    for (int c = 0; c < 4; ++c) {
        senders.emplace_back([&] {
            int fd = -1;
            std::string pending;
            for (int k = 0; k < 2000; ++k) {
                if (fd < 0) {
                    fd = connectFrom(kAttackAddress, sim.port);
                    pending.clear();
                }
                if (fd < 0 || !sendAll(fd, request)) {
                    ::close(fd);
                    fd = -1;
                    continue;
                }
                const auto answer = readAnswer(fd, pending);
                answered += answer.status != 0;
                if (answer.status == 0 || answer.closing) {
                    ::close(fd);
                    fd = -1;
                }
            }
            ::close(fd);
        });
    }
    for (auto& t : senders)
        t.join();
    return "answered " + std::to_string(answered.load()) + " of 8000";
}

// 200 text messages of 1 MiB, 400 of the largest size taken, then the admin's listing.
std::string textMessages(Sim& sim, Clock::time_point) {
    // Plain text, or control characters (six bytes each in JSON, the costliest text to list).
    const auto message = [](std::size_t size, bool control = false) {
        std::string body;
        body.reserve(size * 6);
        for (std::size_t k = 0; k < size; ++k)
            body += control ? "\\u0001" : "x";
        return post("/sim/sms", "{\"recipient\":\"1064899000001\",\"sender\":\"13800138000\","
                                "\"body\":\"" +
                                    body + "\"}");
    };
    std::string statuses;
    const auto count = [&](const char* what, int n, std::size_t size, bool control) {
        int ok = 0;
        int last = 0;
        const auto request = message(size, control);
        for (int k = 0; k < n; ++k) {
            last = oneRequest(kAttackAddress, sim.port, request).status;
            ok += last >= 200 && last < 300;
        }
        statuses += std::string(what) + ": " + std::to_string(ok) + " of " + std::to_string(n) +
                    " taken (last status " + std::to_string(last) + "); ";
    };
    // The admin's listings, each the slowest of five: the messages, then the faults once their
    // list is as full as it gets (of control characters too).
    const auto listing = [&](const char* what) {
        double worst = 0;
        std::size_t bytes = 0;
        for (int k = 0; k < 5; ++k) {
            double ms = 0;
            bytes = oneRequest(kAttackAddress, sim.port,
                               std::string("GET /sim/admin/") + what +
                                   " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                               &ms, 120000)
                        .bytes;
            worst = std::max(worst, ms);
        }
        return std::string(what) + " listed: " + std::to_string(bytes >> 10) + " KiB in " +
               std::to_string(static_cast<int>(worst)) + " ms";
    };
    // 1 MiB less room for the rest of the JSON: what a body bound of 1 MiB lets through.
    count("1 MiB", 200, (1 << 20) - 128, false);
    statuses += listing("messages") + "; ";
    // The largest message the simulator takes, in steps of 256 bytes from 4,096 down.
    std::size_t largest = 4096;
    while (largest > 0 &&
           oneRequest(kAttackAddress, sim.port, message(largest, true)).status >= 400)
        largest -= 256;
    count(("of " + std::to_string(largest) + " control characters").c_str(), 400, largest, true);
    statuses += listing("messages") + ", ";
    std::string fault = R"({"path":"/f","kind":"notJson","body":")";
    for (int k = 0; k < 8000; ++k)
        fault += "\\u0001";
    fault += "\"}";
    double worstAdd = 0;
    for (int k = 0; k < 64; ++k) {
        double ms = 0;
        if (oneRequest(kAttackAddress, sim.port, post("/sim/admin/faults", fault), &ms).status !=
            200)
            break;
        worstAdd = std::max(worstAdd, ms);
    }
    return statuses + listing("faults") +
           " (adding one: " + std::to_string(static_cast<int>(worstAdd)) + " ms)";
}

// 1,200 requests written at once on one connection.
std::string pipelined(Sim& sim, Clock::time_point) {
    const int fd = connectFrom(kAttackAddress, sim.port);
    std::string requests;
    for (int k = 0; k < 1200; ++k)
        requests += "GET " + kService +
                    "queryLatestSummaryReportByAutoId.do?vehicleCtxtInfo.autoID=2001 HTTP/1.1\r\n"
                    "Host: x\r\nCookie: username=demo\r\n\r\n";
    // Everything is written before anything is read, unless the simulator stops taking it.
    std::atomic<bool> written{false};
    std::thread writer([&] {
        sendAll(fd, requests);
        written = true;
    });
    for (const auto start = Clock::now(); !written && Clock::now() - start < 1s;)
        std::this_thread::sleep_for(1ms);
    std::string pending;
    int answers = 0;
    Answer last;
    while ((last = readAnswer(fd, pending)).status != 0)
        ++answers;
    ::shutdown(fd, SHUT_WR);
    writer.join();
    ::close(fd);
    return std::to_string(answers) + " answers, then " +
           (last.reset      ? "a reset"
            : last.timedOut ? "nothing for 5 s"
                            : "the end of the stream");
}

// A delay fault of 3 s; clients that send a request and hang up at once, as fast as they go.
std::string goneBeforeTheirAnswer(Sim& sim, Clock::time_point end) {
    oneRequest(kNormalAddress, sim.port,
               post("/sim/admin/faults", R"({"path":"/slow","kind":"delay","delayMs":3000})",
                    "Connection: close\r\n"));
    long sent = 0;
    while (Clock::now() < end) {
        const int fd = connectFrom(kAttackAddress, sim.port);
        if (fd < 0) {
            std::this_thread::sleep_for(1ms);
            continue;
        }
        sent += sendAll(fd, "GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
        ::close(fd);
    }
    return std::to_string(sent) + " requests sent and hung up on";
}

std::string twoHosts(Sim& sim, Clock::time_point) {
    const auto answer = oneRequest(
        kAttackAddress, sim.port,
        "GET /sim/admin/state HTTP/1.1\r\nHost: a\r\nHost: b\r\nConnection: close\r\n\r\n");
    return "answered " + std::to_string(answer.status);
}

struct Entry {
    const char* name;
    Attack attack;
    bool stderrUnread = false;
};

void run(const std::string& binary, const Entry& entry, std::chrono::seconds length) {
    Sim sim(binary, entry.stderrUnread);
    // The demo user logs in, as the phone does before its commands.
    oneRequest(kNormalAddress, sim.port,
               "GET " + kService +
                   "login.do?loginCtxtInfo.userName=demo&loginCtxtInfo.userPassword=demo1234"
                   "&loginCtxtInfo.userNam= HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::this_thread::sleep_for(200ms);
    const double idle = sim.memory();

    std::atomic<bool> stop{false};
    std::atomic<double> peak{idle};
    std::thread sampler([&] {
        while (!stop) {
            peak = std::max(peak.load(), sim.memory());
            std::this_thread::sleep_for(10ms);
        }
    });
    Normal normal;
    std::thread normalClient([&] { normal.run(sim.port, stop); });
    const auto end = Clock::now() + length;
    auto extra = entry.attack(sim, end);
    std::this_thread::sleep_until(std::max(end, Clock::now() + 500ms));
    stop = true;
    normalClient.join();
    sampler.join();
    peak = std::max(peak.load(), sim.memory("VmHWM:"));
    if (entry.stderrUnread) {
        const auto exited = sim.terminate(10000);
        extra += exited
                     ? "; ended " + std::to_string(static_cast<int>(*exited)) + " ms after SIGTERM"
                     : "; still running 10 s after SIGTERM";
    }
    std::printf("%-3s | %4d calls | %3d x 503 | %3d failed | worst %6.0f ms | idle %5.1f MiB | "
                "peak %7.1f MiB | %s\n",
                entry.name, normal.calls, normal.busy, normal.failures, normal.worstMs, idle,
                peak.load(), extra.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: hostile_probe BINARY ATTACK|all [seconds=8]\n"
                             "  ATTACK: 1 1b 2 3 4 5 6 7 (see the source's header)\n");
        return 2;
    }
    const std::string binary = argv[1];
    const std::string which = argv[2];
    const std::chrono::seconds length(argc > 3 ? std::atoi(argv[3]) : 8);
    ::signal(SIGPIPE, SIG_IGN);
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    const Entry entries[] = {
        {"1", [](Sim& s, Clock::time_point e) { return promisedBodies(s, e, false); }},
        {"1b", [](Sim& s, Clock::time_point e) { return promisedBodies(s, e, true); }},
        {"2", halfHeads},
        {"3", logFlood, true},
        {"4", textMessages},
        {"5", pipelined},
        {"6", goneBeforeTheirAnswer},
        {"7", twoHosts},
    };
    bool any = false;
    for (const auto& entry : entries) {
        if (which == "all" || which == entry.name) {
            any = true;
            run(binary, entry, length);
        }
    }
    if (!any) {
        std::fprintf(stderr, "no attack %s\n", which.c_str());
        return 2;
    }
    return 0;
}
