/*
 * Checks kit::Value against a sample answer and hand-built inputs. Each value is read as text, as
 * a clamped 64-bit or 32-bit whole number and as a double; missing levels, lists and plain values
 * read as nothing when subscripted by key. fromJson accepts only an object or an array and limits
 * nesting. Large answers must decode and write in linear time, with key order, duplicates, integer
 * precision and escaping kept. Dictionary order survives replace and remove, both below and above
 * the size where it starts keeping an index.
 */
#include "kit/foundation/Value.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/resource.h>

#include <limits>

using kit::Dictionary;
using kit::List;
using kit::Value;

namespace {

// CPU time of the calling thread, in milliseconds: what a computation costs, however loaded
// the machine is.
double threadCpuMillis() {
    // RUSAGE_THREAD counts only this thread, so work done by other threads in the process does not
    // enter the measurement.
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    // User plus system time: seconds times 1000 plus microseconds divided by 1000; for example, 1
    // s and 500 µs give 1000.5 ms.
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Each field under typedObject feeds one row of the reading table below. "big" is 2^53 + 1, a
// whole number that a double cannot hold exactly.
const Value kAnswer = Value::fromJson(R"({
    "resultTypper": {"objectType": 1, "typedObject": {
        "resultCode": 1, "statusCode": 200, "text200": "200", "mixed": "2a", "letters": "abc",
        "blank": "  -42 apples", "nullField": null, "yes": true, "no": false,
        "fraction": 2.9, "negFraction": -2.9, "big": 9007199254740993,
        "list": [1, 2], "dict": {"a": 1}, "real": " 31.25e1x", "whole": 200.0}}})");

// Subscripts through both wrapping levels. An absent name yields a nothing value instead of
// failing, which the "missing" row relies on.
Value field(const char* name) {
    return kAnswer["resultTypper"]["typedObject"][name];
}

} // namespace

TEST(Value, ReadersFollowTheAnswerReadingRules) {
    struct Case {
        const char* field;
        const char* text;
        qint64 whole;
        double real;
    };
    // Whole-number reading stops at the first character that does not continue the number and
    // truncates toward zero: "2a" gives 2, "  -42 apples" gives -42, " 31.25e1x" gives 31 while
    // its double is 312.5, and -2.9 gives -2. An absent field describes as "(null)" and a JSON
    // null as "<null>".
    const Case cases[] = {
        {"statusCode", "200", 200, 200.0},
        {"text200", "200", 200, 200.0},
        {"mixed", "2a", 2, 2.0},
        {"letters", "abc", 0, 0.0},
        {"blank", "  -42 apples", -42, -42.0},
        {"missing", "(null)", 0, 0.0},
        {"nullField", "<null>", 0, 0.0},
        {"yes", "1", 1, 1.0},
        {"no", "0", 0, 0.0},
        {"fraction", "2.9", 2, 2.9},
        {"negFraction", "-2.9", -2, -2.9},
        {"big", "9007199254740993", 9007199254740993LL, 9007199254740992.0},
        {"list", "[1,2]", 0, 0.0},
        {"dict", R"({"a":1})", 0, 0.0},
        {"real", " 31.25e1x", 31, 312.5},
        {"whole", "200", 200, 200.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const Value v = field(c.field);
        EXPECT_EQ(v.description(), QString::fromUtf8(c.text));
        EXPECT_EQ(v.longLongValue(), c.whole);
        // Every row fits in 32 bits, so this clamp leaves the expected value equal to the 64-bit
        // one.
        EXPECT_EQ(v.intValue(), qint32(std::clamp<qint64>(c.whole, INT32_MIN, INT32_MAX)));
        EXPECT_DOUBLE_EQ(v.doubleValue(), c.real);
    }
}

// A key lookup on nothing, null, a list or text yields nothing. at() takes a zero-based index into
// lists only, so 2 is past the end and -1 is out of range.
TEST(Value, MissingLevelsReadAsAbsent) {
    EXPECT_TRUE(kAnswer["nothing"]["typedObject"]["resultCode"].isNothing());
    EXPECT_TRUE(Value()["a"]["b"].isNothing());
    EXPECT_TRUE(field("nullField")["x"].isNothing());
    EXPECT_TRUE(field("list")["x"].isNothing());
    EXPECT_TRUE(field("text200")["x"].isNothing());
    EXPECT_EQ(field("list").at(1), Value(2));
    EXPECT_TRUE(field("list").at(2).isNothing());
    EXPECT_TRUE(field("list").at(-1).isNothing());
    EXPECT_TRUE(field("dict").at(0).isNothing());
}

// "3000000000" exceeds 2147483647 and clamps to the 32-bit maximum. NaN reads as 0, a leading '+'
// is accepted, and a space between the sign and the digits yields 0.
TEST(Value, WholeNumbersClampInsteadOfOverflowing) {
    EXPECT_EQ(Value("99999999999999999999999").longLongValue(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(Value("-99999999999999999999999").longLongValue(),
              std::numeric_limits<qint64>::min());
    EXPECT_EQ(Value("3000000000").intValue(), std::numeric_limits<qint32>::max());
    EXPECT_EQ(Value(1e300).longLongValue(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(Value(std::numeric_limits<double>::quiet_NaN()).longLongValue(), 0);
    EXPECT_EQ(Value("+7").intValue(), 7);
    EXPECT_EQ(Value("- 7").intValue(), 0);
}

// Scalars, truncated text, a trailing comma, text after the closing brace and non-JSON all read as
// nothing.
TEST(Value, FromJsonAcceptsOnlyObjectsAndArrays) {
    const char* nothing[] = {"",  "42",   "\"text\"",    "null",         "true",
                             "{", "[1,]", "{\"a\":1} x", "<html></html>"};
    for (const char* body : nothing) {
        SCOPED_TRACE(body);
        EXPECT_TRUE(Value::fromJson(body).isNothing());
    }
    EXPECT_TRUE(Value::fromJson("[]").isList());
    EXPECT_TRUE(Value::fromJson(" {} ").isDictionary());
    // Hostile nesting reads as nothing instead of exhausting the stack; 256 levels still read.
    EXPECT_TRUE(Value::fromJson(QByteArray(100000, '[') + QByteArray(100000, ']')).isNothing());
    // The limit counts arrays and objects alike: 255 arrays around one object make 256 levels and
    // read, while 256 arrays around it make 257 and fail.
    EXPECT_TRUE(Value::fromJson(QByteArray(256, '[') + QByteArray(256, ']')).isList());
    EXPECT_TRUE(Value::fromJson(QByteArray(257, '[') + QByteArray(257, ']')).isNothing());
    EXPECT_TRUE(
        Value::fromJson(QByteArray(255, '[') + "{\"a\":1}" + QByteArray(255, ']')).isList());
    EXPECT_TRUE(
        Value::fromJson(QByteArray(256, '[') + "{\"a\":1}" + QByteArray(256, ']')).isNothing());
}

// An answer of about a megabyte with 90 000 keys: a decoder or writer that searches the keys
// for each new one takes half a minute on it; a linear one a few tens of milliseconds.
TEST(Value, ManyKeysDecodeAndWriteInLinearTime) {
    constexpr int kKeys = 90000;
    QByteArray json = "{";
    for (int i = 0; i < kKeys; ++i)
        json += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    json += "}";
    // Each entry such as "k89999":89999 takes roughly 14 bytes, so 90 000 entries pass a megabyte,
    // which makes the timing meaningful.
    ASSERT_GT(json.size(), 1000000);

    const double start = threadCpuMillis();
    const Value answer = Value::fromJson(json);
    const QByteArray written = answer.toJson();
    // Generous for a sanitizer build, far below the quadratic case.
    EXPECT_LT(threadCpuMillis() - start, 5000);

    // Byte equality shows that the writer keeps input key order and adds no whitespace.
    EXPECT_EQ(written, json);
    ASSERT_EQ(answer.dictionary().size(), kKeys);
    EXPECT_EQ(answer.dictionary().begin()->first, "k0");
    EXPECT_EQ(answer["k89999"], Value(89999));
    EXPECT_TRUE(answer["k90000"].isNothing());
}

TEST(Value, DuplicateKeyKeepsItsPlaceAndTakesTheLastValue) {
    for (int keys : {3, 40}) { // scanned and indexed dictionaries alike
        SCOPED_TRACE(keys);
        QByteArray json = R"({"dup":1)";
        for (int i = 0; i < keys; ++i)
            json += ",\"k" + QByteArray::number(i) + "\":0";
        json += R"(,"dup":2})";
        const Value v = Value::fromJson(json);
        // "dup" is counted once, stays in first position, and takes the value of its last
        // occurrence.
        EXPECT_EQ(v.dictionary().size(), keys + 1);
        EXPECT_EQ(v.dictionary().keys().front(), "dup");
        EXPECT_EQ(v["dup"], Value(2));
    }
}

// Integers at the 64-bit extremes survive reading, describing and writing. 2.0 is written as "2.0"
// and re-reads as a double, so whole-valued doubles keep their kind. uint64 max does not fit
// qint64 and becomes a double.
TEST(Value, IntegersNeverPassThroughDouble) {
    const Value v = Value::fromJson(R"({"id": 9223372036854775807, "neg": -9223372036854775808,
                                         "f": 1.5, "whole": 2.0})");
    EXPECT_TRUE(v["id"].isInteger());
    EXPECT_EQ(v["id"].longLongValue(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(v["neg"].longLongValue(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(v["id"].description(), "9223372036854775807");
    EXPECT_EQ(v.toJson(), R"({"id":9223372036854775807,"neg":-9223372036854775808,"f":1.5,)"
                          R"("whole":2.0})");
    EXPECT_TRUE(Value::fromJson(v.toJson())["whole"].isDouble());
    EXPECT_EQ(Value(long(-5)), Value(-5));
    EXPECT_EQ(Value(std::size_t(3)), Value(3));
    EXPECT_TRUE(Value(std::numeric_limits<std::uint64_t>::max()).isDouble());
    EXPECT_EQ(Value(QLatin1String("autoID")), Value("autoID"));
}

// Keys come back unsorted, non-ASCII text is written unescaped, and a quote and a backslash are
// escaped.
TEST(Value, JsonRoundTripKeepsOrderAndKinds) {
    const QByteArray json =
        R"({"z":1,"a":"文字","n":null,"b":true,"l":[1,"x",{"k":false}],"e":"quote\" \\"})";
    const Value v = Value::fromJson(json);
    EXPECT_EQ(v.toJson(), json);
    EXPECT_EQ(v.dictionary().keys(), (std::vector<QString>{"z", "a", "n", "b", "l", "e"}));
    EXPECT_EQ(v["a"].text(), QString::fromUtf8("文字"));
    EXPECT_TRUE(v["n"].isNull());
    EXPECT_EQ(Value().toJson(), "null");
}

// Requests and log lines are written without a JSON tree; they come out as the tree wrote them.
TEST(Value, JsonIsWrittenAsTheParserWritesIt) {
    const char* cases[] = {
        R"({"control":"\u0001\u001f\u007f","short":"\b\f\n\r\t","quote":"\"\\/"})",
        R"(["文字","😀","\ud83d\ude00","é"])",
        R"([1.5,2.0,1e20,1e-7,-0.0,123456789.123,5e-324,1.7976931348623157e308,0.1])",
        R"([0,-1,9223372036854775807,-9223372036854775808,true,false,null])",
        R"({"a":{},"b":[],"c":[[]],"d":[{}],"e":{"f":{"g":[1,{"h":""}]}}})",
        R"({"":"","k\"ey":"v"})",
    };
    for (const char* json : cases) {
        SCOPED_TRACE(json);
        // ordered_json keeps keys in input order, so its compact dump() is the expected byte
        // string, including how it escapes control characters and prints doubles.
        const std::string expected = nlohmann::ordered_json::parse(json).dump();
        EXPECT_EQ(Value::fromJson(json).toJson().toStdString(), expected);
    }
}

// Integer widths compare equal, but text, bool and null differ from each other even where they
// print alike. Dictionaries compare without regard to key order.
TEST(Value, EqualityComparesKindAndContent) {
    EXPECT_EQ(Value(1), Value(qint64(1)));
    EXPECT_NE(Value(1), Value("1"));
    EXPECT_NE(Value(1), Value(true));
    EXPECT_NE(Value(), Value::null());
    EXPECT_EQ(Value(Dictionary{{"a", 1}, {"b", 2}}), Value(Dictionary{{"b", 2}, {"a", 1}}));
    EXPECT_EQ(Value(List{1, "x"}), Value(List{1, "x"}));
}

TEST(Value, DictionaryInsertReplacesInPlace) {
    Dictionary d{{"a", 1}, {"b", 2}};
    // Replacing "a" keeps it in first position; "c" is appended after it.
    d.insert("a", 3);
    d.insert("c", 4);
    d.remove(u"b");
    EXPECT_EQ(d.keys(), (std::vector<QString>{"a", "c"}));
    EXPECT_EQ(d.value(u"a"), Value(3));
    EXPECT_TRUE(d.value(u"b").isNothing());
}

// Past a few keys the dictionary keeps an index: order, replacement, removal and lookup stay
// as they are in a small one.
TEST(Value, LargeDictionaryKeepsOrderThroughReplaceAndRemove) {
    Dictionary d;
    std::vector<QString> expected;
    for (int i = 0; i < 40; ++i) {
        d.insert(QString::number(i), i);
        expected.push_back(QString::number(i));
    }
    // Replacing a key keeps its position even after the dictionary keeps an index.
    d.insert("7", 700);
    for (const char* gone : {"0", "20", "39", "missing"})
        d.remove(QString::fromLatin1(gone));
    std::erase_if(expected, [](const QString& k) { return k == "0" || k == "20" || k == "39"; });
    // A removed key inserted again goes to the end, not back to its old place.
    d.insert("0", -1);
    expected.push_back("0");

    EXPECT_EQ(d.keys(), expected);
    EXPECT_EQ(d.value(u"7"), Value(700));
    EXPECT_EQ(d.value(u"0"), Value(-1));
    EXPECT_TRUE(d.value(u"20").isNothing());
    for (int i = 21; i < 39; ++i)
        EXPECT_EQ(d.value(QString::number(i)), Value(i)) << i;

    // Same entries in reverse order: the equality checked here ignores order.
    Dictionary reversed;
    for (auto it = expected.rbegin(); it != expected.rend(); ++it)
        reversed.insert(*it, d.value(*it));
    EXPECT_EQ(d, reversed);
}
