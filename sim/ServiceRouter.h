#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sim {

class SimWorld;

// The base path of every service action.
inline constexpr const char* kServiceBase = "/VEDIVUverirArorev/mobile/";

// How deep a request's JSON may nest: deeper ones are refused before anything reads them.
inline constexpr int kMaxJsonDepth = 64;

// Whether text, read as JSON, opens more than depth arrays and objects inside one another
// (brackets within strings do not count). Reads text once, without recursion.
bool nestsDeeperThan(std::string_view text, int depth);

// One call to the service, as the HTTP layer hands it over.
struct WireRequest {
    std::string method; // "GET" or "POST"
    std::string action; // the path below kServiceBase: "login.do", "smsctrl/v1/chg/10001/123"
    std::multimap<std::string, std::string> query;
    std::string body;
    std::string cookieHeader; // the request's "Cookie" header, if any
};

struct WireReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json;charset=UTF-8";
};

// The service's wire: which action answers under which path and method, the parameter keys it
// reads and the two answer envelopes it writes (the typed result of the ".do" actions and the
// flat status of the commands). Thread-safe as far as SimWorld is.
class ServiceRouter {
public:
    explicit ServiceRouter(SimWorld& world) : m_world(world) {}

    WireReply handle(const WireRequest& request);

    // The value of the "username" cookie of a "Cookie" header, empty when there is none.
    static std::string cookieValue(const std::string& cookieHeader, const std::string& name);

private:
    SimWorld& m_world;
};

} // namespace sim
