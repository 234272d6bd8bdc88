#include "service/RequestRecords.h"

#include "service/KJUTilePrject.h"

#include <QRandomGenerator>

#include <limits>

namespace {

const QString kCommandSuffix = QStringLiteral("123");
constexpr qint64 kRandomSuffixLength = 6;

kit::Value stored(const char* key) {
    return KJUTilePrject::receiveValueForKey(QString::fromLatin1(key));
}

// Steps shared by the command records: the user in the path and as "userId", "POST", "autoID".
struct Command {
    kit::Value userId;
    kit::Value path;
    kit::Value autoId;
};

Command command(const char* prefix, const QString& suffix) {
    Command c;
    c.userId = stored("userID");
    c.path = QString::fromLatin1(prefix) + c.userId.description() + QLatin1Char('/') + suffix;
    c.autoId = stored("autoID");
    return c;
}

template <typename Record> void applyCommand(Record& record, const Command& c) {
    record.setUserId(c.userId);
    record.setRequestApi(c.path);
    record.setRequetType(QStringLiteral("POST"));
    record.setAutoId(c.autoId);
}

} // namespace

QString VKRandomDigits(qint64 count) {
    static const char kDigits[] = "0123456789";
    // Draws at or above the largest multiple of ten below 2^32 are drawn again, so every digit
    // is equally likely.
    constexpr quint32 kLimit = std::numeric_limits<quint32>::max() / 10 * 10;
    QString out;
    if (count <= 0)
        return out;
    out.reserve(qsizetype(count));
    auto* random = QRandomGenerator::system();
    for (qint64 i = 0; i < count; ++i) {
        quint32 draw;
        do {
            draw = random->generate();
        } while (draw >= kLimit);
        out.append(QLatin1Char(kDigits[draw % 10]));
    }
    return out;
}

#define VK_LIST(name) out.push_back({#name, &m_##name})

VKLoginRequest::VKLoginRequest() {
    setRequestApi(QStringLiteral("login.do"));
    m_loginCtxtInfo_userNam = QString();
}

void VKLoginRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(loginCtxtInfo_userPassword);
    VK_LIST(loginCtxtInfo_userName);
    VK_LIST(loginCtxtInfo_userNam);
}

VKAutoIDSearchDataRequest::VKAutoIDSearchDataRequest() {
    setRequestApi(QStringLiteral("queryAutoSummaryById.do"));
}

void VKAutoIDSearchDataRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleCtxtInfo_autoID);
}

VKCarListRequest::VKCarListRequest() {
    setRequestApi(QStringLiteral("queryAutoSummariesLikeLicense.do"));
    m_vehicleCtxtInfo_pageArgument_isAutoCount = QStringLiteral("true");
    m_vehicleCtxtInfo_pageArgument_pageSize = QStringLiteral("10");
    m_vehicleCtxtInfo_pageArgument_pageNo = QStringLiteral("1");
}

void VKCarListRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleCtxtInfo_pageArgument_isAutoCount);
    VK_LIST(vehicleCtxtInfo_pageArgument_pageSize);
    VK_LIST(vehicleCtxtInfo_pageArgument_pageNo);
}

KJAutoIDReuqest::KJAutoIDReuqest() {
    setRequestApi(QStringLiteral("queryLatestSummaryReportByAutoId.do"));
}

void KJAutoIDReuqest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleCtxtInfo_autoID);
}

KJUpdatePasswordRequest::KJUpdatePasswordRequest() {
    setRequestApi(QStringLiteral("modifyUserPassword.do"));
    m_loginCtxtInfo_userName = stored("name");
    m_loginCtxtInfo_useroldPassword = stored("password");
}

void KJUpdatePasswordRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(loginCtxtInfo_userName);
    VK_LIST(loginCtxtInfo_useroldPassword);
    VK_LIST(loginCtxtInfo_userPassword);
    VK_LIST(loginCtxtInfo_newUserPassword);
}

KJRemoteSMSControlRequest::KJRemoteSMSControlRequest() {
    setRequestApi(QStringLiteral("remoteSMSControl.do"));
    m_vehicleSMSContextInfo_devicePID = stored("devicePID");
    m_vehicleSMSContextInfo_phoneNumber = stored("phone");
    m_vehicleSMSContextInfo_controlSMSType = QStringLiteral("72");
}

void KJRemoteSMSControlRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleSMSContextInfo_devicePID);
    VK_LIST(vehicleSMSContextInfo_phoneNumber);
    VK_LIST(vehicleSMSContextInfo_controlSMSType);
    VK_LIST(vehicleSMSContextInfo_smsContent);
}

KJReceiveBackResultRequest::KJReceiveBackResultRequest() {
    setRequestApi(QStringLiteral("getRemoteControlResponse.do"));
    m_vehicleSMSContextInfo_devicePID = stored("devicePID");
    m_vehicleSMSContextInfo_phoneNumber = stored("phone");
}

void KJReceiveBackResultRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleSMSContextInfo_devicePID);
    VK_LIST(vehicleSMSContextInfo_phoneNumber);
}

KJChargingRequest::KJChargingRequest() {
    applyCommand(*this, command("smsctrl/v1/chg/", randomStringWithLength(kRandomSuffixLength)));
}

void KJChargingRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleSMSContextInfo_devicePID);
    VK_LIST(autoId);
    VK_LIST(userId);
}

KJVehicleDelayChargeRequest::KJVehicleDelayChargeRequest() {
    applyCommand(*this, command("smsctrl/v1/chg/", kCommandSuffix));
}

void KJVehicleDelayChargeRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleSMSContextInfo_delaySeconds);
    VK_LIST(vehicleSMSContextInfo_devicePID);
    VK_LIST(autoId);
    VK_LIST(userId);
}

KJStopChargingRequest::KJStopChargingRequest() {
    applyCommand(*this, command("smsctrl/v1/stpac/", kCommandSuffix));
}

void KJStopChargingRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleSMSContextInfo_devicePID);
    VK_LIST(autoId);
    VK_LIST(userId);
}

KJCloseClimateRequest::KJCloseClimateRequest() {
    applyCommand(*this, command("smsctrl/v1/stpac/", kCommandSuffix));
}

void KJCloseClimateRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleSMSContextInfo_devicePID);
    VK_LIST(autoId);
    VK_LIST(userId);
}

KJMakeVehicleAirConditionTemperatureRequest::KJMakeVehicleAirConditionTemperatureRequest() {
    applyCommand(*this, command("smsctrl/v1/ac/", kCommandSuffix));
}

void KJMakeVehicleAirConditionTemperatureRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleSMSContextInfo_temperature);
    VK_LIST(vehicleSMSContextInfo_devicePID);
    VK_LIST(autoId);
    VK_LIST(userId);
}

KJMakeVehicleAirConditionHeatMrgdRequest::KJMakeVehicleAirConditionHeatMrgdRequest() {
    applyCommand(*this,
                 command("smsctrl/v1/bookheatmgr/", randomStringWithLength(kRandomSuffixLength)));
}

void KJMakeVehicleAirConditionHeatMrgdRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleSMSContextInfo_devicePID);
    VK_LIST(delaySeconds);
    VK_LIST(level);
    VK_LIST(autoId);
    VK_LIST(userId);
}

KJStopVehicleAirConditionHeatMrgdRequest::KJStopVehicleAirConditionHeatMrgdRequest() {
    applyCommand(*this,
                 command("smsctrl/v1/cancelheatmgr/", randomStringWithLength(kRandomSuffixLength)));
}

void KJStopVehicleAirConditionHeatMrgdRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleSMSContextInfo_devicePID);
    VK_LIST(autoId);
    VK_LIST(userId);
}

KJUpdateViewRequest::KJUpdateViewRequest() {
    applyCommand(*this, command("smsctrl/v1/query/", randomStringWithLength(kRandomSuffixLength)));
}

void KJUpdateViewRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleSMSContextInfo_devicePID);
    VK_LIST(autoId);
    VK_LIST(userId);
}

KJTboxStaticInfoRequest::KJTboxStaticInfoRequest() {
    applyCommand(*this, command("tbox/v1/static/", kCommandSuffix));
}

void KJTboxStaticInfoRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(userId);
    VK_LIST(autoId);
}

#undef VK_LIST
