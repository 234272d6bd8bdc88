/*
 * Builds the parameter dictionaries of the service actions. Every static method passes its action
 * path and its dotted-name entries to the local parameters helper, which drops each entry whose
 * value is nothing and then adds the path under "currentRequestURL". Only two methods read more
 * than their arguments: appUpdate reads the application version from QCoreApplication, and
 * updatePassword reads the stored user name through KJUTilePrject. No state is kept between calls,
 * so the methods can be called in any order.
 */
#include "service/KJProjectParamter.h"

#include "service/KJUTilePrject.h"

#include <QCoreApplication>

#include <initializer_list>
#include <utility>

namespace {

using Entry = std::pair<const char*, kit::Value>;

// Entries are inserted in their listed order, and the path follows them. Example:
// loginParamter("u", nothing) gives {"loginCtxtInfo.userName": "u", "currentRequestURL":
// "login.do"}, with the password entry left out.
kit::Dictionary parameters(const char* path, std::initializer_list<Entry> entries = {}) {
    kit::Dictionary out;
    for (const auto& [key, value] : entries)
        if (!value.isNothing())
            out.insert(QString::fromLatin1(key), value);
    out.insert(QStringLiteral("currentRequestURL"), QString::fromLatin1(path));
    return out;
}

} // namespace

using Dictionary = kit::Dictionary;
using Value = kit::Value;

Dictionary KJProjectParamter::loginParamter(const Value& userName, const Value& password) {
    return parameters("login.do", {{"loginCtxtInfo.userName", userName},
                                   {"loginCtxtInfo.userPassword", password}});
}

Dictionary KJProjectParamter::queryAutoSummariesLikeLicense(const Value&) {
    return parameters("queryAutoSummariesLikeLicense.do",
                      {{"vehicleCtxtInfo.pageArgument.isAutoCount", ""},
                       {"vehicleCtxtInfo.pageArgument.pageSize", "10"},
                       {"vehicleCtxtInfo.pageArgument.pageNo", "1"}});
}

Dictionary KJProjectParamter::queryAutoSummaryByLicense(const Value& license) {
    return parameters("queryAutoSummaryByLicense.do", {{"vehicleCtxtInfo.autoLicense", license}});
}

Dictionary KJProjectParamter::queryAutoSummaryByTerminalPID(const Value& terminalPID) {
    return parameters("queryAutoSummaryByTerminalPID.do",
                      {{"vehicleCtxtInfo.terminalPID", terminalPID}});
}

// This method and queryAutoSummaryByID both send "vehicleCtxtInfo.autoID", but to different paths,
// so the same id value fits either.
Dictionary KJProjectParamter::queryAutoSummaryByAutoID(const Value& autoID) {
    return parameters("queryLatestSummaryReportByAutoId.do", {{"vehicleCtxtInfo.autoID", autoID}});
}

Dictionary KJProjectParamter::queryAutoSummaryByID(const Value& autoID) {
    return parameters("queryAutoSummaryById.do", {{"vehicleCtxtInfo.autoID", autoID}});
}

// A null or empty application version becomes nothing. The version entry is then left out and only
// "currentRequestURL" remains.
Dictionary KJProjectParamter::appUpdate() {
    const QString version = QCoreApplication::applicationVersion();
    return parameters("queryUpgradeSoftwareByCurrentAppVersionCode.do",
                      {{"mobileClientCtxtInfo.clientAppVersionCode",
                        version.isEmpty() ? Value() : Value(version)}});
}

// Actions that take no arguments give a dictionary holding only "currentRequestURL".
Dictionary KJProjectParamter::makeVehicleAirConditionClosedSMS() {
    return parameters("makeVehicleAirConditionClosedMasked.do");
}

Dictionary KJProjectParamter::makeVehicleAirConditionTemperatureSMS(const Value& temperature,
                                                                    const Value& devicePID) {
    return parameters(
        "makeVehicleAirConditionTemperatureMasked.do",
        {{"temperature", temperature}, {"vehicleSMSContextInfo.devicePID", devicePID}});
}

Dictionary KJProjectParamter::makeVehicleChargeDoneSMS(const Value& devicePID) {
    return parameters("makeVehicleChargeDoneMasked.do",
                      {{"vehicleSMSContextInfo.devicePID", devicePID}});
}

Dictionary KJProjectParamter::makeVehicleChargingSMS(const Value& devicePID) {
    return parameters("smsctrl/v1/chg/1/123", {{"vehicleSMSContextInfo.devicePID", devicePID}});
}

Dictionary KJProjectParamter::makeVehicleDelayChargeSMS(const Value&, const Value& devicePID) {
    return parameters("makeVehicleDelayChargeMasked.do",
                      {{"vehicleSMSContextInfo.devicePID", devicePID}});
}

Dictionary KJProjectParamter::makeVehicleReportSMS() {
    return parameters("makeVehicleReportMasked.do");
}

// Each of the four arguments is optional in the same way. For example, a call with only devicePID
// set gives two entries: the device id and the path.
Dictionary KJProjectParamter::remoteSMSControl(const Value& devicePID, const Value& phone,
                                               const Value& smsType, const Value& smsContent) {
    return parameters("remoteSMSControl.do", {{"vehicleSMSContextInfo.devicePID", devicePID},
                                              {"vehicleSMSContextInfo.phoneNumber", phone},
                                              {"vehicleSMSContextInfo.controlSMSType", smsType},
                                              {"vehicleSMSContextInfo.smsContent", smsContent}});
}

Dictionary KJProjectParamter::updatePassword(const Value&, const Value& userPassword,
                                             const Value& newUserPassword) {
    // The user name is read from the preferences store under "name" each time this runs. When none
    // is stored, receiveValueForKey gives nothing, so the user name entry is dropped and the two
    // password entries and the path remain.
    return parameters(
        "modifyUserPassword.do",
        {{"loginCtxtInfo.userName", KJUTilePrject::receiveValueForKey(KJPreferenceKey::name)},
         {"loginCtxtInfo.userPassword", userPassword},
         {"loginCtxtInfo.newUserPassword", newUserPassword}});
}

Dictionary KJProjectParamter::makeVehicleHeatMrgdMaskedSMS(const Value& devicePID,
                                                           const Value& phoneNumber) {
    return parameters("makeVehicleHeatMrgdMasked.do",
                      {{"vehicleSMSContextInfo.devicePID", devicePID},
                       {"vehicleSMSContextInfo.level", phoneNumber}});
}

Dictionary KJProjectParamter::makeCancelVehicleHeatMrgdMaskedSMS() {
    return parameters("makeCancelVehicleHeatMrgdMasked.do");
}

Dictionary KJProjectParamter::receiveBackResult(const Value& devicePID, const Value& phoneNumber) {
    return parameters("getRemoteControlResponse.do",
                      {{"vehicleSMSContextInfo.devicePID", devicePID},
                       {"vehicleSMSContextInfo.phoneNumber", phoneNumber}});
}
