// The simulator's HTTP layer against clients that break the rules or hold on: framing that
// HTTP/1.1 refuses, bodies that nest too deep or pile up, clients that are slow, idle or never
// read, and a process out of descriptors. Times are shortened through the server's limits.

#include "RawClient.h"
#include "SimHarness.h"

#include <sys/resource.h>
#include <sys/time.h>

#include <chrono>
#include <fcntl.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace simtest {
namespace {

using namespace std::chrono_literals;

int statusOf(const std::string& answer) {
    if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12)
        return 0;
    return std::stoi(answer.substr(9, 3));
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Waits for a condition of the server, polling; false when the deadline passes first.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::string nested(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
}

std::string post(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(SimJsonDepth, NestingIsCountedOutsideStringsOnly) {
    EXPECT_FALSE(sim::nestsDeeperThan(nested(64), 64));
    EXPECT_TRUE(sim::nestsDeeperThan(nested(65), 64));
    EXPECT_FALSE(sim::nestsDeeperThan("{\"a\":\"" + std::string(100, '[') + "\"}", 64));
    EXPECT_FALSE(sim::nestsDeeperThan(R"({"a":"\"[[[[["})", 2));
    EXPECT_TRUE(sim::nestsDeeperThan(R"({"a":{"b":[1]}})", 2));
    EXPECT_FALSE(sim::nestsDeeperThan("]]]]]][", 1));
}

// Arrays inside one another (400,000 of them, 800 KB) once crashed the simulator when a command
// or the admin's vehicle change turned them back into text. Each path gets as deep a body as it
// takes.
TEST(SimJsonDepth, DeeplyNestedBodiesAreRefusedAndTheServerLives) {
    SimHarness sim;
    const struct {
        std::string path;
        int depth;
    } cases[] = {
        {std::string(sim::kServiceBase) + "smsctrl/v1/chg/demo/1", 32000},
        {std::string(sim::kServiceBase) + "tbox/v1/static/demo/1", 32000},
        {"/sim/admin/vehicles/2001", 32000},
        {"/sim/admin/faults", 400000},
    };
    for (const auto& c : cases) {
        const std::string deep = nested(c.depth);
        for (const auto& body : {"{\"autoId\":" + deep + "}", deep}) {
            SCOPED_TRACE(c.path);
            RawClient client(sim.port);
            client.send(post(c.path, body));
            const auto answer = client.receive();
            EXPECT_EQ(statusOf(answer), 400) << answer.substr(0, 200);
            EXPECT_NE(answer.find("deeper than 64"), std::string::npos);
        }
    }
    EXPECT_EQ(sim.login()["resultTypper"]["typedObject"]["resultCode"], 1);
}

// What HTTP/1.1 refuses is refused with 400 at once, and the one form it must take is taken.
TEST(SimHttpFraming, HeadsAreReadByTheStandard) {
    SimHarness sim;
    struct Case {
        const char* what;
        std::string request;
        int status;
    };
    const std::string get = "GET /sim/admin/state HTTP/1.1\r\n";
    const Case cases[] = {
        {"two different lengths (the second would smuggle a request)",
         "POST /sim/sms HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Length: 41\r\n\r\n"
         "GET /sim/admin/state HTTP/1.1\r\nHost: x\r\n\r\n",
         400},
        {"an empty length", "POST /sim/sms HTTP/1.1\r\nHost: x\r\nContent-Length:\r\n\r\n", 400},
        {"a blank before a colon", get + "Host : x\r\n\r\n", 400},
        {"a NUL in a value", get + "Host: x\r\nX-Note: a" + std::string(1, '\0') + "b\r\n\r\n",
         400},
        {"a bare CR in a value", get + "Host: x\r\nX-Note: a\rb\r\n\r\n", 400},
        {"HTTP/1.1 without Host", get + "Connection: close\r\n\r\n", 400},
        {"two Host headers", get + "Host: a\r\nhost: a\r\nConnection: close\r\n\r\n", 400},
        {"HTTP/1.0 with two Host headers",
         "GET /sim/admin/state HTTP/1.0\r\nHost: a\r\nHost: b\r\n\r\n", 400},
        {"lines ending in a bare LF", "GET /sim/admin/state HTTP/1.1\nHost: x\n\n", 400},
        {"the absolute form",
         "GET http://127.0.0.1:" + std::to_string(sim.port) +
             "/sim/admin/state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
         200},
        {"HTTP/1.0 without Host", "GET /sim/admin/state HTTP/1.0\r\n\r\n", 200},
        {"header names in any case",
         "GET /sim/admin/state HTTP/1.1\r\nhOST: x\r\nconnection: close\r\n\r\n", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(sim.port);
        ASSERT_TRUE(client.connected());
        const auto start = std::chrono::steady_clock::now();
        client.send(c.request);
        const auto answer = client.receive(2000);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms) << "held, not answered";
        EXPECT_EQ(statusOf(answer), c.status) << answer.substr(0, 300);
        EXPECT_EQ(count(answer, "HTTP/1.1 "), 1u) << answer.substr(0, 300);
    }
}

// A cookie header in lower case still names the session.
TEST(SimHttpFraming, HeaderLookupsIgnoreCase) {
    SimHarness sim;
    ASSERT_EQ(sim.login()["resultTypper"]["typedObject"]["resultCode"], 1);
    RawClient client(sim.port);
    client.send("GET " + std::string(sim::kServiceBase) +
                "queryLatestSummaryReportByAutoId.do?vehicleCtxtInfo.autoID=2001 HTTP/1.1\r\n"
                "host: x\r\ncookie: username=demo\r\nconnection: close\r\n\r\n");
    const auto answer = client.receive();
    EXPECT_NE(answer.find("\"resultCode\":1"), std::string::npos) << answer;
}

// The last answer a connection carries says so, and arrives: the requests written after it are
// taken and dropped, never left unread to reset the connection under the answers.
TEST(SimHttpConnection, TheLastAnswerOnAConnectionSaysCloseAndArrives) {
    SimHarness sim;
    RawClient client(sim.port, 4096);
    constexpr int kMax = sim::http::Server::kMaxRequestsPerConnection;
    std::string requests;
    for (int k = 0; k < kMax + 200; ++k)
        requests += "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n";
    std::thread writer([&] { client.send(requests); });
    const auto answers = client.receive();
    writer.join();
    EXPECT_EQ(count(answers, "HTTP/1.1 404"), std::size_t(kMax));
    EXPECT_EQ(count(answers, "Connection: keep-alive"), std::size_t(kMax - 1));
    EXPECT_EQ(count(answers, "Connection: close"), 1u);
    EXPECT_LT(answers.rfind("Connection: keep-alive"), answers.find("Connection: close"));
    EXPECT_FALSE(client.wasReset());
}

// Connections waiting for their next request make room for a new one: the one idle longest is
// closed instead of the newcomer being turned away.
TEST(SimHttpConnection, IdleConnectionsMakeRoomForActiveOnes) {
    sim::http::Limits limits;
    limits.maxConnections = 6;
    SimHarness sim(demoFleet(), limits);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int k = 0; k < 6; ++k) {
        idle.push_back(std::make_unique<RawClient>(sim.port));
        std::this_thread::sleep_for(5ms); // so that the first is the oldest
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        RawClient client(sim.port);
        client.send("GET /sim/admin/state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(statusOf(client.receive()), 200);
    }
    EXPECT_TRUE(idle.front()->closed(500)) << "the oldest idle connection is closed";
    // The newest idle ones are still served.
    idle.back()->send("GET /sim/admin/state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(statusOf(idle.back()->receive()), 200);
}

// A request must be whole within its deadline: slow clients are cut off, and whoever comes
// next is served.
TEST(SimHttpConnection, SlowClientsAreCutOffAtTheRequestDeadline) {
    sim::http::Limits limits;
    limits.requestTimeout = 300ms;
    limits.maxConnections = 16;
    SimHarness sim(demoFleet(), limits);
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int k = 0; k < 24; ++k) {
        slow.push_back(std::make_unique<RawClient>(sim.port));
        slow.back()->send("G");
    }
    std::this_thread::sleep_for(150ms);
    for (auto& client : slow)
        client->send("E"); // still coming, a byte at a time
    const auto start = std::chrono::steady_clock::now();
    for (auto& client : slow)
        EXPECT_TRUE(client->closed(2000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    RawClient client(sim.port);
    client.send("GET /sim/admin/state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(statusOf(client.receive()), 200);
}

// An answer the client never reads is dropped at the write deadline (with its memory).
TEST(SimHttpConnection, AnAnswerNeverReadIsDroppedAtTheWriteDeadline) {
    sim::http::Limits limits;
    limits.writeTimeout = 300ms;
    SimHarness sim(demoFleet(), limits);
    // A listing of about 500 KB (control characters take six bytes each in JSON), asked for 30
    // times: more than the sockets hold.
    for (int k = 0; k < 10; ++k) {
        sim::Fault fault;
        fault.path = "/nowhere/" + std::to_string(k);
        fault.body = std::string(8000, '\x01');
        ASSERT_TRUE(sim.faults.add(fault));
    }
    constexpr int kRequests = 30;
    std::string requests;
    for (int k = 0; k < kRequests; ++k)
        requests += "GET /sim/admin/faults HTTP/1.1\r\nHost: x\r\n\r\n";
    RawClient client(sim.port, 4096);
    client.send(requests);
    const auto& http = sim.server->httpServer();
    ASSERT_TRUE(waitFor([&] { return http.connections() == 1; }, 5s));
    EXPECT_TRUE(waitFor([&] { return http.connections() == 0; }, 30s)) << "never closed";
    const auto answers = client.receive(1000);
    EXPECT_EQ(statusOf(answers), 200);
    EXPECT_LT(count(answers, "HTTP/1.1 200"), std::size_t(kRequests));
}

// Promised bodies hold nothing: heads announcing large bodies that never come leave the body
// bound to the others.
TEST(SimHttpBodies, PromisesHoldNoBodyBytes) {
    sim::http::Limits limits;
    limits.maxBodyBytesHeld = 64 * 1024;
    SimHarness sim(demoFleet(), limits);
    const std::string promise = "POST /sim/admin/faults HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                std::to_string(limits.maxBody) + "\r\n\r\n";
    std::vector<std::unique_ptr<RawClient>> promising;
    for (int k = 0; k < 8; ++k) {
        promising.push_back(std::make_unique<RawClient>(sim.port));
        promising.back()->send(promise + "{");
    }
    const auto& http = sim.server->httpServer();
    ASSERT_TRUE(waitFor([&] { return http.bodyBytesHeld() == 8; }, 5s)) << http.bodyBytesHeld();
    RawClient client(sim.port);
    client.send(post("/sim/sms", R"({"recipient":"1064899000003","body":"CHG"})"));
    EXPECT_EQ(statusOf(client.receive()), 200);
    for (auto& p : promising)
        EXPECT_FALSE(p->readable(0)) << "a promise is not closed while there is room";
}

// Past the bound on body bytes held, the unfinished request that has made the least progress is
// closed: here the oldest with the fewest bytes, never the newcomer sending faster.
TEST(SimHttpBodies, BytesHeldPastTheirBoundCloseTheLeastProgress) {
    sim::http::Limits limits;
    limits.maxBodyBytesHeld = 64 * 1024;
    SimHarness sim(demoFleet(), limits);
    const auto& http = sim.server->httpServer();
    const auto upload = [&](std::size_t bytes) {
        auto client = std::make_unique<RawClient>(sim.port);
        client->send("POST /sim/admin/faults HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                     std::to_string(limits.maxBody) + "\r\n\r\n" + std::string(bytes, ' '));
        return client;
    };
    std::vector<std::unique_ptr<RawClient>> holding;
    std::size_t held = 0;
    for (const std::size_t kib : {12, 13, 15}) {
        holding.push_back(upload(kib * 1024));
        held += kib * 1024;
        ASSERT_TRUE(waitFor([&] { return http.bodyBytesHeld() == held; }, 5s))
            << http.bodyBytesHeld() << " of " << held;
    }
    // Past the bound it holds more than any of them, and began last.
    const auto newcomer = upload(30 * 1024);
    EXPECT_TRUE(holding.front()->closed(2000)) << "the one with the least progress";
    EXPECT_TRUE(waitFor([&] { return http.bodyBytesHeld() == (13 + 15 + 30) * 1024; }, 5s))
        << http.bodyBytesHeld();
    EXPECT_FALSE(newcomer->readable(0));
    EXPECT_FALSE(holding[1]->readable(0));
    EXPECT_FALSE(holding[2]->readable(0));
}

// Past the connection bounds, a newcomer closes the connection that gives up least instead of
// being turned away; one address never holds more than its share.
TEST(SimHttpConnection, NewcomersMakeRoomAndOnePeerHoldsItsShareAtMost) {
    sim::http::Limits limits;
    limits.maxConnections = 6;
    limits.maxConnectionsPerPeer = 3;
    SimHarness sim(demoFleet(), limits);
    const auto& http = sim.server->httpServer();
    const auto halfHeads = [&](const char* from, int n) {
        std::vector<std::unique_ptr<RawClient>> clients;
        for (int k = 0; k < n; ++k) {
            clients.push_back(std::make_unique<RawClient>(sim.port, 0, from));
            clients.back()->send("GET /sim/admin/state HTTP/1.1\r\nHost: x\r\n");
        }
        return clients;
    };
    // Drops the clients whose connection the server has closed; how many.
    const auto closedAmong = [](std::vector<std::unique_ptr<RawClient>>& clients) {
        return std::erase_if(clients, [](const auto& c) { return c->closed(0); });
    };
    auto first = halfHeads("127.0.0.2", 5);
    std::size_t closed = 0;
    EXPECT_TRUE(waitFor([&] { return (closed += closedAmong(first)) >= 2; }, 5s));
    EXPECT_EQ(http.connections(), 3u) << "the address holds three at most";
    auto second = halfHeads("127.0.0.3", 3);
    ASSERT_TRUE(waitFor([&] { return http.connections() == 6; }, 5s)) << http.connections();

    RawClient client(sim.port);
    client.send("GET /sim/admin/state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(statusOf(client.receive()), 200) << "served, not turned away";
    closed = 0;
    EXPECT_TRUE(
        waitFor([&] { return (closed += closedAmong(first) + closedAmong(second)) >= 1; }, 5s));
    EXPECT_EQ(first.size() + second.size(), 5u);
}

// A connection whose peer has gone frees its place at once, even while its answer is delayed;
// one whose peer stays gets the delayed answer, then the request it sent meanwhile.
TEST(SimHttpConnection, PeersThatHangUpFreeTheirPlaceDuringADelay) {
    sim::http::Limits limits;
    limits.maxConnections = 4;
    SimHarness sim(demoFleet(), limits);
    std::string error;
    ASSERT_TRUE(sim.faults.add(*sim::Faults::fromSpec("/slow=delay:60000", error)));
    ASSERT_TRUE(sim.faults.add(*sim::Faults::fromSpec("/wait=delay:200", error)));
    const auto& http = sim.server->httpServer();
    {
        std::vector<std::unique_ptr<RawClient>> leaving;
        for (int k = 0; k < 4; ++k) {
            leaving.push_back(std::make_unique<RawClient>(sim.port));
            leaving.back()->send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
        }
        ASSERT_TRUE(waitFor([&] { return http.connections() == 4; }, 5s)) << http.connections();
    }
    EXPECT_TRUE(waitFor([&] { return http.connections() == 0; }, 5s)) << http.connections();
    {
        RawClient next(sim.port);
        next.send("GET /sim/admin/state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(statusOf(next.receive()), 200);
    }
    ASSERT_TRUE(waitFor([&] { return http.connections() == 0; }, 5s)) << http.connections();

    RawClient staying(sim.port);
    staying.send("GET /wait HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return http.connections() == 1; }, 5s));
    staying.send("GET /sim/admin/state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const auto answers = staying.receive();
    EXPECT_EQ(statusOf(answers), 404) << answers.substr(0, 200);
    EXPECT_EQ(count(answers, "HTTP/1.1 200"), 1u);
}

// Out of descriptors, the server waits for one to free instead of spinning, then serves the
// client that waited.
TEST(SimHttpConnection, OutOfDescriptorsTheServerWaitsAndThenServes) {
    SimHarness sim;
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<int> filler;
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(probe + 64);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    for (int fd; (fd = ::dup(probe)) >= 0;)
        filler.push_back(fd);
    ::close(filler.back()); // room for the client's socket alone
    filler.pop_back();
    auto client = std::make_unique<RawClient>(sim.port);
    client->send("GET /sim/admin/state HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");

    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const auto answerWhileFull = client->receive(500);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const auto cpuMs = [](const rusage& u) {
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
               (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    const double spent = cpuMs(after) - cpuMs(before);

    ::close(filler.back()); // one descriptor frees
    filler.pop_back();
    const auto start = std::chrono::steady_clock::now();
    const auto answer = client->receive(2000);
    const auto waited = std::chrono::steady_clock::now() - start;
    client.reset();
    for (int fd : filler)
        ::close(fd);
    ::close(probe);
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_EQ(answerWhileFull, "");
    EXPECT_LT(spent, 200) << "CPU milliseconds spent in half a second without descriptors";
    EXPECT_EQ(statusOf(answer), 200);
    EXPECT_LT(waited, 1s);
}

// The admin's bounds: a time step beyond a century, or not finite, and a fault list past its
// size, are refused.
TEST(SimAdminBounds, TimeStepsAndTheFaultListAreBounded) {
    SimHarness sim;
    auto client = sim.client();
    for (const char* body :
         {R"({"seconds": 1e308})", R"({"seconds": 1e400})", R"({"seconds": 3200000000})"}) {
        SCOPED_TRACE(body);
        const auto answer = client->Post("/sim/admin/advance", body, "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400) << answer->body;
    }
    const auto century =
        client->Post("/sim/admin/advance", R"({"seconds": 3100000000})", "application/json");
    ASSERT_TRUE(century);
    EXPECT_EQ(century->status, 200);
    EXPECT_TRUE(json::parse(century->body)["now"].get<std::string>().starts_with("2124-"))
        << century->body;

    for (std::size_t k = 0; k < sim::Faults::kMaxFaults; ++k)
        ASSERT_EQ(
            sim.admin("POST", "faults", {{"path", "/p" + std::to_string(k)}, {"kind", "drop"}})
                .size(),
            k + 1);
    const auto full = client->Post("/sim/admin/faults", R"({"path": "/more", "kind": "drop"})",
                                   "application/json");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->status, 400);
    EXPECT_EQ(sim.faults.toJson().size(), sim::Faults::kMaxFaults);

    sim.faults.clear();
    const std::string big(sim::Faults::kMaxBytes / 4 - 10, 'x');
    int added = 0;
    for (int k = 0; k < 6; ++k) {
        const auto answer = client->Post(
            "/sim/admin/faults", json{{"path", "/b"}, {"kind", "notJson"}, {"body", big}}.dump(),
            "application/json");
        ASSERT_TRUE(answer);
        added += answer->status == 200;
    }
    EXPECT_EQ(added, 4);
}

} // namespace
} // namespace simtest
