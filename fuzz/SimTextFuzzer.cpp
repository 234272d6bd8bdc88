// The simulator's escaped text: percent-decoding, query strings and the "Cookie" header.

#include "fuzz/FuzzCheck.h"

#include "sim/HttpServer.h"
#include "sim/ServiceRouter.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Decoding never grows a text, and a text without "%" (and "+", for a query) is kept.
    const std::string path = sim::http::percentDecoded(text, sim::http::Plus::Kept);
    const std::string form = sim::http::percentDecoded(text, sim::http::Plus::Blank);
    FUZZ_CHECK(path.size() <= text.size() && form.size() == path.size());
    if (text.find('%') == std::string::npos) {
        FUZZ_CHECK(path == text);
        if (text.find('+') == std::string::npos)
            FUZZ_CHECK(form == text);
    }

    // Every parameter comes from the part after the first "?".
    const auto query = sim::http::queryOf(text);
    const auto mark = text.find('?');
    if (mark == std::string::npos)
        FUZZ_CHECK(query.empty());
    std::size_t decodedBytes = 0;
    for (const auto& [key, value] : query)
        decodedBytes += key.size() + value.size();
    FUZZ_CHECK(mark == std::string::npos || decodedBytes <= text.size() - mark - 1);

    // A cookie's value is a piece of the header, quotes and trailing blanks taken off.
    for (const char* name : {"username", "", "a"}) {
        const std::string value = sim::ServiceRouter::cookieValue(text, name);
        FUZZ_CHECK(value.size() <= text.size());
        FUZZ_CHECK(value.empty() || text.find(value) != std::string::npos);
    }
    return 0;
}
