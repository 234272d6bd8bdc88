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

#include <QCoreApplication>
#include <QStringTokenizer>

#include <algorithm>
#include <typeindex>
#include <unordered_map>

#ifndef EVREMOTE_SERVICE_HOST
#define EVREMOTE_SERVICE_HOST "127.0.0.1"
#endif

namespace {

// The service's port and path are fixed; only the host is configured.
const QString kServicePortAndPath = QStringLiteral(":5006/VEDIVUverirArorev/mobile/");
const QString kDatePattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kDateKey = QStringLiteral("date");
// What requestFaile and the alert say of a call that was not made.
const QString kNotSentDescription = QStringLiteral("请求地址无效，未能发送。");

QString& baseURLOverride() {
    static QString url;
    return url;
}

// One line of the dispatcher's log, written as UTF-8: every call writes four.
template <typename MakeText> void logLine(const char* label, MakeText makeText) {
    if (!lcService().isInfoEnabled())
        return;
    kit::logLine(lcService(), QtInfoMsg, label, makeText());
}

// The answer for the log, every password value masked: the body as it came when it decoded,
// fits on one line and names no password; the decoded answer as compact JSON otherwise;
// "(null)" when it did not decode.
QByteArray logText(const kit::Value& answer, const QByteArray& body) {
    if (answer.isNothing())
        return QByteArrayLiteral("(null)");
    // A body that decoded begins and ends with JSON's own white space at most.
    const QByteArrayView text = QByteArrayView(body).trimmed();
    if (QLatin1StringView(text).contains(QLatin1StringView("password"), Qt::CaseInsensitive))
        return kit::maskedJson(answer);
    if (text.contains('\n') || text.contains('\r'))
        return answer.toJson();
    return text.toByteArray();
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

// What the dispatcher needs of one record class, made once per class: the names of its
// properties, and the parameters in the order they go out, each as the slot of its value (the
// property's position; one past the last stands for "date") under its wire key. The
// dispatcher has always sent them as it renamed them: "date" added after the properties, then
// each key that VKWireKeyRule changes added anew at the end and the old one removed. The same
// steps, run on the slots, give the order.
struct RecordLayout {
    std::vector<QString> propertyNames;
    std::vector<std::pair<QString, qsizetype>> wire;
};

RecordLayout makeRecordLayout(const std::vector<VKBaseRequestModel::Property>& properties) {
    RecordLayout layout;
    kit::Dictionary slotByKey;
    for (size_t slot = 0; slot < properties.size(); ++slot) {
        layout.propertyNames.push_back(QString::fromLatin1(properties[slot].name));
        slotByKey.insert(layout.propertyNames.back(), qint64(slot));
    }
    slotByKey.insert(kDateKey, qint64(properties.size()));
    for (const QString& property : slotByKey.keys()) {
        const QString key = VKWireKeyRule::parameterKey(property);
        if (key == property)
            continue;
        slotByKey.insert(key, slotByKey.value(property));
        slotByKey.remove(property);
    }
    for (const auto& [key, slot] : slotByKey)
        layout.wire.emplace_back(key, qsizetype(slot.longLongValue()));
    return layout;
}

const RecordLayout& recordLayout(const VKBaseRequestModel& record,
                                 const std::vector<VKBaseRequestModel::Property>& properties) {
    static std::unordered_map<std::type_index, RecordLayout> layouts;
    auto it = layouts.find(typeid(record));
    if (it == layouts.end())
        it = layouts.emplace(typeid(record), makeRecordLayout(properties)).first;
    return it->second;
}

kit::Value valueOrNull(const kit::Value& value) {
    return value.isNothing() ? kit::Value::null() : value;
}

// The record's properties under their own names, then "date": what "request:" shows.
kit::Dictionary propertyDictionary(const RecordLayout& layout,
                                   const std::vector<VKBaseRequestModel::Property>& properties,
                                   const QString& date) {
    kit::Dictionary out;
    out.reserve(qsizetype(properties.size()) + 1);
    for (size_t i = 0; i < properties.size(); ++i)
        out.insert(layout.propertyNames[i], valueOrNull(*properties[i].value));
    out.insert(kDateKey, date);
    return out;
}

// The end of a failed call: its log line, the caller's requestFaile, then the alert "提示".
void fail(const VKRequest::RequestFaile& requestFaile, const VKError& error) {
    logLine("requestFaile:", [&] { return error.description.toUtf8(); });
    if (requestFaile)
        requestFaile(error);
    KJUTilePrject::showAlertViewWithMessage(error.description);
}

// A call the dispatcher does not make fails like a transfer: from the event loop, once
// requestWithParamter has returned.
void failLater(VKRequest::RequestFaile requestFaile, const QString& why) {
    qCWarning(lcService).noquote() << "not sent," << why;
    VKError error = kit::HttpError::transfer(kit::HttpError::UnsupportedURL);
    error.description = kNotSentDescription;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [requestFaile = std::move(requestFaile), error] { fail(requestFaile, error); },
        Qt::QueuedConnection);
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
    for (const QStringView segment : QStringTokenizer(requestApi, u'/')) {
        if (segment == u"." || segment == u"..")
            return false;
        ++segments;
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
    const std::vector<VKBaseRequestModel::Property> properties = record.properties();
    const RecordLayout& layout = recordLayout(record, properties);
    const QString date = callDate();
    logLine("request:",
            [&] { return kit::maskedJson(propertyDictionary(layout, properties, date)); });

    kit::Dictionary parameters;
    parameters.reserve(qsizetype(layout.wire.size()));
    for (const auto& [key, slot] : layout.wire)
        parameters.insert(key, slot < qsizetype(properties.size())
                                   ? valueOrNull(*properties[size_t(slot)].value)
                                   : kit::Value(date));
    const QByteArray json =
        lcService().isInfoEnabled() ? kit::maskedJson(parameters) : QByteArray();
    logLine("mParam:", [&] { return json; });

    const QString path = parameters.value(u"requestApi").description();
    const QString address = VKServiceBaseURL() + path;
    const kit::Value requetType = record.requetType();
    const QString method =
        requetType.isNothing() || requetType.isNull() ? QString() : requetType.description();
    logLine("mParam:", [&] { return json; });

    if (!isWellFormedActionPath(path)) {
        failLater(std::move(requestFaile),
                  QStringLiteral("the action path lost its shape: ") + path);
        return;
    }
    // An unset property makes a query unusable on purpose: such a call is never made and
    // nothing is shown (a text message's report is sent that way).
    const bool unsetInQuery =
        VKServiceOperation::carriesParametersInQuery(method) &&
        std::any_of(parameters.begin(), parameters.end(),
                    [](const kit::Dictionary::Entry& entry) { return entry.second.isNull(); });
    auto operation = VKServiceOperation::make(address, std::move(parameters), method);
    if (!operation) {
        if (unsetInQuery) {
            qCInfo(lcService) << "not sent, a parameter of the query is unset";
            return;
        }
        failLater(std::move(requestFaile), QStringLiteral("the address is not a URL"));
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
        fail(requestFaile, error);
    });

    kit::HttpEngine& engine = kit::HttpEngine::shared();
    engine.setCellular(kit::Device::isCellular());
    engine.enqueue(std::move(operation));
}
