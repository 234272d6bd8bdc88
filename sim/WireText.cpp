/*
 * Decodes percent escapes, with "+" read as a blank for form-encoded text or kept as is otherwise,
 * and splits a request target's query into decoded key and value pairs. One helper serves both
 * decoders, and queryOf sends every key and value through the form-encoded one.
 */
#include "sim/WireText.h"

#include "sim/SmsCodec.h"

namespace sim {

namespace {

std::string decoded(std::string_view text, bool plusIsBlank) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs both digits inside the text, so "%4" at the end or "%4G" is copied as it
        // stands.
        if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += plusIsBlank && text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

} // namespace

std::string percentDecoded(std::string_view text) {
    return decoded(text, false);
}

std::string queryDecoded(std::string_view text) {
    return decoded(text, true);
}

std::multimap<std::string, std::string> queryOf(std::string_view target) {
    std::multimap<std::string, std::string> query;
    const auto mark = target.find('?');
    if (mark == std::string_view::npos)
        return query;
    std::size_t pos = mark + 1;
    // The last pair ends at the text's end, so pos passes size() by one and the loop stops;
    // "?a=1&&b" gives a=1 and b with an empty value, and the empty pair between them is skipped.
    while (pos <= target.size()) {
        auto end = target.find('&', pos);
        if (end == std::string_view::npos)
            end = target.size();
        const auto pair = target.substr(pos, end - pos);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            query.emplace(queryDecoded(pair.substr(0, eq)),
                          eq == std::string_view::npos ? std::string()
                                                       : queryDecoded(pair.substr(eq + 1)));
        }
        pos = end + 1;
    }
    return query;
}

} // namespace sim
