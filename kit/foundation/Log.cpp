#include "kit/foundation/Log.h"

#include <QRegularExpression>

#include <atomic>

// Each category is made on first use and never destroyed, and so are the masking's expressions: a
// line may be logged while the process ends, from a static object's destructor, once the thread's
// thread-local objects and the static objects made after that one are gone.
#define EVREMOTE_LASTING_LOGGING_CATEGORY(name, text)                                              \
    const QLoggingCategory& name() {                                                               \
        static const auto* const category = new QLoggingCategory(text);                            \
        return *category;                                                                          \
    }

EVREMOTE_LASTING_LOGGING_CATEGORY(lcApp, "evremote.app")
EVREMOTE_LASTING_LOGGING_CATEGORY(lcService, "evremote.service")
EVREMOTE_LASTING_LOGGING_CATEGORY(lcNet, "evremote.net")
EVREMOTE_LASTING_LOGGING_CATEGORY(lcKit, "evremote.kit")

namespace kit {

namespace {

// What a masked value reads; its text is static data, which nothing allocates or frees.
QString mask() {
    return QStringLiteral("******");
}

std::atomic<LogWriter> g_writer{nullptr};

// The expressions of the masking of a text.
struct MaskExpressions {
    static constexpr auto kOptions = QRegularExpression::CaseInsensitiveOption;
    // JSON: "…password…": "value" or a bare value (number, true, …).
    QRegularExpression json{
        QStringLiteral(R"re(("[^"]*password[^"]*"\s*:\s*)("(?:[^"\\]|\\.)*"|[^,}\]\s]+))re"),
        kOptions};
    // Description: …password… = value;  or "…password…" = "value";
    QRegularExpression description{
        QStringLiteral(
            R"re(("?[\w.\-]*password[\w.\-]*"?\s*=\s*)("(?:[^"\\]|\\.)*"|[^;\n]*)(;))re"),
        kOptions};
    // Query string: …password…=value up to & or the end.
    QRegularExpression query{
        QStringLiteral(R"re(((?:^|[?&\s])[\w.\-%]*password[\w.\-%]*=)([^&\s#;]*))re"), kOptions};
};

// Whether a member's value is replaced by the mask: a password key with a value.
bool isMasked(QStringView key, const Value& value) {
    return namesPassword(key) && !value.isNothing() && !value.isNull();
}

} // namespace

// Every key and value of every logged request passes here, so it avoids the general
// case-insensitive search.
bool namesPassword(QStringView text) {
    static constexpr char16_t kWord[] = u"password";
    constexpr qsizetype kLength = 8;
    for (qsizetype i = 0; i + kLength <= text.size(); ++i) {
        qsizetype j = 0;
        while (j < kLength && (text[i + j].unicode() | 0x20) == kWord[j])
            ++j;
        if (j == kLength)
            return true;
    }
    return false;
}

Value maskPasswords(const Value& value) {
    if (value.isDictionary()) {
        Dictionary masked;
        for (const auto& [key, element] : value.dictionary()) {
            if (isMasked(key, element))
                masked.insert(key, mask());
            else
                masked.insert(key, maskPasswords(element));
        }
        return masked;
    }
    if (value.isList()) {
        List masked;
        masked.reserve(value.list().size());
        for (const auto& element : value.list())
            masked.push_back(maskPasswords(element));
        return masked;
    }
    if (value.isText()) {
        // A text may itself carry pairs (a query string, a JSON body).
        const QString masked = maskPasswords(value.text());
        return masked == value.text() ? value : Value(masked);
    }
    return value;
}

QByteArray maskedJson(const Value& value) {
    return value.toJson([](QStringView key, const Value& element) -> std::optional<Value> {
        if (isMasked(key, element))
            return mask();
        if (element.isText() && namesPassword(element.text()))
            return maskPasswords(element.text());
        return std::nullopt;
    });
}

void setLogWriter(LogWriter writer) {
    g_writer = writer;
}

void logLine(const QLoggingCategory& category, QtMsgType type, QByteArrayView label,
             QByteArrayView text) {
    if (const LogWriter writer = g_writer) {
        writer(type, category.categoryName(), label, text);
        return;
    }
    const QMessageLogContext context(nullptr, 0, nullptr, category.categoryName());
    qt_message_output(type, context, QString::fromUtf8(label) + QString::fromUtf8(text));
}

QString maskPasswords(const QString& text) {
    if (!namesPassword(text))
        return text;
    // Compiled once; matching a compiled expression from several threads at once is safe.
    static const MaskExpressions* const expressions = new MaskExpressions;

    QString out = text;
    out.replace(expressions->json, QStringLiteral("\\1\"") + mask() + QStringLiteral("\""));
    out.replace(expressions->description, QStringLiteral("\\1") + mask() + QStringLiteral("\\3"));
    out.replace(expressions->query, QStringLiteral("\\1") + mask());
    return out;
}

} // namespace kit
