// The simulator's HTTP request head reader: any head is read or refused with 400, 413 or 431
// and a JSON reason, and a head it reads names a method, a target in origin form and a body
// within the limit.

#include "fuzz/FuzzCheck.h"

#include "sim/HttpServer.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace {

constexpr std::size_t kMaxBody = 1 << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The server hands over what precedes the first empty line, within its head limit.
    std::string head(reinterpret_cast<const char*>(data), size);
    head = head.substr(0, head.find("\r\n\r\n"));
    if (head.size() > sim::http::Server::kMaxHeadBytes)
        return -1;

    sim::http::Request request;
    sim::http::Response response;
    bool keepAlive = true;
    const auto length = sim::http::parseHead(head, kMaxBody, request, response, keepAlive);
    if (!length) {
        FUZZ_CHECK(response.status == 400 || response.status == 413 || response.status == 431);
        FUZZ_CHECK(nlohmann::json::accept(response.body));
        return 0;
    }
    FUZZ_CHECK(response.status == 200);
    FUZZ_CHECK(!request.method.empty() && request.target.starts_with("/"));
    FUZZ_CHECK(request.path.starts_with("/"));
    FUZZ_CHECK(*length <= kMaxBody);
    FUZZ_CHECK(request.headers.size() <= sim::http::Server::kMaxHeaderLines);
    for (const auto& [name, value] : request.headers) {
        FUZZ_CHECK(!name.empty() && name.find("\r\n") == std::string::npos);
        FUZZ_CHECK(value.find("\r\n") == std::string::npos);
        FUZZ_CHECK(request.hasHeader(name));
    }
    return 0;
}
