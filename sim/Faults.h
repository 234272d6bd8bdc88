#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// A fault that the server plays instead of (or before) its normal answer, for tests.
struct Fault {
    enum class Kind {
        Status,   // answer with `status` and `body` (a small JSON error when empty)
        NotJson,  // answer 200 with `body` ("OK" when empty) as plain text
        Delay,    // wait `delayMs` milliseconds, then answer normally
        Drop,     // close the connection without answering
        Redirect, // answer `status` (302 when 0) with "Location: `location`" (the same address
                  // when empty)
        Trickle,  // answer normally, a few bytes at a time with `delayMs` milliseconds between
                  // the pieces
    };
    // A path that begins with "/" matches request paths beginning with it; any other path matches
    // the request paths below the service base that begin with it ("login.do", "smsctrl/v1/").
    std::string path;
    Kind kind = Kind::Status;
    int status = 0;
    std::string body;
    int delayMs = 0;
    std::string location;
    int remaining = -1; // how many requests it still hits; -1: until cleared
};

// The faults in force, first match wins. Thread-safe.
class Faults {
public:
    static constexpr int kMaxDelayMs = 120000;
    // The list's bounds: so many faults, with paths, bodies and locations of so many bytes
    // together, counted as the listing writes them (JSON), so that listing them stays quick.
    static constexpr std::size_t kMaxFaults = 64;
    static constexpr std::size_t kMaxBytes = 512 * 1024;

    // Adds a fault; false (and nothing added) past the bounds.
    bool add(Fault fault);
    void clear();
    // The fault for a request path, counted as used; nothing when none matches.
    std::optional<Fault> take(const std::string& requestPath);
    nlohmann::json toJson() const;

    // {"path": "...", "kind": "status|notJson|delay|drop|redirect|trickle", "status": 500,
    //  "body": "...", "delayMs": 2000, "location": "...", "count": 1}
    static std::optional<Fault> fromJson(const nlohmann::json& value, std::string& error);
    // "PATH=status:503", "PATH=notjson[:BODY]", "PATH=delay:MS", "PATH=drop",
    // "PATH=redirect[:LOCATION]", "PATH=trickle:MS", as given on the command line.
    static std::optional<Fault> fromSpec(const std::string& spec, std::string& error);
    static const char* kindName(Fault::Kind kind);

private:
    mutable std::mutex m_mutex;
    std::vector<Fault> m_faults;
    std::size_t m_bytes = 0;
};

} // namespace sim
