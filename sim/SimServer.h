#pragma once

#include "sim/Faults.h"
#include "sim/HttpServer.h"
#include "sim/ServiceRouter.h"
#include "sim/SimWorld.h"

#include <condition_variable>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

// The HTTP face of the simulator: the service under kServiceBase, the text-message gateway
// (SmsGateway.h), the faults (Faults.h) and the admin endpoints, which answer only to loopback
// peers:
//
//   GET    /sim/admin/state             clock, accounts and every vehicle with its report
//   GET    /sim/admin/messages          received text messages, waiting replies, SMS reports
//   POST   /sim/admin/advance           {"seconds": 3600}: moves simulated time forward
//   POST   /sim/admin/reset             back to the data at start; faults cleared
//   GET    /sim/admin/faults            the faults in force
//   POST   /sim/admin/faults            adds a fault (Faults::fromJson)
//   DELETE /sim/admin/faults            clears every fault
//   POST   /sim/admin/vehicles/<autoID> {"online": false, "connectType": "3", "soc": 12.5,
//                                        "plugged": true}: changes a vehicle
//   GET    /sim/admin/connection        {"tcpNoDelay": true}: the options of this very connection
//
// Requests are handled on the event loop of http::Server (HttpServer.h), which also holds the
// limits on heads, bodies and clients; sockets have TCP_NODELAY set. A request body is at most
// kMaxBodyBytes, but a new fault's (which may carry an answer's body) is at most
// Limits::maxBody; a body that nests JSON deeper than kMaxJsonDepth is refused with 400 before
// anything reads it. The request log is written in batches by a thread of its own, at least every
// second, and whole once stop() has returned (stop() waits for the log's sink). Lines that find
// the log's backlog full are dropped, and their count is logged once the backlog is written.
class SimServer {
public:
    static constexpr std::size_t kMaxBodyBytes = 64 * 1024;
    static constexpr std::size_t kLogBacklogBytes = 4 << 20;

    struct Options {
        std::string host = "127.0.0.1";
        int port = 5006; // 0: any free port
        bool quiet = false;
        std::ostream* log = nullptr; // standard error when nothing
        std::size_t logBacklogBytes = kLogBacklogBytes;
        http::Limits limits;
    };

    SimServer(SimWorld& world, Faults& faults, Options options);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // Binds the listening socket; the port, or -1 (see error()).
    int bind();
    int port() const { return m_port; }
    // Its HTTP server, to read its load (connections, body bytes held).
    const http::Server& httpServer() const { return *m_server; }
    const std::string& error() const { return m_error; }
    // Serves until stop(); bind() first.
    void listen();
    // Serves on a thread of its own (in-process tests); bind() first.
    void start();
    void stop();

    // Whether a numeric address is a loopback one (127.0.0.0/8, ::1, IPv4-mapped 127/8).
    static bool isLoopback(const std::string& address);
    // Whether every address that host resolves to is a loopback one; error says why not.
    static bool resolvesToLoopbackOnly(const std::string& host, std::string& error);

private:
    void handle(const http::Request& req, http::Response& res);
    // What a request gets past the faults.
    void route(const http::Request& req, http::Response& res);
    void serve(const http::Request& req, http::Response& res);
    void sms(const http::Request& req, http::Response& res);
    bool playFault(const http::Request& req, http::Response& res);
    void admin(const http::Request& req, http::Response& res, const std::string& what);
    void logRequest(const http::Request& req, const http::Response& res);
    void writeLog();
    void flushLog();

    SimWorld& m_world;
    Faults& m_faults;
    ServiceRouter m_router;
    Options m_options;
    std::unique_ptr<http::Server> m_server;
    std::thread m_thread;
    std::mutex m_logMutex;
    std::condition_variable m_logWake;
    std::string m_logBuffer;
    std::size_t m_logDropped = 0; // lines that found the backlog full, not logged yet
    std::string m_logLine;
    bool m_logStop = false;
    std::thread m_logThread;
    std::mutex m_logWriteMutex;
    std::string m_logBatch; // being written; then, emptied, it takes the next lines

    int m_port = -1;
    std::string m_error;
};

} // namespace sim
