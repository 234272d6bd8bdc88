// Faults on demand: set through the admin endpoint or parsed from the command line, played for
// the paths they name.

#include "RawClient.h"
#include "SimHarness.h"
#include "sim/HttpServer.h"

#include <chrono>

namespace simtest {
namespace {

// Each test gets a fresh SimHarness through this fixture, so faults, logins and clock changes made
// in one test never reach the next.
class Faults : public ::testing::Test {
protected:
    // Logs the demo account in with a GET that carries the credentials in the query string. The
    // result tests false when no HTTP answer arrives at all, which the drop test relies on.
    httplib::Result login() const {
        return sim.client()->Get((std::string(sim::kServiceBase) +
                                  "login.do?loginCtxtInfo.userName=demo&"
                                  "loginCtxtInfo.userPassword=demo1234")
                                     .c_str());
    }
    // Posts one fault to the admin faults endpoint and returns the admin's JSON answer. The tests
    // read an array answer as accepted and an object with an "error" key as refused.
    json addFault(const json& fault) const { return sim.admin("POST", "faults", fault); }

    SimHarness sim;
};

TEST_F(Faults, StatusFaultAnswersTheStatusForItsPathOnly) {
    // Without a "count" the fault keeps firing until cleared, as the second login below shows.
    EXPECT_TRUE(addFault({{"path", "login.do"}, {"kind", "status"}, {"status", 503}}).is_array());
    auto res = login();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    // The X-Sim-Fault header names the kind of fault that shaped the answer, so a played fault can
    // be told apart from an ordinary failure.
    EXPECT_EQ(res->get_header_value("X-Sim-Fault"), "status");
    // Other paths answer normally; the fault stays until cleared.
    EXPECT_EQ(
        sim.get("makeVehicleChargeDoneMasked.do", {})["resultTypper"]["typedObject"]["resultCode"],
        1);
    EXPECT_EQ(login()->status, 503);
    // DELETE on the faults endpoint removes every fault, and the same login then answers 200.
    sim.admin("DELETE", "faults");
    EXPECT_EQ(login()->status, 200);
}

TEST_F(Faults, CountedFaultHitsThatManyRequests) {
    // A fault's path need not be the whole action: "smsctrl/v1/" catches the request to
    // ".../smsctrl/v1/query/10001/1" below. With a count of 2, the first two requests get the
    // fault's status and body, and the third is answered normally.
    addFault({{"path", "smsctrl/v1/"},
              {"kind", "status"},
              {"status", 500},
              {"body", R"({"oops":1})"},
              {"count", 2}});
    const auto path = std::string(sim::kServiceBase) + "smsctrl/v1/query/10001/1";
    for (int i = 0; i < 2; ++i) {
        const auto res = sim.client()->Post(path.c_str(), "{}", "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 500);
        EXPECT_EQ(res->body, R"({"oops":1})");
    }
    const auto res = sim.client()->Post(path.c_str(), "{}", "application/json");
    EXPECT_EQ(res->status, 200);
    // A fault whose count is used up leaves the list, so reading the faults gives an empty answer.
    EXPECT_TRUE(sim.admin("GET", "faults").empty());
}

TEST_F(Faults, NotJsonAnswers200WithPlainText) {
    // With notJson the handler does not run. The answer is the plain text "OK" with status 200,
    // which a JSON client cannot parse.
    addFault({{"path", "login.do"}, {"kind", "notJson"}});
    const auto res = login();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "OK");
    // parsed() gives null for a body that is not JSON.
    EXPECT_TRUE(SimHarness::parsed(res).is_null());
    EXPECT_FALSE(sim.world.isLoggedIn("demo")); // the action itself did not run
}

TEST_F(Faults, DelayAnswersNormallyAfterTheDelay) {
    // With a count of 1 only this login is delayed. After the wait the login itself runs and logs
    // the user in.
    addFault({{"path", "login.do"}, {"kind", "delay"}, {"delayMs", 300}, {"count", 1}});
    const auto start = std::chrono::steady_clock::now();
    const auto res = login();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // Only a lower bound is checked, because the delay is added to the normal handling time.
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));
    EXPECT_TRUE(sim.world.isLoggedIn("demo"));
}

TEST_F(Faults, DropClosesTheConnectionWithoutAnAnswer) {
    // With a drop fault the server closes the connection without writing an answer, so httplib
    // returns an empty result.
    addFault({{"path", "queryAutoSummaryById.do"}, {"kind", "drop"}});
    const auto res =
        sim.client()->Get((std::string(sim::kServiceBase) + "queryAutoSummaryById.do").c_str());
    EXPECT_FALSE(res);
    // The server carries on.
    EXPECT_EQ(login()->status, 200);
}

TEST_F(Faults, RedirectSendsTheClientElsewhere) {
    // A redirect with no status uses 302. Its Location is the full request target, query included,
    // so following it asks for the same action again. With a count of 1, that second request is no
    // longer redirected.
    addFault({{"path", "login.do"}, {"kind", "redirect"}, {"count", 1}});
    auto res = login();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 302);
    EXPECT_EQ(res->get_header_value("Location"),
              std::string(sim::kServiceBase) +
                  "login.do?loginCtxtInfo.userName=demo&loginCtxtInfo.userPassword=demo1234");

    // A client that follows it reaches the normal answer.
    addFault({{"path", "login.do"}, {"kind", "redirect"}, {"status", 307}, {"count", 1}});
    auto c = sim.client();
    c->set_follow_location(true);
    res = c->Get((std::string(sim::kServiceBase) +
                  "login.do?loginCtxtInfo.userName=demo&loginCtxtInfo.userPassword=demo1234")
                     .c_str());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(SimHarness::parsed(res)["resultTypper"]["typedObject"]["resultCode"], 1);

    // "location" replaces the target. A fault may also name a path outside the service base, such
    // as "/sim/sms". This client does not follow redirects, so the address in the location is
    // never contacted.
    addFault({{"path", "/sim/sms"}, {"kind", "redirect"}, {"location", "http://127.0.0.1:1/x"}});
    res = sim.client()->Post("/sim/sms", "{}", "application/json");
    EXPECT_EQ(res->get_header_value("Location"), "http://127.0.0.1:1/x");
}

TEST_F(Faults, BadFaultsAreRefused) {
    // Each entry breaks one rule. In order: an unknown kind, a status fault with no status, an
    // empty path, the admin faults path itself, a negative delay, a redirect with a non-redirect
    // status, a location holding CR LF, a count of 0, and a path that is not a string.
    const json bad[] = {
        {{"path", "login.do"}, {"kind", "explode"}},
        {{"path", "login.do"}, {"kind", "status"}},
        {{"path", ""}, {"kind", "drop"}},
        {{"path", "/sim/admin/faults"}, {"kind", "drop"}},
        {{"path", "login.do"}, {"kind", "delay"}, {"delayMs", -5}},
        {{"path", "login.do"}, {"kind", "redirect"}, {"status", 200}},
        {{"path", "login.do"}, {"kind", "redirect"}, {"location", "/a\r\nSet-Cookie: x=1"}},
        {{"path", "login.do"}, {"kind", "drop"}, {"count", 0}},
        {{"path", 5}, {"kind", "drop"}},
    };
    for (const auto& fault : bad)
        EXPECT_TRUE(addFault(fault).contains("error")) << fault.dump();
    // None of the refused faults was stored.
    EXPECT_TRUE(sim.admin("GET", "faults").empty());
}

// fromSpec reads the command-line form "path=kind" or "path=kind:argument". On failure it returns
// an empty optional and fills error with the reason.
TEST(FaultSpec, CommandLineFormsParse) {
    struct Case {
        const char* spec;
        bool ok;
        sim::Fault::Kind kind;
        int status;
        int delayMs;
    };
    using K = sim::Fault::Kind;
    // Traces: "login.do=redirect:/elsewhere" gives a Redirect with the default status 302. Delay
    // and trickle put their number in delayMs, and trickle without a number is refused. Drop and
    // notjson take no argument. An empty path, a missing "=kind", a status with no code and a
    // delay that is not a number are all refused.
    const Case cases[] = {
        {"login.do=status:500", true, K::Status, 500, 0},
        {"smsctrl/v1/=delay:1500", true, K::Delay, 0, 1500},
        {"/sim/sms=drop", true, K::Drop, 0, 0},
        {"login.do=notjson", true, K::NotJson, 0, 0},
        {"login.do=redirect:/elsewhere", true, K::Redirect, 302, 0},
        {"queryLatestSummaryReportByAutoId.do=trickle:40", true, K::Trickle, 0, 40},
        {"login.do=trickle", false, K::Trickle, 0, 0},
        {"login.do", false, K::Status, 0, 0},
        {"login.do=status", false, K::Status, 0, 0},
        {"login.do=delay:soon", false, K::Delay, 0, 0},
        {"=drop", false, K::Drop, 0, 0},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto fault = sim::Faults::fromSpec(c.spec, error);
        EXPECT_EQ(fault.has_value(), c.ok) << c.spec << ": " << error;
        // Kind, status and delay are checked only for specs that should parse.
        if (!fault || !c.ok)
            continue;
        EXPECT_EQ(fault->kind, c.kind) << c.spec;
        EXPECT_EQ(fault->status, c.status) << c.spec;
        EXPECT_EQ(fault->delayMs, c.delayMs) << c.spec;
    }
}

// The whole answer, sent a piece at a time: a client sees its bytes come over the pauses.
TEST_F(Faults, TrickleSendsTheNormalAnswerPieceByPiece) {
    // For a trickle fault, delayMs is the pause between pieces of the answer.
    constexpr int pauseMs = 15;
    addFault({{"path", "login.do"}, {"kind", "trickle"}, {"delayMs", pauseMs}, {"count", 1}});
    // A raw socket lets the test time the whole answer. "Connection: close" makes receive() stop
    // when the server closes, rather than waiting out its quiet timeout.
    RawClient raw(sim.port);
    ASSERT_TRUE(raw.connected());
    ASSERT_TRUE(raw.send("GET " + std::string(sim::kServiceBase) +
                         "login.do?loginCtxtInfo.userName=demo&loginCtxtInfo.userPassword=demo1234"
                         " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = raw.receive();
    const auto elapsed = std::chrono::steady_clock::now() - start;

    // The head ends at the first blank line; the body after it must still be the normal login
    // JSON.
    const auto split = answer.find("\r\n\r\n");
    ASSERT_NE(split, std::string::npos) << answer;
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << answer;
    EXPECT_NE(answer.find("X-Sim-Fault: trickle"), std::string::npos);
    EXPECT_EQ(json::parse(answer.substr(split + 4))["resultTypper"]["typedObject"]["resultCode"],
              1);
    // N bytes sent in pieces of kTricklePieceBytes have (N - 1) / kTricklePieceBytes pauses
    // between them. For example, if N were 1000 and a piece 100 bytes, that gives 9 pauses of 15
    // ms, or 135 ms. The check asks for 80 % of that, 108 ms.
    const auto pauses = (answer.size() - 1) / sim::http::Response::kTricklePieceBytes;
    EXPECT_GE(elapsed, std::chrono::milliseconds(pauses * pauseMs * 8 / 10)) << pauses;
    // The trickled answer comes from the real action, so the login took effect.
    EXPECT_TRUE(sim.world.isLoggedIn("demo"));
}

// A server told to stop waits out neither a long delay nor a long trickle.
TEST(FaultStop, StopEndsADelayOrATrickleAtOnce) {
    // Each case pairs a fault kind with the number of bytes that reach the client before the stop.
    struct Case {
        const char* kind;
        std::size_t firstBytes; // what the client has before the stop
    };
    // A delay sends nothing while it waits. A trickle sends its first piece and then pauses.
    for (const Case& c :
         {Case{"delay", 0}, Case{"trickle", sim::http::Response::kTricklePieceBytes}}) {
        SCOPED_TRACE(c.kind);
        SimHarness sim;
        // A 60000 ms wait with no count would hold the request for a minute if stop() waited it
        // out.
        sim.admin("POST", "faults", {{"path", "login.do"}, {"kind", c.kind}, {"delayMs", 60000}});
        RawClient raw(sim.port);
        ASSERT_TRUE(raw.send("GET " + std::string(sim::kServiceBase) +
                             "login.do HTTP/1.1\r\nHost: x\r\n\r\n"));
        // receive(500) returns after half a second of quiet, which shows the server is in the
        // middle of the wait.
        EXPECT_EQ(raw.receive(500).size(), c.firstBytes);
        const auto start = std::chrono::steady_clock::now();
        sim.server->stop();
        // Stopping must take under two seconds, so the wait is cut short rather than sat through.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    }
}

// Reset clears the faults and the logins and reloads the vehicle data, undoing the admin edit that
// set soc to 10.
TEST_F(Faults, ResetRestoresDataAndClearsFaults) {
    sim.admin("POST", "faults", {{"path", "login.do"}, {"kind", "drop"}});
    sim.world.login("demo", "demo1234");
    sim.admin("POST", "vehicles/2001", {{"soc", 10}});
    EXPECT_EQ(sim.admin("POST", "reset")["reset"], true);
    EXPECT_TRUE(sim.admin("GET", "faults").empty());
    EXPECT_FALSE(sim.world.isLoggedIn("demo"));
    const auto state = sim.admin("GET", "state");
    // The first vehicle reports the loaded charge of 62 again rather than the edited 10.
    EXPECT_EQ(state["vehicles"][0]["soc"], 62.0);
}

TEST_F(Faults, ConnectionsHaveNagleOff) {
    const auto connection = sim.admin("GET", "connection");
    // tcpNoDelay true means Nagle's algorithm is off, so small writes such as trickle pieces are
    // sent without being held back.
    EXPECT_EQ(connection["tcpNoDelay"], true) << connection.dump();
}

TEST(AdminAccess, OnlyLoopbackPeersCount) {
    for (const char* yes : {"127.0.0.1", "127.8.9.1", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(sim::SimServer::isLoopback(yes)) << yes;
    for (const char* no :
         {"10.0.0.1", "192.168.1.127", "::ffff:10.0.0.1", "fe80::1", "", "0.0.0.0"})
        EXPECT_FALSE(sim::SimServer::isLoopback(no)) << no;
}

} // namespace
} // namespace simtest
