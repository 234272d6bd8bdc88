#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace sim {

class JsonArray;

// A JSON object written as it is built: the service's answers go out as text without a tree to
// build, walk and free. Members keep the order they are added in; their keys are the service's
// own names, plain ASCII, written as they are. Texts are written as
// nlohmann's dump writes them with error_handler_t::replace (bytes that are not UTF-8 replaced),
// numbers as nlohmann writes them.
class JsonObject {
public:
    JsonObject& add(std::string_view key, std::string_view text);
    JsonObject& add(std::string_view key, const char* text) {
        return add(key, std::string_view(text));
    }
    JsonObject& add(std::string_view key, const std::string& text) {
        return add(key, std::string_view(text));
    }
    template <std::integral Number>
    requires(!std::same_as<Number, bool>) JsonObject& add(std::string_view key, Number number) {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        member(key).append(digits, end);
        return *this;
    }
    JsonObject& add(std::string_view key, double number);
    JsonObject& add(std::string_view key, bool flag);
    JsonObject& add(std::string_view key, const JsonObject& object);
    JsonObject& add(std::string_view key, const JsonArray& array);

    // The object's text.
    std::string text() const;

private:
    friend class JsonArray;
    std::string& member(std::string_view key);
    void appendTo(std::string& out) const;

    std::string m_members; // "key":value pairs, comma separated
};

// A JSON array of objects, written as it is built.
class JsonArray {
public:
    JsonArray& add(const JsonObject& object);
    std::string text() const;

private:
    friend class JsonObject;
    void appendTo(std::string& out) const;

    std::string m_items; // the objects' texts, comma separated
};

// Appends text as a JSON string, quotes included.
void appendJsonString(std::string& out, std::string_view text);
// About the bytes text takes as a JSON string, quotes excluded: escapes counted whole (six bytes
// for most control characters), a byte that is not UTF-8 as one.
std::size_t jsonTextSize(std::string_view text);

} // namespace sim
