// The simulator's fault descriptions, from the command line and from the admin endpoint: a
// fault is refused with a reason or accepted within its limits, and an accepted one comes back
// whole from the list of faults in force.

#include "fuzz/FuzzCheck.h"

#include "sim/Faults.h"
#include "sim/ServiceRouter.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace {

void checkAccepted(const std::optional<sim::Fault>& fault, const std::string& error) {
    if (!fault) {
        FUZZ_CHECK(!error.empty());
        return;
    }
    FUZZ_CHECK(!fault->path.empty() && fault->path != "/");
    FUZZ_CHECK(!fault->path.starts_with("/sim/admin"));
    FUZZ_CHECK(fault->delayMs >= 0 && fault->delayMs <= sim::Faults::kMaxDelayMs);
    FUZZ_CHECK(fault->remaining == -1 || fault->remaining > 0);
    FUZZ_CHECK(fault->location.find_first_of("\r\n") == std::string::npos);
    if (fault->kind == sim::Fault::Kind::Status)
        FUZZ_CHECK(fault->status >= 100 && fault->status <= 999);
    if (fault->kind == sim::Fault::Kind::Redirect)
        FUZZ_CHECK(fault->status >= 300 && fault->status <= 399);

    // Listed and read back, it is the same fault, and it hits a request below its path.
    sim::Faults faults;
    FUZZ_CHECK(faults.add(*fault));
    const nlohmann::json listed = faults.toJson();
    FUZZ_CHECK(listed.is_array() && listed.size() == 1);
    std::string again;
    const auto back = sim::Faults::fromJson(listed[0], again);
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(back->path == fault->path && back->kind == fault->kind &&
               back->status == fault->status && back->body == fault->body &&
               back->delayMs == fault->delayMs && back->location == fault->location &&
               back->remaining == fault->remaining);
    const std::string requestPath =
        fault->path.starts_with("/") ? fault->path : std::string(sim::kServiceBase) + fault->path;
    FUZZ_CHECK(faults.take(requestPath).has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string error;
    checkAccepted(sim::Faults::fromSpec(text, error), error);

    // The server refuses a body nested deeper than this before it is parsed.
    if (sim::nestsDeeperThan(text, sim::kMaxJsonDepth))
        return 0;
    const nlohmann::json body = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!body.is_discarded()) {
        error.clear();
        checkAccepted(sim::Faults::fromJson(body, error), error);
    }
    return 0;
}
