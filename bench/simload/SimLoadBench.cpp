// Load on evremote-sim's HTTP: 64 keep-alive clients asking for a vehicle's latest report as
// fast as they are answered, for a few seconds, on loopback, in three settings:
//   1. alone;
//   2. beside 1,000 idle connections (each reconnects when the server closes it);
//   3. beside those and 600 slow ones, each sending a request one byte every 8 s (and
//      reconnecting when cut off).
// The idle and slow connections come from 16 other loopback addresses, the way many other
// clients would: one address may hold only so many connections.
// Each setting runs against the simulator (in-process, its request log on, written to a file)
// and against a bare Boost.Beast server answering a fixed JSON of the same size, in the same
// run, in several rounds (the two servers take turns going first, so that a machine's changing
// load falls on both). Prints each run's requests per second and p50/p99/p99.9/max latency and
// the 503s and failed requests of the busy clients, then per setting the median and range over
// the rounds of the ratios to the bare server, and checks the targets on the medians: throughput
// at least 0.8 x the bare server's and p99.9 within 2 x of it alone and beside the idle
// connections, p99.9 under 50 ms beside the slow ones, and no 503 and no failure to the busy
// clients in any run. Exit status 1 when a target is missed.
//
//     simload_bench [seconds per setting=5] [log file=simload.log] [rounds=3]
//
// With SIMLOAD_QUIET set in the environment the simulator runs without its log, to see what the
// log costs.

#include "sim/Fleet.h"
#include "sim/ServiceRouter.h"
#include "sim/SimClock.h"
#include "sim/SimServer.h"
#include "sim/SimWorld.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int kBusyClients = 64;
constexpr int kIdleConnections = 1000;
constexpr int kSlowConnections = 600;
constexpr auto kSlowPause = std::chrono::seconds(8);
constexpr int kClientThreads = 3;
// The idle and slow connections come from this many other loopback addresses (127.0.1.x).
constexpr int kHolderAddresses = 16;

const std::string kReportTarget = std::string(sim::kServiceBase) +
                                  "queryLatestSummaryReportByAutoId.do?vehicleCtxtInfo.autoID=2001";

// The bare server: reads a request with Beast, answers the fixed body, keeps the connection.
class BareServer {
public:
    explicit BareServer(std::string body) : m_body(std::move(body)) {
        tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
        m_acceptor.open(endpoint.protocol());
        m_acceptor.set_option(tcp::acceptor::reuse_address(true));
        m_acceptor.bind(endpoint);
        m_acceptor.listen(asio::socket_base::max_listen_connections);
        port = m_acceptor.local_endpoint().port();
        accept();
        m_thread = std::thread([this] { m_io.run(); });
    }
    ~BareServer() {
        m_io.stop();
        m_thread.join();
    }

    int port = 0;

private:
    struct Session : std::enable_shared_from_this<Session> {
        Session(tcp::socket s, const std::string& body) : socket(std::move(s)), body(body) {}
        void read() {
            request = {};
            http::async_read(socket, buffer, request,
                             [me = shared_from_this()](beast::error_code ec, std::size_t) {
                                 if (!ec)
                                     me->answer();
                             });
        }
        void answer() {
            response = {};
            response.result(http::status::ok);
            response.version(11);
            response.set(http::field::content_type, "application/json;charset=UTF-8");
            response.body() = body;
            response.keep_alive(request.keep_alive());
            response.prepare_payload();
            http::async_write(socket, response,
                              [me = shared_from_this()](beast::error_code ec, std::size_t) {
                                  if (!ec && me->response.keep_alive())
                                      me->read();
                              });
        }
        tcp::socket socket;
        const std::string& body;
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        http::response<http::string_body> response;
    };

    void accept() {
        m_acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (!ec) {
                socket.set_option(tcp::no_delay(true));
                std::make_shared<Session>(std::move(socket), m_body)->read();
            }
            accept();
        });
    }

    std::string m_body;
    asio::io_context m_io{1};
    tcp::acceptor m_acceptor{m_io};
    std::thread m_thread;
};

struct Counts {
    std::atomic<long> busy503{0};
    std::atomic<long> failed{0};
};

// One busy client: a request, its answer, the next request, on one kept connection (a new one
// when the server says it closes this one).
class BusyClient : public std::enable_shared_from_this<BusyClient> {
public:
    BusyClient(asio::io_context& io, int port, Counts& counts, Clock::time_point measureFrom,
               Clock::time_point end)
        : m_socket(io), m_port(port), m_counts(counts), m_from(measureFrom), m_end(end) {
        m_request = "GET " + kReportTarget +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: username=demo\r\n\r\n";
        m_latencies.reserve(1 << 16);
    }

    void start() { connect(); }
    std::vector<double>& latencies() { return m_latencies; }

private:
    void connect() {
        beast::error_code ec;
        m_socket.close(ec);
        m_socket.open(tcp::v4());
        m_socket.set_option(tcp::no_delay(true));
        m_buffer.clear();
        m_socket.async_connect(
            {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(m_port)},
            [me = shared_from_this()](beast::error_code failed) {
                if (failed) {
                    ++me->m_counts.failed;
                    return me->again();
                }
                me->send();
            });
    }

    void again() {
        if (Clock::now() < m_end)
            connect();
    }

    void send() {
        if (Clock::now() >= m_end)
            return;
        m_sent = Clock::now();
        asio::async_write(m_socket, asio::buffer(m_request),
                          [me = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) {
                                  ++me->m_counts.failed;
                                  return me->again();
                              }
                              me->receive();
                          });
    }

    void receive() {
        m_parser.emplace();
        m_parser->body_limit(16 << 20);
        http::async_read(
            m_socket, m_buffer, *m_parser,
            [me = shared_from_this()](beast::error_code ec, std::size_t) { me->received(ec); });
    }

    void received(beast::error_code ec) {
        const auto now = Clock::now();
        if (ec) {
            ++m_counts.failed;
            return again();
        }
        const auto& answer = m_parser->get();
        if (answer.result_int() == 503)
            ++m_counts.busy503;
        else if (answer.result_int() != 200)
            ++m_counts.failed;
        if (m_sent >= m_from)
            m_latencies.push_back(std::chrono::duration<double, std::milli>(now - m_sent).count());
        if (!answer.keep_alive())
            return again();
        send();
    }

    tcp::socket m_socket;
    int m_port;
    Counts& m_counts;
    Clock::time_point m_from;
    Clock::time_point m_end;
    std::string m_request;
    beast::flat_buffer m_buffer;
    std::optional<http::response_parser<http::string_body>> m_parser;
    Clock::time_point m_sent;
    std::vector<double> m_latencies;
};

// A connection that is idle (sends nothing) or slow (a request a byte at a time), opened again
// whenever the server closes it, until the end. It comes from a loopback address of its own
// group (`from`), each of them holding fewer connections than the simulator allows one peer.
class Holder : public std::enable_shared_from_this<Holder> {
public:
    Holder(asio::io_context& io, int port, std::string from, bool slow, Clock::time_point end)
        : m_socket(io), m_timer(io), m_port(port), m_from(std::move(from)), m_slow(slow),
          m_end(end) {}

    void start() { connect(); }

private:
    void connect() {
        if (Clock::now() >= m_end)
            return;
        beast::error_code ec;
        m_socket.close(ec);
        m_socket.open(tcp::v4(), ec);
        m_socket.bind({asio::ip::make_address(m_from), 0}, ec);
        m_next = 0;
        m_socket.async_connect(
            {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(m_port)},
            [me = shared_from_this()](beast::error_code failed) {
                if (failed)
                    return me->retry();
                me->watch();
                if (me->m_slow)
                    me->trickle();
            });
    }

    void retry() {
        m_timer.expires_after(std::chrono::milliseconds(100));
        m_timer.async_wait([me = shared_from_this()](beast::error_code) { me->connect(); });
    }

    // Waits for the server to close the connection, then opens it again.
    void watch() {
        m_socket.async_read_some(asio::buffer(m_sink),
                                 [me = shared_from_this()](beast::error_code ec, std::size_t) {
                                     if (ec) {
                                         me->m_timer.cancel();
                                         return me->connect();
                                     }
                                     me->watch();
                                 });
    }

    void trickle() {
        static const std::string request =
            "GET /sim/admin/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const char byte = request[m_next++ % request.size()];
        beast::error_code ec;
        m_socket.send(asio::buffer(&byte, 1), 0, ec);
        if (ec)
            return;
        m_timer.expires_after(kSlowPause);
        m_timer.async_wait([me = shared_from_this()](beast::error_code failed) {
            if (!failed && Clock::now() < me->m_end)
                me->trickle();
        });
    }

    tcp::socket m_socket;
    asio::steady_timer m_timer;
    int m_port;
    std::string m_from;
    bool m_slow;
    Clock::time_point m_end;
    std::size_t m_next = 0;
    char m_sink[256];
};

struct Result {
    double perSecond = 0;
    double p50 = 0, p99 = 0, p999 = 0, max = 0;
    long busy503 = 0;
    long failed = 0;
};

Result load(int port, int idle, int slow, double seconds) {
    // The background connections first, given time to be open.
    asio::io_context background{1};
    const auto backgroundEnd =
        Clock::now() + std::chrono::milliseconds(static_cast<long>((seconds + 2.5) * 1000));
    for (int k = 0; k < idle + slow; ++k) {
        const auto from = "127.0.1." + std::to_string(1 + k % kHolderAddresses);
        std::make_shared<Holder>(background, port, from, k >= idle, backgroundEnd)->start();
    }
    std::thread backgroundThread([&] { background.run(); });
    if (idle + slow > 0)
        std::this_thread::sleep_for(std::chrono::seconds(1));

    asio::io_context io{kClientThreads};
    Counts counts;
    const auto start = Clock::now();
    const auto from = start + std::chrono::milliseconds(500); // warm-up not measured
    const auto end = from + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    std::vector<std::shared_ptr<BusyClient>> clients;
    for (int k = 0; k < kBusyClients; ++k) {
        clients.push_back(std::make_shared<BusyClient>(io, port, counts, from, end));
        clients.back()->start();
    }
    std::vector<std::thread> threads;
    for (int k = 0; k < kClientThreads; ++k)
        threads.emplace_back([&] { io.run(); });
    for (auto& t : threads)
        t.join();
    background.stop();
    backgroundThread.join();

    std::vector<double> all;
    for (auto& client : clients)
        all.insert(all.end(), client->latencies().begin(), client->latencies().end());
    std::sort(all.begin(), all.end());
    Result r;
    r.busy503 = counts.busy503;
    r.failed = counts.failed;
    if (all.empty())
        return r;
    const auto at = [&](double q) {
        return all[std::min(all.size() - 1, static_cast<std::size_t>(q * all.size()))];
    };
    r.perSecond = all.size() / seconds;
    r.p50 = at(0.5);
    r.p99 = at(0.99);
    r.p999 = at(0.999);
    r.max = all.back();
    return r;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "median (lowest-highest)"
std::string spread(const std::vector<double>& values) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f (%.2f-%.2f)", median(values),
                  *std::min_element(values.begin(), values.end()),
                  *std::max_element(values.begin(), values.end()));
    return text;
}

void print(const char* server, const char* setting, const Result& r) {
    std::printf("%-4s %-28s %9.0f req/s  p50 %6.2f  p99 %6.2f  p99.9 %6.2f  max %7.2f ms  "
                "503: %ld  failed: %ld\n",
                server, setting, r.perSecond, r.p50, r.p99, r.p999, r.max, r.busy503, r.failed);
    std::fflush(stdout);
}

// Raises the soft limit on open descriptors as far as needed (the client and the server ends
// of every connection are in this process); false when the hard limit is too low.
bool enoughDescriptors(rlim_t needed) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur >= needed)
        return true;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed) {
        std::fprintf(stderr, "simload_bench: needs %lu open files, the hard limit is %lu\n",
                     static_cast<unsigned long>(needed),
                     static_cast<unsigned long>(limit.rlim_max));
        return false;
    }
    limit.rlim_cur = needed;
    return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

std::string fetch(int port, const std::string& target) {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: username=demo\r\n\r\n";
    asio::write(socket, asio::buffer(request));
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    return response.body();
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5;
    const std::string logPath = argc > 2 ? argv[2] : "simload.log";
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    if (!(seconds > 0) || rounds < 1) {
        std::fprintf(stderr, "usage: simload_bench [seconds per setting] [log file] [rounds]\n");
        return 2;
    }
    if (!enoughDescriptors(2 * (kBusyClients + kIdleConnections + kSlowConnections) + 512))
        return 2;

    auto fleet = sim::loadFleet(EVREMOTE_SIM_DATA);
    if (!fleet.fleet) {
        std::fprintf(stderr, "simload_bench: %s\n", fleet.error.c_str());
        return 2;
    }
    sim::SimClock clock(sim::SimClock::wallEpochSeconds(), 1, sim::SimClock::steadySource());
    sim::SimWorld world(*fleet.fleet, clock);
    sim::Faults faults;
    std::ofstream log(logPath);
    sim::SimServer::Options options;
    options.port = 0;
    options.log = &log;
    options.quiet = std::getenv("SIMLOAD_QUIET") != nullptr;
    sim::SimServer simServer(world, faults, options);
    const int simPort = simServer.bind();
    if (simPort <= 0) {
        std::fprintf(stderr, "simload_bench: %s\n", simServer.error().c_str());
        return 2;
    }
    simServer.start();
    fetch(simPort, std::string(sim::kServiceBase) +
                       "login.do?loginCtxtInfo.userName=demo&loginCtxtInfo.userPassword=demo1234");
    const std::string report = fetch(simPort, kReportTarget);
    BareServer bare(report);

    std::printf("simload_bench: %d busy clients, %.1f s per setting, %d rounds, answers of %zu "
                "bytes, log in %s\n",
                kBusyClients, seconds, rounds, report.size(), logPath.c_str());
    struct Setting {
        const char* name;
        int idle;
        int slow;
    };
    const Setting settings[] = {
        {"alone", 0, 0},
        {"beside 1000 idle", kIdleConnections, 0},
        {"beside 1000 idle + 600 slow", kIdleConnections, kSlowConnections},
    };
    struct Figures {
        std::vector<double> throughput, tail, simTail; // per round: ratios to bare; sim's p99.9
        bool failures = false;
    };
    Figures figures[std::size(settings)];
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        for (std::size_t k = 0; k < std::size(settings); ++k) {
            const auto& s = settings[k];
            auto& f = figures[k];
            Result mine, anchor;
            if (round % 2 == 0) {
                print("sim", s.name, mine = load(simPort, s.idle, s.slow, seconds));
                print("bare", s.name, anchor = load(bare.port, s.idle, s.slow, seconds));
            } else {
                print("bare", s.name, anchor = load(bare.port, s.idle, s.slow, seconds));
                print("sim", s.name, mine = load(simPort, s.idle, s.slow, seconds));
            }
            f.throughput.push_back(mine.perSecond / anchor.perSecond);
            f.tail.push_back(mine.p999 / anchor.p999);
            f.simTail.push_back(mine.p999);
            f.failures = f.failures || mine.busy503 != 0 || mine.failed != 0;
        }
    }
    std::printf("medians (ranges) over %d rounds\n", rounds);
    bool met = true;
    for (std::size_t k = 0; k < std::size(settings); ++k) {
        const auto& s = settings[k];
        const auto& f = figures[k];
        bool ok = !f.failures;
        if (s.slow == 0) {
            std::printf("%-28s throughput %s x bare (target >= 0.8), p99.9 %s x bare (target "
                        "<= 2)%s\n",
                        s.name, spread(f.throughput).c_str(), spread(f.tail).c_str(),
                        f.failures ? ", 503s or failures" : "");
            ok = ok && median(f.throughput) >= 0.8 && median(f.tail) <= 2;
        } else {
            std::printf("%-28s p99.9 %s ms (target < 50)%s\n", s.name, spread(f.simTail).c_str(),
                        f.failures ? ", 503s or failures" : "");
            ok = ok && median(f.simTail) < 50;
        }
        met = met && ok;
    }
    std::printf(met ? "targets met\n" : "TARGETS MISSED\n");
    simServer.stop();
    return met ? 0 : 1;
}
