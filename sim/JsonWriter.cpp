/*
 * Writes JSON text straight into strings as values are added, with no tree in between.
 * JsonObject::member appends the comma, quoted key and colon to the object's buffer and hands that
 * buffer back, so each add overload writes its value right after it. Nested objects and arrays are
 * copied in by appendTo, which adds their braces or brackets. appendJsonString escapes text on a
 * fast path and falls back to nlohmann only when it meets bytes that are not UTF-8, and
 * jsonTextSize estimates the escaped length without writing anything.
 */
#include "sim/JsonWriter.h"

#include <nlohmann/json.hpp>

namespace sim {

namespace {

// The length of the UTF-8 sequence that starts text (at least 2 bytes, its lead byte at or above
// 0x80), or 0 when it is not well-formed: a stray continuation byte, an overlong form, a
// surrogate, past U+10FFFF, or cut short.
std::size_t sequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // For lead 0xE0 the second byte must be at least 0xA0, so E0 80 80 (an overlong U+0000)
        // returns 0. For 0xED it must be at most 0x9F, which shuts out the surrogates that start
        // at ED A0 80.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // Likewise F0 needs at least 0x90, since anything lower would fit in three bytes, and F4
        // at most 0x8F, since F4 90 80 80 would be U+110000.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size check comes before byte(1), so a sequence cut short at the end of text is refused
    // without reading past it.
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    return length;
}

void appendEnclosed(std::string& out, char open, const std::string& inner, char close) {
    out += open;
    out += inner;
    out += close;
}

std::string enclosed(char open, const std::string& inner, char close) {
    std::string out;
    out.reserve(inner.size() + 2);
    appendEnclosed(out, open, inner, close);
    return out;
}

} // namespace

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    // start lets the fallback below discard whatever this call has already appended, so out never
    // keeps a half-escaped string.
    const auto start = out.size();
    out += '"';
    std::size_t from = 0; // the start of the run of bytes written as they are
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // A valid sequence stays in the verbatim run and the loop jumps past its continuation
            // bytes: for C3 A9 the length is 2, so i advances by 1 here and 1 more in the loop.
            const auto length = sequenceLength(text.substr(i));
            if (length == 0) {
                // Rare (a hostile name or path): nlohmann's own replacement of the bad bytes.
                out.resize(start);
                // nlohmann escapes the whole text again, with ensure_ascii false so that the valid
                // non-ASCII bytes stay raw, as on the fast path.
                out += nlohmann::json(std::string(text))
                           .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                return;
            }
            i += length - 1;
            continue;
        }
        // Printable ASCII, 0x7F included, needs no escape and simply extends the run.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text, from, i - from);
        from = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out.append(text, from);
    out += '"';
}

std::size_t jsonTextSize(std::string_view text) {
    std::size_t size = text.size();
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Each of these seven bytes takes a two-byte escape, one more than the byte itself, and
        // any other control byte takes six, five more. For the three bytes a, newline and 0x01 the
        // size is 3 + 1 + 5 = 9.
        if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t')
            size += 1;
        else if (c < 0x20)
            size += 5;
    }
    return size;
}

std::string& JsonObject::member(std::string_view key) {
    // The first member reserves room and each later member gets a comma first. The key is written
    // without escaping, so it must need none.
    if (m_members.empty())
        m_members.reserve(256); // most answers fit
    else
        m_members += ',';
    m_members += '"';
    m_members += key;
    m_members += "\":";
    return m_members;
}

JsonObject& JsonObject::add(std::string_view key, std::string_view text) {
    appendJsonString(member(key), text);
    return *this;
}

JsonObject& JsonObject::add(std::string_view key, double number) {
    // nlohmann writes NaN and the infinities as null, so the output stays valid JSON.
    member(key) += nlohmann::json(number).dump();
    return *this;
}

JsonObject& JsonObject::add(std::string_view key, bool flag) {
    member(key) += flag ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::add(std::string_view key, const JsonObject& object) {
    object.appendTo(member(key));
    return *this;
}

JsonObject& JsonObject::add(std::string_view key, const JsonArray& array) {
    array.appendTo(member(key));
    return *this;
}

void JsonObject::appendTo(std::string& out) const {
    // Appends into the parent's buffer, so nesting costs one copy of the members and no temporary
    // string.
    appendEnclosed(out, '{', m_members, '}');
}

std::string JsonObject::text() const {
    return enclosed('{', m_members, '}');
}

JsonArray& JsonArray::add(const JsonObject& object) {
    // A comma goes before every object but the first, so an empty array is written as [].
    if (!m_items.empty())
        m_items += ',';
    object.appendTo(m_items);
    return *this;
}

void JsonArray::appendTo(std::string& out) const {
    appendEnclosed(out, '[', m_items, ']');
}

std::string JsonArray::text() const {
    return enclosed('[', m_items, ']');
}

} // namespace sim
