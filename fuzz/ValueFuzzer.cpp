// Answer decoding and the Value readers: any body decodes to a value or to nothing, every reader
// of every member answers, the JSON form decodes to itself, and a text's whole number is the
// C library's reading of its leading digits, clamped to 64 bits.

#include "fuzz/FuzzCheck.h"

#include "kit/foundation/Value.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

constexpr int kMaxWalkDepth = 64;

// Reads v with every reader, then its members and elements, depth first.
void readAll(const kit::Value& v, int depth) {
    const QString text = v.description();
    const qint64 whole = v.longLongValue();
    const qint32 small = v.intValue();
    FUZZ_CHECK(small == qint32(std::clamp<qint64>(whole, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max())));
    const double real = v.doubleValue();
    FUZZ_CHECK(v.floatValue() == float(real) || (std::isnan(real) && std::isnan(v.floatValue())));
    (void)v.boolValue();
    (void)v.text();
    (void)v.object();
    FUZZ_CHECK(v.isNumber() == (v.isInteger() || v.isDouble() || v.isBool()));
    if (v.isNothing())
        FUZZ_CHECK(text == QStringLiteral("(null)"));
    if (v.isNull())
        FUZZ_CHECK(text == QStringLiteral("<null>"));
    if (depth >= kMaxWalkDepth)
        return;
    for (const auto& [key, member] : v.dictionary()) {
        FUZZ_CHECK(v[key] == member);
        readAll(member, depth + 1);
    }
    const auto& list = v.list();
    for (qsizetype i = 0; i < qsizetype(list.size()); ++i) {
        FUZZ_CHECK(v.at(i) == list[std::size_t(i)]);
        readAll(list[std::size_t(i)], depth + 1);
    }
    FUZZ_CHECK(v.at(-1).isNothing() && v.at(qsizetype(list.size())).isNothing());
    FUZZ_CHECK(v["\x01missing"].isNothing());
}

// What strtoll makes of the text: blanks, one sign, decimal digits, saturated at the range.
qint64 referenceWholeNumber(const QByteArray& utf8) {
    const std::string text(utf8.constData(), std::size_t(utf8.size()));
    errno = 0;
    return std::strtoll(text.c_str(), nullptr, 10);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // The body as an answer.
    const kit::Value answer = kit::Value::fromJson(bytes);
    FUZZ_CHECK(answer.isNothing() || answer.isDictionary() || answer.isList());
    readAll(answer, 0);
    if (!answer.isNothing()) {
        // Compact JSON decodes to an equal value, and writing that again changes nothing.
        const QByteArray json = answer.toJson();
        const kit::Value again = kit::Value::fromJson(json);
        FUZZ_CHECK(!again.isNothing());
        FUZZ_CHECK(again.toJson() == json);
    }

    // The body as a text field of an answer.
    const QString text = QString::fromUtf8(bytes);
    const kit::Value field(text);
    readAll(field, 0);
    FUZZ_CHECK(field.description() == text);
    if (!bytes.contains('\0') && text.toUtf8() == bytes) {
        // Text that is plain UTF-8 without NUL reads as the C library reads its bytes.
        FUZZ_CHECK(field.longLongValue() == referenceWholeNumber(bytes));
    }
    return 0;
}
