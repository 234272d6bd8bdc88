/*
 * Defines the request records. Each constructor sets the action path through setRequestApi, sets
 * "POST" for the vehicle commands and the tbox record, and copies values from the preferences
 * store into members. Each listProperties override lists the base record's properties first, then
 * its own as name and member-pointer pairs. The vehicle commands share VKCommandRequestModel,
 * whose path embeds the stored user and either a fixed suffix or a random one from VKRandomDigits.
 * Stored values are read only at construction, so a record made before the store holds a value
 * keeps nothing for it.
 */
#include "service/RequestRecords.h"

#include "service/KJUTilePrject.h"

#include <QRandomGenerator>

#include <limits>

namespace {

// Fixed-suffix command records and KJTboxStaticInfoRequest end their paths with this suffix.
const QString kCommandSuffix = QStringLiteral("123");
constexpr qint64 kRandomSuffixLength = 6;

// Reads through KJUTilePrject, so "password" comes from the secret store and an absent key gives
// nothing.
kit::Value stored(QLatin1String key) {
    return KJUTilePrject::receiveValueForKey(key);
}

// A command path: the prefix, the user as text ("%@", so nothing gives "(null)"), "/", suffix.
QString commandPath(const char* prefix, const kit::Value& user, const QString& suffix) {
    // Example: prefix "smsctrl/v1/chg/", stored user "u7" and suffix "123" give
    // "smsctrl/v1/chg/u7/123".
    return QString::fromLatin1(prefix) + user.description() + QLatin1Char('/') + suffix;
}

} // namespace

QString VKRandomDigits(qint64 count) {
    static const char kDigits[] = "0123456789";
    // Draws at or above the largest multiple of ten below 2^32 are drawn again, so every digit
    // is equally likely.
    constexpr quint32 kLimit = std::numeric_limits<quint32>::max() / 10 * 10;
    QString out;
    // A count of zero or less returns the empty text without using the generator.
    if (count <= 0)
        return out;
    out.reserve(qsizetype(count));
    auto* random = QRandomGenerator::system();
    for (qint64 i = 0; i < count; ++i) {
        quint32 draw;
        do {
            // kLimit is 4294967290, so only the six draws from 4294967290 to 4294967295 are
            // redrawn. A kept draw such as 4294967289 gives the digit 9.
            draw = random->generate();
        } while (draw >= kLimit);
        out.append(QLatin1Char(kDigits[draw % 10]));
    }
    return out;
}

// VK_LIST(autoId) becomes out.push_back({"autoId", &m_autoId}), so the listed name always matches
// the member name.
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
    // The defaults ask for the first page of ten; a screen can change them through the setters
    // before sending.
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
    // The user name and the old password are read when the record is made, the password from the
    // secret store through receiveValueForKey.
    m_loginCtxtInfo_userName = stored(KJPreferenceKey::name);
    m_loginCtxtInfo_useroldPassword = stored(KJPreferenceKey::password);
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
    // The device and phone are taken from the store here; a screen can still override them with
    // the setters.
    m_vehicleSMSContextInfo_devicePID = stored(KJPreferenceKey::devicePID);
    m_vehicleSMSContextInfo_phoneNumber = stored(KJPreferenceKey::phone);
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
    m_vehicleSMSContextInfo_devicePID = stored(KJPreferenceKey::devicePID);
    m_vehicleSMSContextInfo_phoneNumber = stored(KJPreferenceKey::phone);
}

void KJReceiveBackResultRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(vehicleSMSContextInfo_devicePID);
    VK_LIST(vehicleSMSContextInfo_phoneNumber);
}

VKCommandRequestModel::VKCommandRequestModel(const char* pathPrefix, Suffix suffix) {
    m_userId = stored(KJPreferenceKey::userID);
    // The random suffix is drawn once per record, so each Random record gets its own path, and
    // reusing a record reuses that path.
    setRequestApi(commandPath(pathPrefix, m_userId,
                              suffix == Suffix::Random ? randomStringWithLength(kRandomSuffixLength)
                                                       : kCommandSuffix));
    setRequetType(QStringLiteral("POST"));
    m_autoId = stored(KJPreferenceKey::autoID);
}

void VKCommandRequestModel::listProperties(std::vector<Property>& out) const {
    // Records with no extra properties list the base properties, then the device id, autoId and
    // userId.
    listCommandProperties(out, {}, {});
}

void VKCommandRequestModel::listCommandProperties(std::vector<Property>& out,
                                                  std::initializer_list<Property> before,
                                                  std::initializer_list<Property> after) const {
    VKBaseRequestModel::listProperties(out);
    // Example for the heat record: base properties, device id, delaySeconds, level, autoId,
    // userId.
    out.insert(out.end(), before);
    VK_LIST(vehicleSMSContextInfo_devicePID);
    out.insert(out.end(), after);
    VK_LIST(autoId);
    VK_LIST(userId);
}

// Charging shares the "smsctrl/v1/chg/" prefix with the delay record but takes a random suffix.
KJChargingRequest::KJChargingRequest() : VKCommandRequestModel("smsctrl/v1/chg/", Suffix::Random) {}

KJVehicleDelayChargeRequest::KJVehicleDelayChargeRequest()
    : VKCommandRequestModel("smsctrl/v1/chg/", Suffix::Fixed) {}

void KJVehicleDelayChargeRequest::listProperties(std::vector<Property>& out) const {
    // The delay comes before the device id, giving the order: base properties, delay, device id,
    // autoId, userId.
    listCommandProperties(
        out, {{"vehicleSMSContextInfo_delaySeconds", &m_vehicleSMSContextInfo_delaySeconds}}, {});
}

KJStopChargingRequest::KJStopChargingRequest()
    : VKCommandRequestModel("smsctrl/v1/stpac/", Suffix::Fixed) {}

KJCloseClimateRequest::KJCloseClimateRequest()
    : VKCommandRequestModel("smsctrl/v1/stpac/", Suffix::Fixed) {}

KJMakeVehicleAirConditionTemperatureRequest::KJMakeVehicleAirConditionTemperatureRequest()
    : VKCommandRequestModel("smsctrl/v1/ac/", Suffix::Fixed) {}

void KJMakeVehicleAirConditionTemperatureRequest::listProperties(std::vector<Property>& out) const {
    listCommandProperties(
        out, {{"vehicleSMSContextInfo_temperature", &m_vehicleSMSContextInfo_temperature}}, {});
}

KJMakeVehicleAirConditionHeatMrgdRequest::KJMakeVehicleAirConditionHeatMrgdRequest()
    : VKCommandRequestModel("smsctrl/v1/bookheatmgr/", Suffix::Random) {}

void KJMakeVehicleAirConditionHeatMrgdRequest::listProperties(std::vector<Property>& out) const {
    listCommandProperties(out, {}, {{"delaySeconds", &m_delaySeconds}, {"level", &m_level}});
}

KJStopVehicleAirConditionHeatMrgdRequest::KJStopVehicleAirConditionHeatMrgdRequest()
    : VKCommandRequestModel("smsctrl/v1/cancelheatmgr/", Suffix::Random) {}

KJUpdateViewRequest::KJUpdateViewRequest()
    : VKCommandRequestModel("smsctrl/v1/query/", Suffix::Random) {}

// This record is not a command record: it builds the same kind of path itself, always with the
// fixed suffix, and lists userId before autoId.
KJTboxStaticInfoRequest::KJTboxStaticInfoRequest() {
    m_userId = stored(KJPreferenceKey::userID);
    setRequestApi(commandPath("tbox/v1/static/", m_userId, kCommandSuffix));
    setRequetType(QStringLiteral("POST"));
    m_autoId = stored(KJPreferenceKey::autoID);
}

void KJTboxStaticInfoRequest::listProperties(std::vector<Property>& out) const {
    VKBaseRequestModel::listProperties(out);
    VK_LIST(userId);
    VK_LIST(autoId);
}

#undef VK_LIST
