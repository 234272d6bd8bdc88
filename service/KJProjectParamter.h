#pragma once

#include "kit/foundation/Value.h"

// Ready-made parameter dictionaries of the service actions, keyed by the service's dotted names,
// with "currentRequestURL" holding the action path. An argument that is nothing leaves its
// entry out. Each call returns a new dictionary that the caller may change.
class KJProjectParamter {
public:
    using Value = kit::Value;
    using Dictionary = kit::Dictionary;

    static Dictionary loginParamter(const Value& userName, const Value& password);
    static Dictionary queryAutoSummariesLikeLicense(const Value& license);
    static Dictionary queryAutoSummaryByLicense(const Value& license);
    static Dictionary queryAutoSummaryByTerminalPID(const Value& terminalPID);
    static Dictionary queryAutoSummaryByAutoID(const Value& autoID);
    static Dictionary queryAutoSummaryByID(const Value& autoID);
    // The application's build version as "mobileClientCtxtInfo.clientAppVersionCode".
    static Dictionary appUpdate();
    static Dictionary makeVehicleAirConditionClosedSMS();
    static Dictionary makeVehicleAirConditionTemperatureSMS(const Value& temperature,
                                                            const Value& devicePID);
    static Dictionary makeVehicleChargeDoneSMS(const Value& devicePID);
    static Dictionary makeVehicleChargingSMS(const Value& devicePID);
    static Dictionary makeVehicleDelayChargeSMS(const Value& delay, const Value& devicePID);
    static Dictionary makeVehicleReportSMS();
    static Dictionary remoteSMSControl(const Value& devicePID, const Value& phone,
                                       const Value& smsType, const Value& smsContent);
    // The user name is the one stored under "name"; the first argument is not used.
    static Dictionary updatePassword(const Value& userName, const Value& userPassword,
                                     const Value& newUserPassword);
    static Dictionary makeVehicleHeatMrgdMaskedSMS(const Value& devicePID,
                                                   const Value& phoneNumber);
    static Dictionary makeCancelVehicleHeatMrgdMaskedSMS();
    static Dictionary receiveBackResult(const Value& devicePID, const Value& phoneNumber);
};
