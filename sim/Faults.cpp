/*
 * Turns fault descriptions, given either as JSON objects or as command-line specs, into Fault
 * values and passes each one through the same checks. It then keeps the accepted faults in a
 * mutex-guarded list whose size is bounded by count and by encoded bytes. Request handling calls
 * take with the request path: the first stored fault that matches in insertion order is returned
 * as a copy. Its remaining count goes down by one, and the fault leaves the list when that count
 * reaches zero. Listing and clearing run under the same lock, and the byte total is adjusted
 * whenever the list grows or shrinks.
 */
#include "sim/Faults.h"

#include "sim/JsonWriter.h"
#include "sim/ServiceRouter.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace sim {

using nlohmann::json;

namespace {

// The lowercase "notjson" is accepted besides "notJson" so that command-line specs can be typed in
// lowercase; every other name must match exactly, and an unknown name gives nothing, which both
// callers report as an error.
std::optional<Fault::Kind> kindOf(const std::string& name) {
    if (name == "status")
        return Fault::Kind::Status;
    if (name == "notJson" || name == "notjson")
        return Fault::Kind::NotJson;
    if (name == "delay")
        return Fault::Kind::Delay;
    if (name == "drop")
        return Fault::Kind::Drop;
    if (name == "redirect")
        return Fault::Kind::Redirect;
    if (name == "trickle")
        return Fault::Kind::Trickle;
    return std::nullopt;
}

// The whole text must be one decimal int: empty text, a leading "+" or blank, trailing characters,
// or an overflow all give nothing, while "-5" parses and is left for checked to judge.
std::optional<int> number(const std::string& text) {
    int value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// An optional whole-number field of a fault object; a float, a text or a number beyond int is
// refused rather than converted.
bool intField(const json& object, const char* key, int fallback, int& out, std::string& error) {
    // A missing key takes the fallback, so an absent "count" becomes -1, meaning unlimited.
    const auto it = object.find(key);
    if (it == object.end()) {
        out = fallback;
        return true;
    }
    // nlohmann stores a non-negative literal as unsigned, and is_number_integer is also true for
    // unsigned values, so those are routed to the second branch; for example -1 is taken here, and
    // 3000000000 goes there and is refused.
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        const auto v = it->get<std::int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
            out = static_cast<int>(v);
            return true;
        }
    } else if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            out = static_cast<int>(v);
            return true;
        }
    }
    // The error text names the key; the caller stops at the first field that fails.
    error = std::string("\"") + key + "\" must be a whole number within range";
    return false;
}

// With the fault path "login.do", a request path matches when it starts with kServiceBase followed
// by "login.do"; it is a plain prefix test, so "/a" also matches "/ab".
bool matches(const std::string& faultPath, const std::string& requestPath) {
    if (faultPath.starts_with("/"))
        return requestPath.starts_with(faultPath);
    const std::string base = kServiceBase;
    return requestPath.starts_with(base) && requestPath.substr(base.size()).starts_with(faultPath);
}

// Order matters here: the redirect default is filled in before the redirect range is checked. On
// success the fault is returned with error left untouched.
std::optional<Fault> checked(Fault fault, std::string& error) {
    // An empty path, or "/", would match every request.
    if (fault.path.empty() || fault.path == "/") {
        error = "a fault needs a path";
        return std::nullopt;
    }
    if (fault.path.starts_with("/sim/admin")) {
        error = "the admin endpoints cannot be faulted";
        return std::nullopt;
    }
    if (fault.kind == Fault::Kind::Status && (fault.status < 100 || fault.status > 999)) {
        error = "a status fault needs a status from 100 to 999";
        return std::nullopt;
    }
    // A redirect status of zero, whether omitted or given as 0, becomes 302 and then passes the
    // range check below.
    if (fault.kind == Fault::Kind::Redirect && fault.status == 0)
        fault.status = 302;
    if (fault.kind == Fault::Kind::Redirect && (fault.status < 300 || fault.status > 399)) {
        error = "a redirect needs a status from 300 to 399";
        return std::nullopt;
    }
    // Only the delay and trickle kinds are bounded; other kinds keep whatever delayMs they were
    // given.
    if ((fault.kind == Fault::Kind::Delay || fault.kind == Fault::Kind::Trickle) &&
        (fault.delayMs < 0 || fault.delayMs > Faults::kMaxDelayMs)) {
        error = "a delay must lie between 0 and 120000 ms";
        return std::nullopt;
    }
    // The location is sent as a header value, so a line break would end that header line.
    if (fault.location.find_first_of("\r\n") != std::string::npos) {
        error = "a location cannot hold line breaks";
        return std::nullopt;
    }
    // -1 means until cleared; any value from 1 up is a use count.
    if (fault.remaining == 0 || fault.remaining < -1) {
        error = "a count must be positive";
        return std::nullopt;
    }
    return fault;
}

} // namespace

// This is the inverse of kindOf, with the camel-case "notJson" spelling; the final return is
// reached only for a value outside the enum.
const char* Faults::kindName(Fault::Kind kind) {
    switch (kind) {
    case Fault::Kind::Status:
        return "status";
    case Fault::Kind::NotJson:
        return "notJson";
    case Fault::Kind::Delay:
        return "delay";
    case Fault::Kind::Drop:
        return "drop";
    case Fault::Kind::Redirect:
        return "redirect";
    case Fault::Kind::Trickle:
        return "trickle";
    }
    return "status";
}

namespace {

// The same measure is used in add and take, so m_bytes returns exactly to its earlier value when a
// fault leaves the list.
std::size_t bytesOf(const Fault& fault) {
    return jsonTextSize(fault.body) + jsonTextSize(fault.location) + jsonTextSize(fault.path);
}

} // namespace

// Returns false when 64 faults are already held, or when this fault's bytes would push the total
// past kMaxBytes.
bool Faults::add(Fault fault) {
    std::lock_guard lock(m_mutex);
    const auto bytes = bytesOf(fault);
    if (m_faults.size() >= kMaxFaults || m_bytes + bytes > kMaxBytes)
        return false;
    m_bytes += bytes;
    m_faults.push_back(std::move(fault));
    return true;
}

void Faults::clear() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    m_bytes = 0;
}

// The copy is taken before the decrement, so a fault with count 1 is returned with remaining 1
// while its entry is erased. An unlimited fault (-1) is never decremented. The loop returns right
// after erase, so the invalidated iterator is never used again.
std::optional<Fault> Faults::take(const std::string& requestPath) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (!matches(it->path, requestPath))
            continue;
        Fault fault = *it;
        if (it->remaining > 0 && --it->remaining == 0) {
            m_bytes -= bytesOf(*it);
            m_faults.erase(it);
        }
        return fault;
    }
    return std::nullopt;
}

// Each fault is written with its remaining uses under the key "count", matching the key fromJson
// reads.
json Faults::toJson() const {
    std::lock_guard lock(m_mutex);
    json list = json::array();
    for (const auto& f : m_faults)
        list.push_back({{"path", f.path},
                        {"kind", kindName(f.kind)},
                        {"status", f.status},
                        {"body", f.body},
                        {"delayMs", f.delayMs},
                        {"location", f.location},
                        {"count", f.remaining}});
    return list;
}

// json::value throws when a key exists with the wrong type, for example "path": 5, and the catch
// below turns that into an error text. A missing "path" becomes empty and is refused by checked,
// and a missing "kind" is refused here.
std::optional<Fault> Faults::fromJson(const json& value, std::string& error) {
    if (!value.is_object()) {
        error = "a fault is a JSON object";
        return std::nullopt;
    }
    Fault fault;
    try {
        fault.path = value.value("path", std::string());
        const auto kind = kindOf(value.value("kind", std::string()));
        if (!kind) {
            error = "\"kind\" must be status, notJson, delay, drop, redirect or trickle";
            return std::nullopt;
        }
        fault.kind = *kind;
        // Defaults are status 0, delayMs 0 and count -1; intField writes its own error text.
        if (!intField(value, "status", 0, fault.status, error) ||
            !intField(value, "delayMs", 0, fault.delayMs, error) ||
            !intField(value, "count", -1, fault.remaining, error))
            return std::nullopt;
        fault.body = value.value("body", std::string());
        fault.location = value.value("location", std::string());
    } catch (const json::exception&) {
        error = "a fault field has the wrong type";
        return std::nullopt;
    }
    return checked(std::move(fault), error);
}

std::optional<Fault> Faults::fromSpec(const std::string& spec, std::string& error) {
    const auto eq = spec.find('=');
    if (eq == std::string::npos) {
        error = "a fault reads PATH=KIND[:ARGUMENT]";
        return std::nullopt;
    }
    Fault fault;
    fault.path = spec.substr(0, eq);
    const auto rest = spec.substr(eq + 1);
    const auto colon = rest.find(':');
    const auto kind = kindOf(rest.substr(0, colon));
    const auto argument = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    if (!kind) {
        error = "unknown fault kind in " + spec;
        return std::nullopt;
    }
    fault.kind = *kind;
    switch (fault.kind) {
    case Fault::Kind::Status:
        // An argument that is missing or not a number leaves status 0, which checked refuses as
        // out of range.
        fault.status = number(argument).value_or(0);
        break;
    case Fault::Kind::Delay:
    case Fault::Kind::Trickle: {
        const auto ms = number(argument);
        if (!ms) {
            error = std::string("a ") + kindName(fault.kind) +
                    " reads PATH=" + kindName(fault.kind) + ":MILLISECONDS";
            return std::nullopt;
        }
        fault.delayMs = *ms;
        break;
    }
    // NotJson and Redirect keep the argument as it stands, possibly empty, and Drop ignores it.
    case Fault::Kind::NotJson:
        fault.body = argument;
        break;
    case Fault::Kind::Redirect:
        fault.location = argument;
        break;
    case Fault::Kind::Drop:
        break;
    }
    return checked(std::move(fault), error);
}

} // namespace sim
