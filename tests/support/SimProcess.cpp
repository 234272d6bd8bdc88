/*
 * Starts a simulator program as a child process on a loopback port and talks HTTP to it. start()
 * forks and execs the binary with port 0, then reads the port the child prints on standard output.
 * The returned object owns the child; stop(), which the destructor also runs, ends it with SIGTERM
 * and, after a grace period, SIGKILL. request() sends one hand-written HTTP/1.1 request per
 * connection and parses the status and body; the admin calls are built on it.
 */
#include "tests/support/SimProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace testing_support {

namespace {

constexpr int kAnswerTimeoutMs = 10000;
// How long stop() waits after SIGTERM before SIGKILL, checked every kPollStepMs: that makes 200
// checks.
constexpr int kStopGraceMs = 2000;
constexpr int kPollStepMs = 10;

void setError(std::string* error, const std::string& text) {
    if (error)
        *error = text;
}

// Reads until "listening on HOST:PORT\n" has arrived; the port, or 0.
int readPort(int fd, int timeoutMs, std::string& seen) {
    // waited counts poll steps, not elapsed time: each step adds 100 ms, so a 10000 ms timeout
    // allows 100 polls, and time spent reading is not counted.
    for (int waited = 0; waited < timeoutMs;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, kPollStepMs * 10);
        waited += kPollStepMs * 10;
        if (ready < 0 && errno != EINTR)
            return 0;
        if (ready <= 0)
            continue;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return 0; // the process ended
        seen.append(buffer, static_cast<std::size_t>(n));
        const auto line = seen.find('\n');
        if (line == std::string::npos)
            continue;
        const auto colon = seen.rfind(':', line);
        if (seen.rfind("listening on ", 0) != 0 || colon == std::string::npos)
            return 0;
        return std::atoi(seen.substr(colon + 1, line - colon - 1).c_str());
    }
    return 0;
}

} // namespace

std::unique_ptr<SimProcess> SimProcess::start(const Options& options, std::string* error) {
    std::string binary = options.binary;
    if (binary.empty())
        if (const char* fromEnvironment = std::getenv("EVREMOTE_SIM_BINARY"))
            binary = fromEnvironment;
    if (binary.empty() || access(binary.c_str(), X_OK) != 0) {
        setError(error, "evremote-sim not found at \"" + binary + "\"");
        return nullptr;
    }

    // Port 0 lets the system choose a free port, which the child then reports; the caller's
    // arguments come after the fixed ones.
    std::vector<std::string> args{binary, "--host", "127.0.0.1", "--port", "0"};
    if (options.quiet)
        args.push_back("--quiet");
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    // argv points into args and is built before fork, so the child only has to pass it to exec.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // O_CLOEXEC keeps both pipe ends out of the exec'd program, except the copy dup2 puts on
    // standard output, since a duplicate does not inherit the flag.
    if (pipe2(out, O_CLOEXEC) != 0) {
        setError(error, "pipe failed");
        return nullptr;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        setError(error, "fork failed");
        return nullptr;
    }
    if (pid == 0) {
        // Only async-signal-safe calls until exec: the test process may have threads.
        prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlive a crashed test
        // If the parent died before prctl ran, no death signal would come, so the child exits
        // instead.
        if (getppid() != parent)
            _exit(127);
        dup2(out[1], STDOUT_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);

    // Made before the port is read, so a failed start still stops and reaps the child through the
    // destructor.
    std::unique_ptr<SimProcess> process(new SimProcess);
    process->m_pid = pid;
    std::string seen;
    process->m_port = readPort(out[0], options.startTimeoutMs, seen);
    close(out[0]); // nothing else comes on standard output
    if (process->m_port <= 0) {
        setError(error, "evremote-sim did not report its port; it printed: \"" + seen + "\"");
        return nullptr; // the destructor stops it
    }
    return process;
}

SimProcess::~SimProcess() {
    stop();
}

bool SimProcess::isRunning() {
    if (m_pid <= 0)
        return false;
    int status = 0;
    // Reaps the child once it has exited; m_pid becomes -1 so that stop() and later calls skip it.
    if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

void SimProcess::stop() {
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    for (int waited = 0; waited < kStopGraceMs; waited += kPollStepMs) {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return;
        }
        poll(nullptr, 0, kPollStepMs);
    }
    // The blocking waitpid after SIGKILL reaps the child, so no zombie remains.
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

std::string SimProcess::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::string SimProcess::serviceUrl() const {
    return baseUrl() + "/VEDIVUverirArorev/mobile/";
}

std::string SimProcess::smsGateway() const {
    return baseUrl() + "/sim/sms";
}

SimProcess::Answer SimProcess::request(const std::string& method, const std::string& path,
                                       const std::string& jsonBody,
                                       const std::string& cookie) const {
    Answer answer;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return answer;
    // Ten seconds for each send and each recv; a timeout ends the read loop with whatever has
    // arrived.
    timeval timeout{kAnswerTimeoutMs / 1000, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return answer;
    }
    std::ostringstream out;
    // Connection: close makes the server close after answering, which is how the read loop below
    // knows the answer is complete.
    out << method << ' ' << path << " HTTP/1.1\r\nHost: 127.0.0.1:" << m_port
        << "\r\nConnection: close\r\n";
    if (!cookie.empty())
        out << "Cookie: username=" << cookie << "\r\n";
    // GET and DELETE go out without a body or Content-Length; every other method sends jsonBody,
    // even an empty one, as JSON.
    if (method != "GET" && method != "DELETE")
        out << "Content-Type: application/json; charset=utf-8\r\nContent-Length: "
            << jsonBody.size() << "\r\n";
    out << "\r\n";
    if (method != "GET" && method != "DELETE")
        out << jsonBody;
    const auto text = out.str();
    for (std::size_t sent = 0; sent < text.size();) {
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            close(fd);
            return answer;
        }
        sent += static_cast<std::size_t>(n);
    }
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        received.append(buffer, static_cast<std::size_t>(n));
    close(fd);

    // "HTTP/1.1 200 OK\r\n...\r\n\r\nbody": the server sends a length, not chunks.
    const auto headerEnd = received.find("\r\n\r\n");
    if (received.rfind("HTTP/1.", 0) != 0 || headerEnd == std::string::npos)
        return answer;
    // The status starts nine characters in, after "HTTP/1.1 ": "HTTP/1.1 404 Not Found" gives 404.
    answer.status = std::atoi(received.c_str() + 9);
    answer.body = received.substr(headerEnd + 4);
    return answer;
}

SimProcess::Answer SimProcess::advance(double seconds) const {
    std::ostringstream body;
    body << R"({"seconds": )" << seconds << '}';
    return request("POST", "/sim/admin/advance", body.str());
}

SimProcess::Answer SimProcess::addFault(const std::string& faultJson) const {
    return request("POST", "/sim/admin/faults", faultJson);
}

SimProcess::Answer SimProcess::clearFaults() const {
    return request("DELETE", "/sim/admin/faults");
}

SimProcess::Answer SimProcess::reset() const {
    return request("POST", "/sim/admin/reset", "{}");
}

} // namespace testing_support
