#pragma once

#include <map>
#include <string>
#include <string_view>

namespace sim {

// The escaped text forms that the simulator reads off the wire.

// Every "%" followed by two hexadecimal digits becomes that byte; anything else, a "%" without
// two digits included, stays as it is. Request paths and cookie values.
std::string percentDecoded(std::string_view text);
// As percentDecoded, with "+" read as a blank, as in a form-encoded query.
std::string queryDecoded(std::string_view text);
// The parameters of a request target's query string (what follows its first "?"): pairs split on
// "&", key and value on the first "=", both query-decoded; a pair without "=" has an empty value
// and an empty pair is skipped.
std::multimap<std::string, std::string> queryOf(std::string_view target);

} // namespace sim
