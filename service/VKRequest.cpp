#include "service/VKRequest.h"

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

QString logText(const kit::Value& value) {
    return kit::maskPasswords(value).description();
}

} // namespace

QString VKServiceBaseURL() {
    if (!baseURLOverride().isEmpty())
        return baseURLOverride();
    return QStringLiteral("http://") + QStringLiteral(EVREMOTE_SERVICE_HOST) + kServicePortAndPath;
}

void setVKServiceBaseURLForTesting(const QString& baseURL) {
    baseURLOverride() = baseURL;
}

VKRequest& VKRequest::shareInstance() {
    static VKRequest instance;
    return instance;
}

bool VKRequest::isWellFormedActionPath(const QString& requestApi) {
    for (const QChar c : {u'?', u'#', u'%', u'\\'}) {
        if (requestApi.contains(c))
            return false;
    }
    const QStringList segments = requestApi.split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        if (segment == u"." || segment == u"..")
            return false;
    }
    const bool isCommand = requestApi.startsWith(QLatin1String("smsctrl/")) ||
                           requestApi.startsWith(QLatin1String("tbox/"));
    return !isCommand || segments.size() == 5;
}

void VKRequest::requestWithParamter(const VKBaseRequestModel& record, std::nullptr_t,
                                    RequestFinish requestFinish, RequestFaile requestFaile) {
    const kit::DateFormatter formatter(kDatePattern);
    kit::Dictionary parameters = record.toDictionary();
    parameters.insert(QStringLiteral("date"), formatter.stringNow());
    qCInfo(lcService).noquote() << "request:" + logText(parameters);

    for (const QString& property : parameters.keys()) {
        const QString key = VKWireKeyRule::parameterKey(property);
        if (key == property)
            continue;
        parameters.insert(key, parameters.value(property));
        parameters.remove(property);
    }
    const QString json = logText(parameters);
    qCInfo(lcService).noquote() << "mParam:" + json;

    const kit::Value requestApi = parameters.value(u"requestApi");
    const QString path = requestApi.description();
    const QString address = VKServiceBaseURL() + path;
    const kit::Value requetType = record.requetType();
    const QString method =
        requetType.isNothing() || requetType.isNull() ? QString() : requetType.description();
    qCInfo(lcService).noquote() << "mParam:" + json;

    if (!isWellFormedActionPath(path)) {
        qCWarning(lcService).noquote() << "not sent, the action path lost its shape:" << path;
        return;
    }
    auto operation = VKServiceOperation::make(address, parameters, method);
    if (!operation) {
        qCWarning(lcService).noquote() << "not sent, the address is not a URL";
        return;
    }

    operation->setCompletionHandler([requestFinish](const kit::HttpResponse& response) {
        const kit::Value answer = kit::Value::fromJson(response.body);
        qCInfo(lcService).noquote() << "respond:" + logText(answer);
        if (requestFinish)
            requestFinish(answer);
    });
    operation->setFailureHandler([requestFaile](const VKError& error) {
        qCInfo(lcService).noquote() << "requestFaile:" + error.description;
        if (requestFaile)
            requestFaile(error);
        KJUTilePrject::showAlertViewWithMessage(error.description);
    });

    kit::HttpEngine& engine = kit::HttpEngine::shared();
    engine.setCellular(kit::Device::isCellular());
    engine.enqueue(std::move(operation));
}
