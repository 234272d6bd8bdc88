/*
 * Implements the insertion-ordered Dictionary and the Value that wraps every dynamic datum, with
 * its lenient readers and its JSON reading and writing. A Value holds a shared pointer to an
 * immutable Data variant, so copies share one Data, and an empty pointer is the Nothing value. A
 * Dictionary scans its entries while small and, from kIndexedSize keys on, keeps a hash from key
 * to position that insert and remove keep in step with the entry vector. fromJson feeds nlohmann's
 * SAX events into ValueBuilder, which keeps a stack of open containers, and toJson walks a Value
 * directly with JsonWriter, passing each value through an optional substitute first.
 */
#include "kit/foundation/Value.h"

#include <QLocale>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <variant>

namespace kit {

namespace {

using Json = nlohmann::ordered_json;

// Answers nest a few levels; anything deeper than this is hostile and reads as nothing.
constexpr int kMaxJsonDepth = 256;

} // namespace

// The order of these alternatives is the order type() maps variant indices to, so reordering them
// changes what every value reports as its type.
struct Value::Data {
    std::variant<std::nullptr_t, bool, qint64, double, QString, List, Dictionary,
                 std::shared_ptr<const Object>>
        v;
};

// --- Dictionary ---------------------------------------------------------------------------

Dictionary::Dictionary(std::initializer_list<Entry> entries) {
    // Going through insert means a key given twice keeps its first position with its last value,
    // and a list of 16 or more entries builds the index on the way.
    for (const auto& [key, value] : entries)
        insert(key, value);
}

// With an index, the position comes from one hash lookup; otherwise a linear scan compares keys in
// order. The borrowed QString never outlives the lookup, so it must not be stored.
qsizetype Dictionary::find(QStringView key) const {
    if (!m_index.isEmpty()) {
        // A key borrowed for the lookup: no copy of its characters.
        const auto it = m_index.constFind(QString::fromRawData(key.data(), key.size()));
        return it == m_index.cend() ? -1 : *it;
    }
    for (size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == key)
            return qsizetype(i);
    }
    return -1;
}

// Overwrites the stored position of every key from position on: from 0 when the index is first
// built, and from the removed slot after an erase shifts the later entries down by one.
void Dictionary::reindexFrom(size_t position) {
    for (size_t i = position; i < m_entries.size(); ++i)
        m_index.insert(m_entries[i].first, qsizetype(i));
}

bool Dictionary::contains(QStringView key) const {
    return find(key) >= 0;
}

Value Dictionary::value(QStringView key) const {
    const qsizetype position = find(key);
    return position < 0 ? Value() : m_entries[size_t(position)].second;
}

// On the indexed path, m_index[key] inserts a new key with position 0, so a grown hash size tells
// a new key from a known one. Example: with 16 keys indexed, inserting a new "x" grows the hash to
// 17, sets its position to 16 and appends; inserting a known key leaves the size alone and
// replaces the value where it stands, keeping its order.
void Dictionary::insert(const QString& key, Value value) {
    if (!m_index.isEmpty()) {
        // One lookup: a new key enters the index with the default position, then gets its own.
        const qsizetype known = m_index.size();
        qsizetype& position = m_index[key];
        if (m_index.size() == known) {
            m_entries[size_t(position)].second = std::move(value);
        } else {
            position = qsizetype(m_entries.size());
            m_entries.emplace_back(key, std::move(value));
        }
        return;
    }
    if (const qsizetype position = find(key); position >= 0) {
        m_entries[size_t(position)].second = std::move(value);
        return;
    }
    m_entries.emplace_back(key, std::move(value));
    // Example: a dictionary of 15 entries gets its 16th here, reaches kIndexedSize, and every
    // entry is indexed from position 0.
    if (m_entries.size() >= kIndexedSize)
        reindexFrom(0);
}

// Erasing shifts the later entries down, so their indexed positions are rewritten from the removed
// slot. The index is never dropped when the size falls below kIndexedSize; it only empties when
// the last key goes, after which lookups scan again.
void Dictionary::remove(QStringView key) {
    const qsizetype position = find(key);
    if (position < 0)
        return;
    if (!m_index.isEmpty())
        m_index.remove(m_entries[size_t(position)].first);
    m_entries.erase(m_entries.begin() + position);
    if (!m_index.isEmpty())
        reindexFrom(size_t(position));
}

void Dictionary::reserve(qsizetype size) {
    m_entries.reserve(size_t(size));
}

std::vector<QString> Dictionary::keys() const {
    std::vector<QString> out;
    out.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        out.push_back(entry.first);
    return out;
}

// Order does not count: with equal sizes and unique keys, finding every key of this dictionary in
// the other with an equal value means both hold the same entries.
bool Dictionary::operator==(const Dictionary& other) const {
    if (m_entries.size() != other.m_entries.size())
        return false;
    for (const auto& [key, value] : m_entries) {
        const qsizetype position = other.find(key);
        if (position < 0 || !(other.m_entries[size_t(position)].second == value))
            return false;
    }
    return true;
}

// --- Value: construction --------------------------------------------------------------------

Value::Value() = default;
Value::Value(bool b) : m_data(std::make_shared<const Data>(Data{b})) {}
Value::Value(int i) : m_data(std::make_shared<const Data>(Data{qint64(i)})) {}
Value::Value(qint64 i) : m_data(std::make_shared<const Data>(Data{i})) {}
Value::Value(double d) : m_data(std::make_shared<const Data>(Data{d})) {}
Value::Value(const char* utf8)
    : m_data(std::make_shared<const Data>(Data{QString::fromUtf8(utf8)})) {}
Value::Value(const QString& text) : m_data(std::make_shared<const Data>(Data{text})) {}
Value::Value(QLatin1String text) : Value(QString(text)) {}
Value::Value(kit::List list) : m_data(std::make_shared<const Data>(Data{std::move(list)})) {}
Value::Value(kit::Dictionary dictionary)
    : m_data(std::make_shared<const Data>(Data{std::move(dictionary)})) {}
// A null object pointer gives the Nothing value rather than an Object, so the Object case of
// description() always has an object to call.
Value::Value(std::shared_ptr<const Object> object)
    : m_data(object ? std::make_shared<const Data>(Data{std::move(object)}) : nullptr) {}

// The JSON null is a Data holding nullptr, distinct from the default Value, whose pointer is
// empty.
Value Value::null() {
    Value v;
    v.m_data = std::make_shared<const Data>(Data{nullptr});
    return v;
}

Value::Type Value::type() const {
    if (!m_data)
        return Type::Nothing;
    switch (m_data->v.index()) {
    case 0:
        return Type::Null;
    case 1:
        return Type::Bool;
    case 2:
        return Type::Integer;
    case 3:
        return Type::Double;
    case 4:
        return Type::Text;
    case 5:
        return Type::List;
    case 6:
        return Type::Dictionary;
    default:
        return Type::Object;
    }
}

// --- Value: direct access -------------------------------------------------------------------

QString Value::text() const {
    if (isText())
        return std::get<QString>(m_data->v);
    return {};
}

// The static empty list lets a value of another kind still return a reference that stays valid.
const kit::List& Value::list() const {
    static const kit::List empty;
    if (isList())
        return std::get<kit::List>(m_data->v);
    return empty;
}

const kit::Dictionary& Value::dictionary() const {
    static const kit::Dictionary empty;
    if (isDictionary())
        return std::get<kit::Dictionary>(m_data->v);
    return empty;
}

std::shared_ptr<const Object> Value::object() const {
    if (isObject())
        return std::get<std::shared_ptr<const Object>>(m_data->v);
    return {};
}

// --- Value: readers -------------------------------------------------------------------------

namespace {

// Whole values below 1e15 go through qint64 so they print without a fraction (200.0 gives "200",
// -0.0 gives "0"); others take the shortest form that reads back the same double, so 0.1 gives
// "0.1".
QString doubleDescription(double d) {
    if (std::isnan(d))
        return QStringLiteral("nan");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Whole values print as whole numbers (200.0 gives "200"), as the platform's formatter does.
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// The leading number of a text, as the platform's text readers take it: optional blanks, one
// sign, decimal digits (and, when fraction is set, a fractional part and an exponent).
QByteArray leadingNumber(const QString& text, bool fraction) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    QByteArray out;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        out.append(char(text[i++].unicode()));
    bool digits = false;
    while (i < n && text[i] >= u'0' && text[i] <= u'9') {
        out.append(char(text[i++].unicode()));
        digits = true;
    }
    if (fraction) {
        if (i < n && text[i] == u'.') {
            QByteArray part(".");
            qsizetype j = i + 1;
            while (j < n && text[j] >= u'0' && text[j] <= u'9') {
                part.append(char(text[j++].unicode()));
                digits = true;
            }
            out.append(part);
            i = j;
        }
        if (digits && i < n && (text[i] == u'e' || text[i] == u'E')) {
            QByteArray part("e");
            qsizetype j = i + 1;
            if (j < n && (text[j] == u'+' || text[j] == u'-'))
                part.append(char(text[j++].unicode()));
            bool expDigits = false;
            while (j < n && text[j] >= u'0' && text[j] <= u'9') {
                part.append(char(text[j++].unicode()));
                expDigits = true;
            }
            if (expDigits)
                out.append(part);
        }
    }
    return digits ? out : QByteArray();
}

// The upper bound as a double rounds to 2^63, which qint64 cannot hold, so the test is >= and the
// cast below only ever sees values in range. Examples: 1e19 gives the maximum, -3.7 gives -3, NaN
// gives 0.
qint64 clampToLongLong(double d) {
    if (std::isnan(d))
        return 0;
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(d); // cut toward zero
}

// Negative numbers accumulate downward so the minimum itself is reachable: "-9223372036854775808"
// gives exactly the minimum. A digit that would pass the range saturates instead, so
// "99999999999999999999" gives the maximum. The sign character is skipped by the digit test.
qint64 textToLongLong(const QString& text) {
    const QByteArray number = leadingNumber(text, false);
    if (number.isEmpty())
        return 0;
    bool negative = number.startsWith('-');
    qint64 value = 0;
    for (char c : number) {
        if (c < '0' || c > '9')
            continue;
        const int digit = c - '0';
        if (negative) {
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
                return std::numeric_limits<qint64>::min();
            value = value * 10 - digit;
        } else {
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::numeric_limits<qint64>::max();
            value = value * 10 + digit;
        }
    }
    return value;
}

} // namespace

QString Value::description() const {
    switch (type()) {
    case Type::Nothing:
        return QStringLiteral("(null)");
    case Type::Null:
        return QStringLiteral("<null>");
    case Type::Bool:
        return std::get<bool>(m_data->v) ? QStringLiteral("1") : QStringLiteral("0");
    case Type::Integer:
        return QString::number(std::get<qint64>(m_data->v));
    case Type::Double:
        return doubleDescription(std::get<double>(m_data->v));
    case Type::Text:
        return std::get<QString>(m_data->v);
    case Type::List:
    case Type::Dictionary:
        return QString::fromUtf8(toJson());
    case Type::Object:
        return std::get<std::shared_ptr<const Object>>(m_data->v)->description();
    }
    return {};
}

// Nothing, null, lists, dictionaries and objects all read as 0.
qint64 Value::longLongValue() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_data->v) ? 1 : 0;
    case Type::Integer:
        return std::get<qint64>(m_data->v);
    case Type::Double:
        return clampToLongLong(std::get<double>(m_data->v));
    case Type::Text:
        return textToLongLong(std::get<QString>(m_data->v));
    default:
        return 0;
    }
}

// Clamps the 64-bit reading rather than cutting it: 5000000000 gives 2147483647.
qint32 Value::intValue() const {
    const qint64 v = longLongValue();
    if (v > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (v < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return qint32(v);
}

double Value::doubleValue() const {
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_data->v) ? 1.0 : 0.0;
    case Type::Integer:
        return double(std::get<qint64>(m_data->v));
    case Type::Double:
        return std::get<double>(m_data->v);
    case Type::Text: {
        const QByteArray number = leadingNumber(std::get<QString>(m_data->v), true);
        if (number.isEmpty())
            return 0.0;
        bool ok = false;
        const double d = number.toDouble(&ok);
        return ok ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

// The text check comes first so that " yes" and "True" read as true; other texts fall back to
// their whole number, so "12" is true and "0.5" is false. A double is tested before truncation, so
// 0.5 is true.
bool Value::boolValue() const {
    if (isText()) {
        // The platform also takes a leading Y or T ("YES", "true") as true.
        const QString trimmed = std::get<QString>(m_data->v).trimmed();
        if (!trimmed.isEmpty()) {
            const QChar c = trimmed.front().toLower();
            if (c == u'y' || c == u't')
                return true;
        }
        return longLongValue() != 0;
    }
    if (isDouble())
        return std::get<double>(m_data->v) != 0.0;
    return longLongValue() != 0;
}

Value Value::operator[](QStringView key) const {
    if (!isDictionary())
        return {};
    return std::get<kit::Dictionary>(m_data->v).value(key);
}

// A negative index or one past the end gives nothing rather than failing.
Value Value::at(qsizetype index) const {
    if (!isList())
        return {};
    const auto& l = std::get<kit::List>(m_data->v);
    if (index < 0 || index >= qsizetype(l.size()))
        return {};
    return l[size_t(index)];
}

// --- Value: JSON ----------------------------------------------------------------------------

namespace {

// The explicit size keeps any NUL bytes inside the parsed string.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Builds a Value straight from the parser's events. The top level must be an object or an
// array; nesting deeper than kMaxJsonDepth stops the parse (the parser keeps its own nesting
// on the heap, so only this limit stands between a hostile answer and an endless one).
class ValueBuilder final : public nlohmann::json_sax<Json> {
public:
    // Reserving the usual depth up front means the level stack does not reallocate for ordinary
    // answers.
    ValueBuilder() { m_stack.reserve(kUsualDepth); }

    Value result() const { return m_result; }

    bool null() override { return add(Value::null()); }
    bool boolean(bool b) override { return add(Value(b)); }
    bool number_integer(number_integer_t i) override { return add(Value(qint64(i))); }
    // Unsigned numbers above the qint64 maximum become doubles, so 18446744073709551615 reads as
    // about 1.8446744073709552e19 rather than wrapping to a negative integer.
    bool number_unsigned(number_unsigned_t u) override {
        if (u <= number_unsigned_t(std::numeric_limits<qint64>::max()))
            return add(Value(qint64(u)));
        return add(Value(double(u)));
    }
    bool number_float(number_float_t d, const string_t&) override { return add(Value(d)); }
    bool string(string_t& text) override { return add(Value(fromUtf8(text))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(true); }
    // The key waits on the current level until the next add stores the member under it.
    bool key(string_t& text) override {
        m_stack.back().key = fromUtf8(text);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }

    // Returning false makes sax_parse return false, so any syntax error gives nothing from
    // fromJson.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // Answers nest this deep at most, but for hostile ones.
    static constexpr size_t kUsualDepth = 8;

    // One open object or array; only the container matching isObject is filled.
    struct Level {
        bool isObject = false;
        Dictionary dictionary;
        List list;
        QString key;
    };

    // The stack never holds more than kMaxJsonDepth levels: the 257th nested opening fails and
    // stops the parse.
    bool open(bool isObject) {
        if (m_stack.size() >= size_t(kMaxJsonDepth))
            return false;
        m_stack.emplace_back().isObject = isObject;
        return true;
    }

    // The finished container is moved into its parent, or becomes the result when it was the
    // outermost.
    bool close() {
        Level level = std::move(m_stack.back());
        m_stack.pop_back();
        if (level.isObject)
            return add(Value(std::move(level.dictionary)));
        return add(Value(std::move(level.list)));
    }

    // A bare value at the top level is not an answer.
    bool add(Value value) {
        if (m_stack.empty()) {
            if (!value.isDictionary() && !value.isList())
                return false;
            m_result = std::move(value);
            return true;
        }
        Level& level = m_stack.back();
        if (level.isObject)
            level.dictionary.insert(level.key, std::move(value));
        else
            level.list.push_back(std::move(value));
        return true;
    }

    std::vector<Level> m_stack;
    Value m_result;
};

// Compact JSON written straight from a value into UTF-8, as nlohmann's dump writes it (the same
// escapes, the same form of a number), without building its tree first.
class JsonWriter {
public:
    explicit JsonWriter(const Value::Substitute* substitute) : m_substitute(substitute) {
        m_out.reserve(256); // a request's parameters, most answers
    }

    // Integers go through to_chars; 24 bytes hold the longest form, "-9223372036854775808", which
    // has 20 characters.
    QByteArray write(const Value& value) {
        write(value, {});
        return QByteArray(m_out.data(), qsizetype(m_out.size()));
    }

private:
    // The value the substitute returns replaces the given one before its type is read, so its own
    // members and elements are written, and substituted, in turn. Elements get an empty key,
    // members their name.
    void write(const Value& given, QStringView key) {
        const std::optional<Value> substituted =
            m_substitute ? (*m_substitute)(key, given) : std::nullopt;
        const Value& value = substituted ? *substituted : given;
        switch (value.type()) {
        case Value::Type::Nothing:
        case Value::Type::Null:
            m_out += "null";
            return;
        case Value::Type::Bool:
            m_out += value.boolValue() ? "true" : "false";
            return;
        case Value::Type::Integer: {
            char digits[24];
            const auto end =
                std::to_chars(std::begin(digits), std::end(digits), value.longLongValue()).ptr;
            m_out.append(digits, end);
            return;
        }
        case Value::Type::Double: {
            const double d = value.doubleValue();
            // JSON has no NaN or infinity, so non-finite doubles are written as null; finite ones
            // borrow nlohmann's number form so the output matches its dump.
            m_out += std::isfinite(d) ? Json(d).dump() : "null";
            return;
        }
        case Value::Type::Text:
            writeText(value.text());
            return;
        case Value::Type::List: {
            m_out += '[';
            bool first = true;
            for (const auto& element : value.list()) {
                if (!std::exchange(first, false))
                    m_out += ',';
                write(element, {});
            }
            m_out += ']';
            return;
        }
        case Value::Type::Dictionary: {
            m_out += '{';
            bool first = true;
            for (const auto& [name, element] : value.dictionary()) {
                if (!std::exchange(first, false))
                    m_out += ',';
                writeText(name);
                m_out += ':';
                write(element, name);
            }
            m_out += '}';
            return;
        }
        case Value::Type::Object:
            writeText(value.description());
            return;
        }
    }

    // Keys and values are mostly ASCII with nothing to escape: those are copied as they are,
    // without a UTF-8 copy first.
    void writeText(QStringView text) {
        const auto isPlain = [](QChar c) {
            return c.unicode() >= 0x20 && c.unicode() < 0x80 && c != u'"' && c != u'\\';
        };
        m_out += '"';
        const size_t start = m_out.size();
        m_out.resize(start + size_t(text.size()));
        char* out = m_out.data() + start;
        for (const QChar c : text) {
            if (!isPlain(c)) {
                m_out.resize(start);
                for (const char byte : text.toUtf8())
                    writeTextByte(byte);
                break;
            }
            *out++ = char(c.unicode());
        }
        m_out += '"';
    }

    // The unsigned cast lets bytes of 0x80 and above, the UTF-8 of non-ASCII characters, pass
    // through unescaped when char is signed.
    void writeTextByte(char c) {
        if (uchar(c) >= 0x20 && c != '"' && c != '\\')
            m_out += c;
        else
            writeEscaped(c);
    }

    void writeEscaped(char c) {
        switch (c) {
        case '"':
            m_out += "\\\"";
            return;
        case '\\':
            m_out += "\\\\";
            return;
        case '\b':
            m_out += "\\b";
            return;
        case '\f':
            m_out += "\\f";
            return;
        case '\n':
            m_out += "\\n";
            return;
        case '\r':
            m_out += "\\r";
            return;
        case '\t':
            m_out += "\\t";
            return;
        default:
            static constexpr char kHex[] = "0123456789abcdef";
            m_out += "\\u00";
            m_out += kHex[(c >> 4) & 0xf];
            m_out += kHex[c & 0xf];
        }
    }

    // Borrowed from the toJson call and null when there is no substitute; it must outlive the
    // writer.
    const Value::Substitute* m_substitute;
    // Appending to a standard string costs a fraction of appending to a QByteArray.
    std::string m_out;
};

} // namespace

// Any failure, whether a parse error, a bare top-level value, a binary value or excess depth,
// makes sax_parse return false and gives nothing, never a partly built value.
Value Value::fromJson(const QByteArray& json) {
    ValueBuilder builder;
    if (!Json::sax_parse(json.begin(), json.end(), &builder))
        return {};
    return builder.result();
}

QByteArray Value::toJson() const {
    return JsonWriter(nullptr).write(*this);
}

QByteArray Value::toJson(const Substitute& substitute) const {
    return JsonWriter(&substitute).write(*this);
}

// The same Data, including two Nothing values, is equal at once. Otherwise the kinds must match,
// so the integer 1 and the double 1.0 differ; then the variants compare, objects by pointer
// identity, lists and dictionaries member by member.
bool Value::operator==(const Value& other) const {
    if (m_data == other.m_data)
        return true;
    if (type() != other.type())
        return false;
    if (!m_data || !other.m_data)
        return false;
    return m_data->v == other.m_data->v;
}

} // namespace kit
