#pragma once

#include <QByteArray>
#include <QHash>
#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kit {

class Value;

// An opaque object carried by a Value (a location, say). Compared by identity.
class Object {
public:
    virtual ~Object() = default;
    virtual QString description() const = 0;
};

// A dictionary that keeps its keys in insertion order. Most dictionaries (records, preferences,
// the levels of an answer) hold a few keys and are scanned; from kIndexedSize keys on, a hash
// index keeps lookup and insertion constant, so an answer with many keys decodes in linear time.
class Dictionary {
public:
    using Entry = std::pair<QString, Value>;

    Dictionary() = default;
    Dictionary(std::initializer_list<Entry> entries);

    bool contains(QStringView key) const;
    // The value under key, or nothing when the key is absent.
    Value value(QStringView key) const;
    // Replaces the value of an existing key in place, or appends the key.
    void insert(const QString& key, Value value);
    void remove(QStringView key);
    // Room for size entries, so that inserting up to that many moves none.
    void reserve(qsizetype size);

    // Defined below Value: an entry's size is known only there.
    qsizetype size() const;
    bool isEmpty() const;
    std::vector<QString> keys() const;

    using const_iterator = std::vector<Entry>::const_iterator;
    const_iterator begin() const;
    const_iterator end() const;

    bool operator==(const Dictionary& other) const;

private:
    static constexpr size_t kIndexedSize = 16;

    // The position of key in m_entries, or -1.
    qsizetype find(QStringView key) const;
    void reindexFrom(size_t position);

    std::vector<Entry> m_entries;
    // Key to position; empty while the dictionary is smaller than kIndexedSize.
    QHash<QString, qsizetype> m_index;
};

using List = std::vector<Value>;

// The dynamic value of answers, preference values, record properties and notification objects.
// Readers never fail: a value of an unexpected kind reads as absent (0, or its text form).
class Value {
public:
    enum class Type { Nothing, Null, Bool, Integer, Double, Text, List, Dictionary, Object };

    Value();         // nothing
    Value(bool b);   // NOLINT: implicit on purpose, like the platform's
    Value(int i);    // NOLINT
    Value(qint64 i); // NOLINT
    // Other integer types (long, unsigned, std::size_t, ...): unsigned values beyond the 64-bit
    // signed range become floating point.
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, int> && !std::same_as<T, qint64>)
        Value(T i) // NOLINT
        : Value(fromIntegral(i)) {}
    Value(double d);                             // NOLINT
    Value(const char* utf8);                     // NOLINT
    Value(const QString& text);                  // NOLINT
    Value(QLatin1String text);                   // NOLINT
    Value(kit::List list);                       // NOLINT
    Value(kit::Dictionary dictionary);           // NOLINT
    Value(std::shared_ptr<const Object> object); // NOLINT

    static Value null();

    Type type() const;
    bool isNothing() const { return type() == Type::Nothing; }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isDouble() const { return type() == Type::Double; }
    bool isNumber() const { return isInteger() || isDouble() || isBool(); }
    bool isText() const { return type() == Type::Text; }
    bool isList() const { return type() == Type::List; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }

    // Direct access; each gives an empty result for a value of another kind.
    QString text() const;
    const kit::List& list() const;
    const kit::Dictionary& dictionary() const;
    std::shared_ptr<const Object> object() const;

    // The "%@" text form: a text gives itself, a number its shortest decimal form, true "1",
    // false "0", nothing "(null)", the JSON null "<null>", a list or dictionary compact JSON.
    QString description() const;
    // Whole numbers: a number gives its value (fraction cut toward zero, clamped to the range);
    // a text the value of its leading decimal digits after optional blanks and one sign;
    // anything else 0.
    qint32 intValue() const;
    qint64 longLongValue() const;
    // As the whole numbers, with a fractional part (and an exponent) allowed.
    double doubleValue() const;
    float floatValue() const { return float(doubleValue()); }
    // A number is true when not zero, a text when its whole number is not zero.
    bool boolValue() const;

    // Member of a dictionary; nothing for a missing key or when this is not a dictionary, so a
    // missing level on the way reads as absent: answer["resultTypper"]["typedObject"].
    Value operator[](QStringView key) const;
    Value operator[](const char* key) const { return (*this)[QString::fromUtf8(key)]; }
    // Element of a list; nothing when out of range or not a list.
    Value at(qsizetype index) const;

    // JSON with a top level object or array; anything else (a bare value, an empty or broken
    // body, nesting deeper than 256 levels) gives nothing. Integers stay integers. Linear in the
    // size of the text, however many keys its objects hold.
    static Value fromJson(const QByteArray& json);
    // Compact JSON. Nothing and the JSON null are written as null, an object by its description.
    QByteArray toJson() const;
    // The same, with every value (this one, each member and each element) first passed through
    // substitute(key, value), key being the member's name (empty for this value and elements):
    // what it returns, if anything, is written in the value's place, and its own members in turn.
    using Substitute = std::function<std::optional<Value>(QStringView key, const Value& value)>;
    QByteArray toJson(const Substitute& substitute) const;

    bool operator==(const Value& other) const;

private:
    template <std::integral T> static Value fromIntegral(T i) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(qint64)) {
            if (i > T(std::numeric_limits<qint64>::max()))
                return Value(double(i));
        }
        return Value(qint64(i));
    }

    struct Data;
    std::shared_ptr<const Data> m_data;
};

inline qsizetype Dictionary::size() const {
    return qsizetype(m_entries.size());
}
inline bool Dictionary::isEmpty() const {
    return m_entries.empty();
}
inline Dictionary::const_iterator Dictionary::begin() const {
    return m_entries.begin();
}
inline Dictionary::const_iterator Dictionary::end() const {
    return m_entries.end();
}

} // namespace kit
