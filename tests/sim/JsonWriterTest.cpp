// The service's answers are written as text without a tree: what they write must be what
// nlohmann's dump writes for the same values, byte for byte, hostile texts included.

#include "sim/JsonWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <string>

namespace {

using nlohmann::json;

std::string dumped(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string written(const std::string& text) {
    std::string out;
    sim::appendJsonString(out, text);
    return out;
}

const std::string kUtf8Texts[] = {
    "",
    "plain",
    "粤BD20033 充电中",
    "quote \" backslash \\ slash /",
    std::string("\x00\x01\x1f\x7f", 4),
    "\b\f\n\r\t",
    "\xf0\x9f\x9a\x97 four bytes",
};

TEST(JsonWriter, TextsAreEscapedAsNlohmannEscapesThem) {
    const std::string notUtf8[] = {
        // Stray continuation, overlong, surrogate, past U+10FFFF, cut short.
        "a\x80z",           "\xc0\xaf",         "\xe0\x80\xaf", "\xed\xa0\x80",
        "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "cut \xe7\xb2", "\xff\xfe",
    };
    for (const auto cases :
         {std::span<const std::string>(kUtf8Texts), std::span<const std::string>(notUtf8)})
        for (const auto& text : cases)
            EXPECT_EQ(written(text), dumped(text));
}

// The size a text takes in JSON (what bounds the simulator's lists) is the size written, for
// every text that is UTF-8.
TEST(JsonWriter, TheSizeOfATextIsTheSizeWritten) {
    for (const auto& text : kUtf8Texts)
        EXPECT_EQ(sim::jsonTextSize(text) + 2, written(text).size()) << written(text);
    EXPECT_EQ(sim::jsonTextSize(std::string(1000, '\x02')), 6000u);
}

TEST(JsonWriter, RandomBytesAreWrittenAsNlohmannWritesThem) {
    std::mt19937 random(20261213);
    // Mostly bytes that start or continue UTF-8 sequences, so that both valid and broken ones
    // come up often.
    const unsigned char alphabet[] = {'a',  '"',  '\\', 0x00, 0x1f, 0x7f, 0x80, 0x9f, 0xa0,
                                      0xbf, 0xc2, 0xdf, 0xe0, 0xed, 0xef, 0xf0, 0xf4, 0xf5};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += static_cast<char>(alphabet[pick(random)]);
        ASSERT_EQ(written(text), dumped(text));
    }
}

TEST(JsonWriter, ObjectsAndArraysNestWithTheirNumbersAsNlohmannWritesThem) {
    sim::JsonObject row;
    row.add("id", std::int64_t{10001}).add("name", "粤BD20033");
    sim::JsonArray rows;
    rows.add(row).add(sim::JsonObject());
    sim::JsonObject all;
    all.add("small", -7)
        .add("large", std::numeric_limits<std::int64_t>::min())
        .add("count", std::numeric_limits<std::uint64_t>::max())
        .add("latitude", 22.543096)
        .add("whole", 3.0)
        .add("tiny", 1e-7)
        .add("huge", 1e300)
        .add("yes", true)
        .add("no", false)
        .add("rows", rows)
        .add("none", sim::JsonArray())
        .add("empty", sim::JsonObject());
    const json expected = {{"small", -7},
                           {"large", std::numeric_limits<std::int64_t>::min()},
                           {"count", std::numeric_limits<std::uint64_t>::max()},
                           {"latitude", 22.543096},
                           {"whole", 3.0},
                           {"tiny", 1e-7},
                           {"huge", 1e300},
                           {"yes", true},
                           {"no", false},
                           {"rows", {{{"id", 10001}, {"name", "粤BD20033"}}, json::object()}},
                           {"none", json::array()},
                           {"empty", json::object()}};
    // Members keep the order they were added in; nlohmann sorts them, so compare the parsed
    // values and the text of each number.
    EXPECT_EQ(json::parse(all.text()), expected);
    const auto text = all.text();
    for (const auto& [key, value] : expected.items()) {
        if (!value.is_number())
            continue;
        EXPECT_NE(text.find('"' + key + "\":" + value.dump()), std::string::npos) << key;
    }
}

} // namespace
