/*
 * Turns the text of a message sent to an on-board unit into a Command, and a Command back into
 * text the unit accepts, plain or masked. parseSms trims the text, unwraps and checks a masked
 * form, then hands the plain text to parsePlain. parsePlain matches the fixed phrases exactly and
 * the ASCII keywords case-insensitively, word by word. maskSms is built from plainSms and the same
 * checksum that parseSms verifies, so a masked text made here passes that check.
 */
#include "sim/SmsCodec.h"

#include <charconv>
#include <cstdio>
#include <vector>

namespace sim {

namespace {

// Only space, tab, CR and LF count as blanks; other whitespace stays in place.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Changes only the ASCII letters a to z, so the bytes of multi-byte UTF-8 characters pass through
// unchanged.
std::string upperAscii(std::string_view text) {
    std::string out(text);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Splits on runs of spaces and tabs only: "AC  20" gives two words, and an inner newline stays
// part of a word.
std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            if (!current.empty())
                out.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        out.push_back(std::move(current));
    return out;
}

// Succeeds only when the whole text is a number: "20x", an empty text, a leading '+' or a value
// beyond the int64 range all fail. A leading '-' parses and is left to the callers' range checks.
bool toInt(const std::string& text, std::int64_t& value) {
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

// For "STOP" the bytes add to 326, giving 70, written as hex 46.
unsigned checksum(std::string_view text) {
    unsigned sum = 0;
    for (unsigned char c : text)
        sum += c;
    return sum % 256;
}

SmsParse command(Command c) {
    return SmsParse{SmsParse::Status::Command, c};
}

// The fixed phrases are compared whole and exactly, before any case change.
SmsParse parsePlain(std::string_view body) {
    const std::string text(body);
    if (text == "充电")
        return command({CommandKind::Charge});
    if (text == "停止" || text == "停止充电")
        return command({CommandKind::Stop});
    if (text == "开空调")
        return command({CommandKind::AirConditioner});
    if (text == "预热")
        return command({CommandKind::BookHeat});
    if (text == "取消预热")
        return command({CommandKind::CancelHeat});
    if (text == "查询" || text == "状态")
        return command({CommandKind::Query});

    const auto w = words(upperAscii(body));
    if (w.empty())
        return {};
    std::int64_t number = 0;
    if (w[0] == "CHG") {
        if (w.size() == 1)
            return command({CommandKind::Charge});
        // "CHG 0" is not an immediate charge: it falls through as unknown.
        if (w.size() == 2 && toInt(w[1], number) && number > 0 && number <= 86400)
            return command({CommandKind::Charge, number});
    } else if (w[0] == "STOP" && w.size() == 1) {
        return command({CommandKind::Stop});
    } else if (w[0] == "AC") {
        if (w.size() == 1)
            return command({CommandKind::AirConditioner});
        if (w.size() == 2 && toInt(w[1], number) && number >= 16 && number <= 32)
            return command({CommandKind::AirConditioner, 0, static_cast<int>(number)});
    } else if (w[0] == "HEAT" && w.size() == 2) {
        if (w[1] == "H" || w[1] == "L")
            return command({CommandKind::BookHeat, 0, 18, w[1] == "H" ? 'h' : 'l'});
        if (w[1] == "OFF")
            return command({CommandKind::CancelHeat});
    } else if ((w[0] == "QUERY" || w[0] == "STATUS") && w.size() == 1) {
        return command({CommandKind::Query});
    }
    // A known keyword with the wrong number of words or an out-of-range number ends here, with the
    // default status Unknown.
    return {};
}

} // namespace

SmsParse parseSms(std::string_view body) {
    body = trim(body);
    if (body.empty())
        return SmsParse{SmsParse::Status::Empty, {}};
    constexpr std::string_view prefix = "EVR#";
    // A lower-case "evr#" also opens a masked text.
    if (body.size() >= prefix.size() && upperAscii(body.substr(0, prefix.size())) == prefix) {
        const auto rest = body.substr(prefix.size());
        const auto hash = rest.find('#');
        // Requires an even count of digits before the '#' and exactly two after it; this also
        // keeps the reads of rest[hash + 1] and rest[hash + 2] inside the text.
        if (hash == std::string_view::npos || hash % 2 != 0 || rest.size() - hash - 1 != 2)
            return SmsParse{SmsParse::Status::BadMask, {}};
        std::string plain;
        for (std::size_t i = 0; i < hash; i += 2) {
            const int hi = hexDigit(rest[i]);
            const int lo = hexDigit(rest[i + 1]);
            if (hi < 0 || lo < 0)
                return SmsParse{SmsParse::Status::BadMask, {}};
            plain += static_cast<char>(hi * 16 + lo);
        }
        const int hi = hexDigit(rest[hash + 1]);
        const int lo = hexDigit(rest[hash + 2]);
        if (hi < 0 || lo < 0 || static_cast<unsigned>(hi * 16 + lo) != checksum(plain))
            return SmsParse{SmsParse::Status::BadMask, {}};
        // A masked text that passes the checksum but names no command counts as BadMask, not
        // Unknown.
        auto parsed = parsePlain(trim(plain));
        if (parsed.status != SmsParse::Status::Command)
            parsed.status = SmsParse::Status::BadMask;
        return parsed;
    }
    return parsePlain(body);
}

std::string plainSms(const Command& c) {
    switch (c.kind) {
    case CommandKind::Charge:
        return c.delaySeconds > 0 ? "CHG " + std::to_string(c.delaySeconds) : "CHG";
    case CommandKind::Stop:
        return "STOP";
    case CommandKind::AirConditioner:
        // The temperature is always written, so a parsed bare "AC" comes back as "AC 18".
        return "AC " + std::to_string(c.temperature);
    case CommandKind::BookHeat:
        return c.level == 'l' ? "HEAT L" : "HEAT H";
    case CommandKind::CancelHeat:
        return "HEAT OFF";
    case CommandKind::Query:
        return "QUERY";
    }
    return "QUERY";
}

// Every byte and the checksum are below 256, so each snprintf writes exactly two digits plus the
// terminator into the three-byte buffer.
std::string maskSms(const Command& c) {
    const auto plain = plainSms(c);
    std::string out = "EVR#";
    char hex[3];
    for (unsigned char ch : plain) {
        std::snprintf(hex, sizeof hex, "%02X", ch);
        out += hex;
    }
    std::snprintf(hex, sizeof hex, "%02X", checksum(plain));
    return out + "#" + hex;
}

std::string commandTitle(const Command& c) {
    switch (c.kind) {
    case CommandKind::Charge:
        return c.delaySeconds > 0 ? "预约充电" : "立即充电";
    case CommandKind::Stop:
        return "停止充电/关闭空调";
    case CommandKind::AirConditioner:
        return "开启空调";
    case CommandKind::BookHeat:
        return c.level == 'l' ? "冬季预热（低档）" : "冬季预热（高档）";
    case CommandKind::CancelHeat:
        return "取消冬季预热";
    case CommandKind::Query:
        return "状态查询";
    }
    return "状态查询";
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace sim
