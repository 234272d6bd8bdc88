// The simulated service as a whole below the HTTP layer, on the demo data with the demo account
// logged in and a clock that stands still. An input is lines:
//
//   METHOD            "GET" or "POST" for a service call (ServiceRouter::handle);
//                     "SMS" for a text message to a vehicle (SimWorld::receiveSms);
//                     "PATCH" for a change of a vehicle (SimWorld::patchVehicle)
//   ACTION            the path below the service base; the recipient; the autoID
//   QUERY             the query string (without "?"); the sender
//   COOKIE            the "Cookie" header
//   BODY...           the rest: the request body; the message; the change as JSON
//
// Every answer is JSON with a status the server can send, whatever the body (nested however
// deep: the router refuses deeper than kMaxJsonDepth before it reads).

#include "fuzz/FuzzCheck.h"

#include "sim/Fleet.h"
#include "sim/HttpServer.h"
#include "sim/ServiceRouter.h"
#include "sim/SimClock.h"
#include "sim/SimWorld.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

struct Service {
    Service()
        : clock(1767254400, 1, [] { return 0.0; }), world(demoFleet(), clock), router(world) {}

    static sim::Fleet demoFleet() {
        auto load = sim::loadFleet(EVREMOTE_SIM_DATA);
        if (!load.fleet) {
            std::fprintf(stderr, "cannot load the demo data: %s\n", load.error.c_str());
            std::abort();
        }
        return *load.fleet;
    }

    sim::SimClock clock;
    sim::SimWorld world;
    sim::ServiceRouter router;
};

// The next line of rest (without its "\n"); rest moves past it.
std::string nextLine(std::string_view& rest) {
    const auto end = rest.find('\n');
    const std::string line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

bool isJson(const std::string& text) {
    return nlohmann::json::accept(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Service* service = new Service; // lives as long as the process
    sim::SimWorld& world = service->world;
    world.reset();
    const auto login = world.login("demo", "demo1234");
    FUZZ_CHECK(login.ok);

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string method = nextLine(rest);
    const std::string first = nextLine(rest);
    const std::string second = nextLine(rest);
    const std::string cookie = nextLine(rest);
    const std::string body(rest);

    if (method == "SMS") {
        (void)world.receiveSms(first, body, second);
    } else if (method == "PATCH") {
        // The server refuses such bodies before they are parsed.
        if (sim::nestsDeeperThan(body, sim::kMaxJsonDepth))
            return 0;
        const auto change = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
        (void)world.patchVehicle(first, change);
    } else {
        sim::WireRequest request;
        request.method = method;
        request.action = first;
        request.query = sim::http::queryOf("?" + second);
        request.cookieHeader = cookie;
        request.body = body;
        const sim::WireReply reply = service->router.handle(request);
        FUZZ_CHECK(reply.status >= 200 && reply.status <= 599);
        FUZZ_CHECK(isJson(reply.body));
    }
    // The admin view of the messages can be written whatever bytes they hold.
    (void)world.messagesJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
