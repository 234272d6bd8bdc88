/*
 * Runs the simulator inside the test process: a SimWorld over a fleet and a SimClock, a SimServer
 * bound to a loopback port the system picks, and helpers that call it. Each helper opens a fresh
 * httplib client and passes the answer through parsed, so a failed call comes back as JSON null
 * instead of throwing. While the server runs, tests may also reach clock, world, faults and the
 * captured log directly.
 */
#pragma once

// An in-process evremote-sim for the simulator's own tests: the demo data, a clock that stands
// still unless a test moves it, the HTTP server on an ephemeral loopback port, and a client.

#include "sim/Faults.h"
#include "sim/Fleet.h"
#include "sim/ServiceRouter.h"
#include "sim/SimClock.h"
#include "sim/SimServer.h"
#include "sim/SimWorld.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <sstream>
#include <string>

namespace simtest {

using nlohmann::json;

// 2026-01-01 08:00:00 UTC, a Thursday.
inline constexpr double kStart = 1767254400;

// A fleet that fails to load records a non-fatal test failure with its error and yields an empty
// Fleet, so the harness is still built and the test goes on.
inline sim::Fleet demoFleet() {
    auto load = sim::loadFleet(EVREMOTE_SIM_DATA);
    if (!load.fleet)
        ADD_FAILURE() << load.error;
    return load.fleet.value_or(sim::Fleet{});
}

class SimHarness {
public:
    // Port 0 lets bind report the port actually taken. A failed bind only marks the test failed,
    // and start is still called.
    explicit SimHarness(sim::Fleet fleet = demoFleet(), sim::http::Limits limits = {})
        : clock(kStart, 1, [] { return 0.0; }), world(std::move(fleet), clock) {
        sim::SimServer::Options options;
        options.port = 0;
        options.log = &log;
        options.limits = limits;
        server = std::make_unique<sim::SimServer>(world, faults, options);
        port = server->bind();
        EXPECT_GT(port, 0) << server->error();
        server->start();
    }
    ~SimHarness() { server->stop(); }

    // Each call gets a new client bound to the harness port, so no connection is shared between
    // calls; ten seconds of reading is the longest any call waits.
    std::unique_ptr<httplib::Client> client() const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port);
        // Watchdog: no call of a test waits longer than this.
        c->set_connection_timeout(5, 0);
        c->set_read_timeout(10, 0);
        c->set_write_timeout(5, 0);
        return c;
    }

    // A ".do" action; the answer's JSON, or null when the answer is not JSON or failed.
    json get(const std::string& action, const httplib::Params& params,
             const std::string& user = {}) const {
        httplib::Headers headers;
        if (!user.empty())
            headers.emplace("Cookie", "username=" + user);
        const auto res = client()->Get((sim::kServiceBase + action).c_str(), params, headers);
        return parsed(res);
    }

    // A command: a JSON body posted to its action path.
    json post(const std::string& action, const json& body, const std::string& user = {}) const {
        httplib::Headers headers;
        if (!user.empty())
            headers.emplace("Cookie", "username=" + user);
        const auto res = client()->Post((sim::kServiceBase + action).c_str(), headers, body.dump(),
                                        "application/json; charset=utf-8");
        return parsed(res);
    }

    json login(const std::string& user = "demo", const std::string& password = "demo1234") const {
        return get("login.do", {{"loginCtxtInfo.userName", user},
                                {"loginCtxtInfo.userPassword", password},
                                {"loginCtxtInfo.userNam", ""}});
    }

    // When the request fails, get yields null, and indexing a non-const null json turns it into an
    // object. So the report comes back null instead of throwing.
    json report(const std::string& autoID, const std::string& user = "demo") const {
        return get("queryLatestSummaryReportByAutoId.do", {{"vehicleCtxtInfo.autoID", autoID}},
                   user)["resultTypper"]["typedObject"];
    }

    json admin(const std::string& method, const std::string& what, const json& body = {}) const {
        const auto path = "/sim/admin/" + what;
        httplib::Result res = method == "GET" ? client()->Get(path.c_str())
                              : method == "DELETE"
                                  ? client()->Delete(path.c_str())
                                  : client()->Post(path.c_str(), body.dump(), "application/json");
        return parsed(res);
    }

    json sms(const std::string& recipient, const std::string& text,
             const std::string& sender = "13800138000") const {
        return parsed(client()->Post(
            "/sim/sms", json{{"recipient", recipient}, {"body", text}, {"sender", sender}}.dump(),
            "application/json"));
    }

    // Only a transport failure or a body that is not JSON gives null. The status is not checked,
    // so an error answer with a JSON body is returned as it is.
    static json parsed(const httplib::Result& res) {
        if (!res)
            return nullptr;
        try {
            return json::parse(res->body);
        } catch (const json::exception&) {
            return nullptr;
        }
    }

    // Field order matters: world is built from clock, and server is given world, faults and a
    // pointer to log.
    sim::SimClock clock;
    sim::SimWorld world;
    sim::Faults faults;
    std::ostringstream log;
    std::unique_ptr<sim::SimServer> server;
    int port = -1;
};

} // namespace simtest
