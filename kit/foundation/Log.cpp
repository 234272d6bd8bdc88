#include "kit/foundation/Log.h"

#include <QRegularExpression>

#include <atomic>

Q_LOGGING_CATEGORY(lcApp, "evremote.app")
Q_LOGGING_CATEGORY(lcService, "evremote.service")
Q_LOGGING_CATEGORY(lcNet, "evremote.net")
Q_LOGGING_CATEGORY(lcKit, "evremote.kit")

namespace kit {

namespace {

const QString kMask = QStringLiteral("******");

std::atomic<LogWriter> g_writer{nullptr};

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
                masked.insert(key, kMask);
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
            return kMask;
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
    static const auto options = QRegularExpression::CaseInsensitiveOption;
    // One set per thread: lines may be logged from any thread.
    // JSON: "…password…": "value" or a bare value (number, true, …).
    thread_local const QRegularExpression json(
        QStringLiteral(R"re(("[^"]*password[^"]*"\s*:\s*)("(?:[^"\\]|\\.)*"|[^,}\]\s]+))re"),
        options);
    // Description: …password… = value;  or "…password…" = "value";
    thread_local const QRegularExpression description(
        QStringLiteral(
            R"re(("?[\w.\-]*password[\w.\-]*"?\s*=\s*)("(?:[^"\\]|\\.)*"|[^;\n]*)(;))re"),
        options);
    // Query string: …password…=value up to & or the end.
    thread_local const QRegularExpression query(
        QStringLiteral(R"re(((?:^|[?&\s])[\w.\-%]*password[\w.\-%]*=)([^&\s#;]*))re"), options);

    QString out = text;
    out.replace(json, QStringLiteral("\\1\"") + kMask + QStringLiteral("\""));
    out.replace(description, QStringLiteral("\\1") + kMask + QStringLiteral("\\3"));
    out.replace(query, QStringLiteral("\\1") + kMask);
    return out;
}

} // namespace kit
