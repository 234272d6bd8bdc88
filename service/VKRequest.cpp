#include "service/VKRequest.h"

#include "kit/foundation/Clock.h"
#include "kit/foundation/DateFormatter.h"
#include "kit/foundation/Log.h"
#include "kit/net/HttpEngine.h"
#include "kit/ui/Device.h"
#include "service/KJUTilePrject.h"
#include "service/VKBaseRequestModel.h"
#include "service/VKServiceOperation.h"
#include "service/VKWireKeyRule.h"

#ifndef EVREMOTE_SERVICE_HOST
#define EVREMOTE_SERVICE_HOST "127.0.0.1"
#endif

namespace {

// The service's port and path are fixed; only the host is configured.
const QString kServicePortAndPath = QStringLiteral(":5006/VEDIVUverirArorev/mobile/");
const QString kDatePattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString& baseURLOverride() {
    static QString url;
    return url;
}

// One line of the dispatcher's log. Every call writes four, so the text goes straight to the
// message handler instead of through a QDebug stream.
template <typename MakeText> void logLine(const char* label, MakeText makeText) {
    if (!lcService().isInfoEnabled())
        return;
    const QMessageLogContext context(nullptr, 0, nullptr, lcService().categoryName());
    qt_message_output(QtInfoMsg, context, QLatin1String(label) + makeText());
}

// The answer for the log, every password value masked: the body as it came when it decoded
// and fits on one line, "(null)" when it did not decode. Nothing can be masked in a body that
// does not mention a password.
QString logText(const kit::Value& answer, const QByteArray& body) {
    if (answer.isNothing())
        return answer.description();
    const QString text = QString::fromUtf8(body).trimmed();
    if (kit::namesPassword(text))
        return kit::maskPasswords(answer).description();
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
        return answer.description();
    return text;
}

// The parameters for the log as compact JSON, every password value masked.
QString logText(const kit::Dictionary& parameters) {
    return QString::fromUtf8(
        VKServiceOperation::jsonBody(kit::maskPasswords(kit::Value(parameters)).dictionary()));
}

// The "date" parameter: the current clock's local time, to the second. Formatting a moment in
// the phone's time zone costs more than all the rest of building a call, so the text is kept
// until the clock reaches its next second (or another clock is installed).
QString callDate() {
    static std::weak_ptr<kit::Clock> cachedClock;
    static double validUntil = 0;
    static QString text;
    const std::shared_ptr<kit::Clock> clock = kit::Clock::currentShared();
    const double monotonic = clock->monotonic();
    if (cachedClock.lock() != clock || monotonic >= validUntil) {
        const QDateTime now = clock->now();
        text = kit::DateFormatter(kDatePattern).string(now);
        validUntil = monotonic + (1000 - now.time().msec()) / 1000.0;
        cachedClock = clock;
    }
    return text;
}

} // namespace

QString VKServiceBaseURL() {
    static const QString compiledIn =
        QStringLiteral("http://") + QStringLiteral(EVREMOTE_SERVICE_HOST) + kServicePortAndPath;
    return baseURLOverride().isEmpty() ? compiledIn : baseURLOverride();
}

void setVKServiceBaseURLForTesting(const QString& baseURL) {
    baseURLOverride() = baseURL;
}

VKRequest& VKRequest::shareInstance() {
    static VKRequest instance;
    return instance;
}

bool VKRequest::isWellFormedActionPath(const QString& requestApi) {
    int segments = 0;
    qsizetype start = 0;
    while (true) {
        const qsizetype slash = requestApi.indexOf(QLatin1Char('/'), start);
        const QStringView segment =
            QStringView(requestApi).mid(start, slash < 0 ? -1 : slash - start);
        if (segment == u"." || segment == u"..")
            return false;
        ++segments;
        if (slash < 0)
            break;
        start = slash + 1;
    }
    for (const QChar c : {u'?', u'#', u'%', u'\\'}) {
        if (requestApi.contains(c))
            return false;
    }
    const bool isCommand = requestApi.startsWith(QLatin1String("smsctrl/")) ||
                           requestApi.startsWith(QLatin1String("tbox/"));
    return !isCommand || segments == 5;
}

void VKRequest::requestWithParamter(const VKBaseRequestModel& record, std::nullptr_t,
                                    RequestFinish requestFinish, RequestFaile requestFaile) {
    kit::Dictionary parameters = record.toDictionary();
    parameters.insert(QStringLiteral("date"), callDate());
    logLine("request:", [&] { return logText(parameters); });

    for (const QString& property : parameters.keys()) {
        const QString key = VKWireKeyRule::parameterKey(property);
        if (key == property)
            continue;
        parameters.insert(key, parameters.value(property));
        parameters.remove(property);
    }
    const QString json = lcService().isInfoEnabled() ? logText(parameters) : QString();
    logLine("mParam:", [&] { return json; });

    const kit::Value requestApi = parameters.value(u"requestApi");
    const QString path = requestApi.description();
    const QString address = VKServiceBaseURL() + path;
    const kit::Value requetType = record.requetType();
    const QString method =
        requetType.isNothing() || requetType.isNull() ? QString() : requetType.description();
    logLine("mParam:", [&] { return json; });

    if (!isWellFormedActionPath(path)) {
        qCWarning(lcService).noquote() << "not sent, the action path lost its shape:" << path;
        return;
    }
    auto operation = VKServiceOperation::make(address, parameters, method);
    if (!operation) {
        qCWarning(lcService).noquote() << "not sent, the address is not a URL";
        return;
    }

    operation->setCompletionHandler(
        [requestFinish = std::move(requestFinish)](const kit::HttpResponse& response) {
            const kit::Value answer = kit::Value::fromJson(response.body);
            logLine("respond:", [&] { return logText(answer, response.body); });
            if (requestFinish)
                requestFinish(answer);
        });
    operation->setFailureHandler([requestFaile = std::move(requestFaile)](const VKError& error) {
        logLine("requestFaile:", [&] { return error.description; });
        if (requestFaile)
            requestFaile(error);
        KJUTilePrject::showAlertViewWithMessage(error.description);
    });

    kit::HttpEngine& engine = kit::HttpEngine::shared();
    engine.setCellular(kit::Device::isCellular());
    engine.enqueue(std::move(operation));
}
