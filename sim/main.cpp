// evremote-sim: the simulated telematics service that evremote runs and is tested against.
// Run with --help for the options.

#include "sim/Faults.h"
#include "sim/Fleet.h"
#include "sim/SimClock.h"
#include "sim/SimServer.h"
#include "sim/SimWorld.h"
#include "sim/SmsGateway.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#ifndef EVREMOTE_SIM_DEFAULT_DATA
// The demo data path used unless --data is given; a build can define the macro to point elsewhere.
#define EVREMOTE_SIM_DEFAULT_DATA "sim/data/demo.json"
#endif

namespace {

// SIGINT or SIGTERM ends the process within this time, even when the log's sink does not take
// what is left (standard error a pipe nobody reads).
constexpr auto kStopGrace = std::chrono::milliseconds(500);

// Builds the help text from the live default limits and size constants, so the numbers it prints
// follow the code. Whole mebibytes print as MiB and other sizes as kibibytes rounded down: 1048576
// gives "1 MiB" and 1536 gives "1 KiB". Times print as whole seconds, so 30500 ms shows as "30 s".
std::string usage() {
    const sim::http::Limits limits;
    const auto n = [](auto number) { return std::to_string(number); };
    const auto size = [](std::size_t bytes) {
        return bytes % (1 << 20) == 0 ? std::to_string(bytes >> 20) + " MiB"
                                      : std::to_string(bytes >> 10) + " KiB";
    };
    const auto seconds = [](std::chrono::milliseconds time) {
        return std::to_string(time.count() / 1000) + " s";
    };
    return R"(Usage: evremote-sim [options]

Serves the telematics service under http://HOST:PORT/VEDIVUverirArorev/mobile/, the text-message
gateway under /sim/sms and the admin endpoints under /sim/admin/ (loopback peers only).

  --host HOST           address to listen on (default 127.0.0.1)
  --port PORT           port to listen on (default 5006; 0 picks a free one)
  --allow-remote        allow a HOST beyond loopback (there is no authentication and the demo
                        password travels in the clear: only on a network you trust)
  --data FILE           demo data (default: the data file of the source tree)
  --speed FACTOR        simulated time runs FACTOR times as fast as real time (default 1)
  --fault PATH=KIND[:ARG]
                        play a fault for requests whose path begins with PATH (below the service
                        path unless PATH begins with "/"): status:CODE, notjson[:BODY],
                        delay:MILLISECONDS, drop, redirect[:LOCATION], trickle:MILLISECONDS
                        (the answer a few bytes at a time, pausing between them); may be
                        repeated
  --max-connections N   connections at once (default )" +
           n(limits.maxConnections) + R"()
  --max-connections-per-peer N
                        connections at once from one address (default )" +
           n(limits.maxConnectionsPerPeer) + R"()
  --quiet               do not log requests
  --print-demo-account  print the first account of the data and exit
  --help                this text

Prints "listening on HOST:PORT" on standard output once it accepts connections; logs one line per
request (method, path, parameter keys, status) on standard error, at most )" +
           size(sim::SimServer::kLogBacklogBytes) + R"( behind (lines past
that are dropped, and counted in the log). Stops on SIGINT or SIGTERM, within )" +
           n(kStopGrace.count()) + R"( ms even when
standard error is not being read.

Bounds on clients: a request head of )" +
           size(sim::http::Server::kMaxHeadBytes) + " and " +
           n(sim::http::Server::kMaxHeaderLines) + R"( header lines (431); a body of )" +
           size(sim::SimServer::kMaxBodyBytes) + R"(, a new
fault's )" +
           size(limits.maxBody) + R"( (413); )" + size(limits.maxBodyBytesHeld) +
           R"( of bodies held at once, past which the unfinished request that has
made the least progress is closed; a text message of )" +
           n(sim::kMaxSmsBodyBytes) + R"( bytes (413); )" + seconds(limits.requestTimeout) +
           R"( for a request to
arrive whole, for an idle connection and for each answer to be taken. Past the connection bounds
a newcomer closes the connection that gives up least (one lingering after its last answer, then
the one idle longest, then the slowest unfinished request), or gets 503 when every one is busy
with an answer.
)";
}

// The parsed command line; each default is the one the help text names.
struct Arguments {
    std::string host = "127.0.0.1";
    int port = 5006;
    bool allowRemote = false;
    std::string data = EVREMOTE_SIM_DEFAULT_DATA;
    double speed = 1;
    std::vector<sim::Fault> faults;
    bool quiet = false;
    bool printAccount = false;
    sim::http::Limits limits;
};

// Status 2 marks every refusal before serving (a bad option, unloadable data, a host beyond
// loopback, too many faults), apart from the status 1 that main returns when binding fails.
[[noreturn]] void fail(const std::string& message) {
    std::cerr << "evremote-sim: " << message << '\n';
    std::exit(2);
}

// Reads options left to right, and a repeated option overrides the earlier one, except --fault,
// whose values add up. The value lambda consumes the next argument by advancing i, so an option's
// value is never read as an option, and it fails when no argument is left.
Arguments parse(int argc, char** argv) {
    Arguments a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--host") {
            a.host = value();
        } else if (arg == "--port") {
            const auto text = value();
            char* end = nullptr;
            // The empty check is needed because strtol leaves end at the start of an empty text,
            // which already points at the terminator; "80x" fails on end and "70000" fails on the
            // range.
            const long port = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || port < 0 || port > 65535)
                fail("--port needs a number from 0 to 65535");
            a.port = static_cast<int>(port);
        } else if (arg == "--allow-remote") {
            a.allowRemote = true;
        } else if (arg == "--data") {
            a.data = value();
        } else if (arg == "--speed") {
            const auto text = value();
            char* end = nullptr;
            a.speed = std::strtod(text.c_str(), &end);
            // "!(speed > 0)" rejects zero, negatives and a NaN that strtod accepts, since every
            // comparison with NaN is false; the upper bound also turns away infinity.
            if (text.empty() || *end != '\0' || !(a.speed > 0) || a.speed > 1e6)
                fail("--speed needs a positive number");
        } else if (arg == "--fault") {
            std::string error;
            auto fault = sim::Fault{};
            // fromSpec gives no fault and fills error when the spec is malformed.
            if (auto parsed = sim::Faults::fromSpec(value(), error))
                fault = *parsed;
            else
                fail(error);
            a.faults.push_back(fault);
        } else if (arg == "--max-connections" || arg == "--max-connections-per-peer") {
            const auto text = value();
            char* end = nullptr;
            const long count = std::strtol(text.c_str(), &end, 10);
            // The conditional picks which of the two limits receives the number.
            if (text.empty() || *end != '\0' || count < 1 || count > 1000000)
                fail(arg + " needs a number from 1 to 1000000");
            (arg == "--max-connections" ? a.limits.maxConnections
                                        : a.limits.maxConnectionsPerPeer) =
                static_cast<std::size_t>(count);
        } else if (arg == "--quiet") {
            a.quiet = true;
        } else if (arg == "--print-demo-account") {
            a.printAccount = true;
        } else if (arg == "--help" || arg == "-h") {
            std::cout << usage();
            std::exit(0);
        } else {
            fail("unknown option " + arg + " (see --help)");
        }
    }
    return a;
}

} // namespace

// Order matters: loading the data and checking the host refuse before any socket opens, the signal
// mask is set before the server starts its threads, and "listening on" is printed only after bind
// and start succeed.
int main(int argc, char** argv) {
    const auto args = parse(argc, argv);

    const auto load = sim::loadFleet(args.data);
    if (!load.fleet)
        fail(load.error);

    // Prints the first account and exits without binding anything.
    if (args.printAccount) {
        if (load.fleet->accounts.empty())
            fail(args.data + " holds no account");
        const auto& account = load.fleet->accounts.front();
        std::cout << "user name:    " << account.userName << '\n'
                  << "password:     " << account.password << '\n'
                  << "phone number: " << account.phoneNumber << '\n';
        return 0;
    }

    std::string beyond;
    // A host that resolves beyond loopback is refused unless --allow-remote is given; beyond
    // receives the text quoted in the refusal.
    const bool loopbackOnly = sim::SimServer::resolvesToLoopbackOnly(args.host, beyond);
    if (!loopbackOnly && !args.allowRemote)
        fail("refusing to listen on " + args.host + " (" + beyond +
             "); add --allow-remote to do so on purpose");
    if (!loopbackOnly)
        std::cerr << "evremote-sim: listening beyond loopback: no authentication, and passwords "
                     "travel in the clear\n";

    // SIGINT and SIGTERM are taken by this thread alone (the server's threads inherit the mask).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocking must come before server.start(), because threads created later inherit the mask,
    // which leaves sigwait below as the only taker of either signal. With SIGPIPE ignored, writing
    // to a peer that has closed fails as an error instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // Simulated time starts at the wall clock's epoch seconds and advances speed times as fast as
    // the steady source.
    sim::SimClock clock(sim::SimClock::wallEpochSeconds(), args.speed,
                        sim::SimClock::steadySource());
    sim::SimWorld world(*load.fleet, clock);
    sim::Faults faults;
    // add refuses any fault past kMaxFaults, which ends the run with status 2.
    for (const auto& fault : args.faults)
        if (!faults.add(fault))
            fail("too many faults (at most " + std::to_string(sim::Faults::kMaxFaults) + ")");

    sim::SimServer::Options options;
    options.host = args.host;
    options.port = args.port;
    options.quiet = args.quiet;
    options.limits = args.limits;
    sim::SimServer server(world, faults, options);
    // bind returns the port it listens on (the free one picked when 0 was asked for), or a
    // negative number with the reason in error().
    const int port = server.bind();
    if (port < 0) {
        std::cerr << "evremote-sim: " << server.error() << '\n';
        return 1;
    }
    server.start();
    // A host with a colon is an IPv6 literal and is bracketed, so "::1" prints as "[::1]:5006";
    // std::endl flushes so a parent reading standard output sees the line at once.
    const bool ipv6 = args.host.find(':') != std::string::npos;
    std::cout << "listening on " << (ipv6 ? "[" + args.host + "]" : args.host) << ':' << port
              << std::endl;

    int received = 0;
    // Blocks until SIGINT or SIGTERM arrives; received holds which one, but either leads to the
    // same stop.
    sigwait(&stopSignals, &received);
    // Closes every connection at once and writes what the log still holds, for as long as the
    // grace allows; nothing else is kept beyond the process.
    std::mutex stopping;
    std::condition_variable stopped;
    bool done = false;
    // Stopping and flushing run on a detached thread so that the main thread can give up after
    // kStopGrace when a flush blocks on an unread standard error.
    std::thread([&] {
        server.stop();
        std::cout.flush();
        std::cerr.flush();
        std::lock_guard lock(stopping);
        done = true;
        stopped.notify_one();
    }).detach();
    std::unique_lock lock(stopping);
    // Returns once done is set under the lock or the grace has run out, whichever comes first.
    stopped.wait_for(lock, kStopGrace, [&] { return done; });
    // _Exit skips destructors and atexit handlers, so a stop thread that is still blocked cannot
    // hold the process open; the status is 0 either way.
    std::_Exit(0);
}
