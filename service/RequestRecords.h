#pragma once

#include "service/VKBaseRequestModel.h"

#include <QString>

// The request records of the service actions: plain holders whose initialisers fix the action
// path, the method and the values read from the preferences store when the record is made. A
// screen fills in the rest and hands the record to the dispatcher. Each property has a getter
// named after it and a setter "set" + its name; the record keeps its own copy of what it is given.

// A record property: the getter, the setter and the member.
#define VK_RECORD_PROPERTY(name, Name)                                                             \
public:                                                                                            \
    const kit::Value& name() const {                                                               \
        return m_##name;                                                                           \
    }                                                                                              \
    void set##Name(kit::Value v) {                                                                 \
        m_##name = std::move(v);                                                                   \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    kit::Value m_##name;

// Six (or count) decimal digits drawn uniformly from the system's strong random source; the
// empty text for a count of zero or less.
QString VKRandomDigits(qint64 count);

class VKLoginRequest : public VKBaseRequestModel {
public:
    VKLoginRequest();

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(loginCtxtInfo_userPassword, LoginCtxtInfo_userPassword)
    VK_RECORD_PROPERTY(loginCtxtInfo_userName, LoginCtxtInfo_userName)
    VK_RECORD_PROPERTY(loginCtxtInfo_userNam, LoginCtxtInfo_userNam)
};

class VKAutoIDSearchDataRequest : public VKBaseRequestModel {
public:
    VKAutoIDSearchDataRequest();

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleCtxtInfo_autoID, VehicleCtxtInfo_autoID)
};

class VKCarListRequest : public VKBaseRequestModel {
public:
    VKCarListRequest();

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleCtxtInfo_pageArgument_isAutoCount,
                       VehicleCtxtInfo_pageArgument_isAutoCount)
    VK_RECORD_PROPERTY(vehicleCtxtInfo_pageArgument_pageSize, VehicleCtxtInfo_pageArgument_pageSize)
    VK_RECORD_PROPERTY(vehicleCtxtInfo_pageArgument_pageNo, VehicleCtxtInfo_pageArgument_pageNo)
};

class KJAutoIDReuqest : public VKBaseRequestModel {
public:
    KJAutoIDReuqest();

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleCtxtInfo_autoID, VehicleCtxtInfo_autoID)
};

class KJUpdatePasswordRequest : public VKBaseRequestModel {
public:
    KJUpdatePasswordRequest();

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(loginCtxtInfo_userName, LoginCtxtInfo_userName)
    VK_RECORD_PROPERTY(loginCtxtInfo_useroldPassword, LoginCtxtInfo_useroldPassword)
    VK_RECORD_PROPERTY(loginCtxtInfo_userPassword, LoginCtxtInfo_userPassword)
    VK_RECORD_PROPERTY(loginCtxtInfo_newUserPassword, LoginCtxtInfo_newUserPassword)
};

class KJRemoteSMSControlRequest : public VKBaseRequestModel {
public:
    KJRemoteSMSControlRequest();

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleSMSContextInfo_devicePID, VehicleSMSContextInfo_devicePID)
    VK_RECORD_PROPERTY(vehicleSMSContextInfo_phoneNumber, VehicleSMSContextInfo_phoneNumber)
    VK_RECORD_PROPERTY(vehicleSMSContextInfo_controlSMSType, VehicleSMSContextInfo_controlSMSType)
    VK_RECORD_PROPERTY(vehicleSMSContextInfo_smsContent, VehicleSMSContextInfo_smsContent)
};

class KJReceiveBackResultRequest : public VKBaseRequestModel {
public:
    KJReceiveBackResultRequest();

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleSMSContextInfo_devicePID, VehicleSMSContextInfo_devicePID)
    VK_RECORD_PROPERTY(vehicleSMSContextInfo_phoneNumber, VehicleSMSContextInfo_phoneNumber)
};

// The base of the eight vehicle commands ("smsctrl/…"): "POST" to the path prefix + the user
// (the stored "userID" as text, "(null)" when none) + "/" + a suffix ("123", or six random
// digits drawn when the record is made), with the device id and the stored "autoID" and
// "userID" as parameters. Its properties follow the record's own: the ones listed before the
// device id, the device id, the ones listed after it, then "autoId" and "userId".
class VKCommandRequestModel : public VKBaseRequestModel {
protected:
    enum class Suffix { Fixed, Random };
    VKCommandRequestModel(const char* pathPrefix, Suffix suffix);

    QString randomStringWithLength(qint64 count) const { return VKRandomDigits(count); }

    void listProperties(std::vector<Property>& out) const override;
    // For records whose own properties surround the device id.
    void listCommandProperties(std::vector<Property>& out, std::initializer_list<Property> before,
                               std::initializer_list<Property> after) const;

    VK_RECORD_PROPERTY(vehicleSMSContextInfo_devicePID, VehicleSMSContextInfo_devicePID)
    VK_RECORD_PROPERTY(autoId, AutoId)
    VK_RECORD_PROPERTY(userId, UserId)
};

class KJChargingRequest : public VKCommandRequestModel {
public:
    KJChargingRequest();
    using VKCommandRequestModel::randomStringWithLength;
};

class KJVehicleDelayChargeRequest : public VKCommandRequestModel {
public:
    KJVehicleDelayChargeRequest();

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleSMSContextInfo_delaySeconds, VehicleSMSContextInfo_delaySeconds)
};

class KJStopChargingRequest : public VKCommandRequestModel {
public:
    KJStopChargingRequest();
    using VKCommandRequestModel::randomStringWithLength;
};

class KJCloseClimateRequest : public VKCommandRequestModel {
public:
    KJCloseClimateRequest();
    using VKCommandRequestModel::randomStringWithLength;
};

class KJMakeVehicleAirConditionTemperatureRequest : public VKCommandRequestModel {
public:
    KJMakeVehicleAirConditionTemperatureRequest();
    using VKCommandRequestModel::randomStringWithLength;

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleSMSContextInfo_temperature, VehicleSMSContextInfo_temperature)
};

class KJMakeVehicleAirConditionHeatMrgdRequest : public VKCommandRequestModel {
public:
    KJMakeVehicleAirConditionHeatMrgdRequest();
    using VKCommandRequestModel::randomStringWithLength;

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(delaySeconds, DelaySeconds)
    VK_RECORD_PROPERTY(level, Level)
};

class KJStopVehicleAirConditionHeatMrgdRequest : public VKCommandRequestModel {
public:
    KJStopVehicleAirConditionHeatMrgdRequest();
    using VKCommandRequestModel::randomStringWithLength;
};

class KJUpdateViewRequest : public VKCommandRequestModel {
public:
    KJUpdateViewRequest();
    using VKCommandRequestModel::randomStringWithLength;
};

// The SIM data of the vehicle's on-board unit: "POST" to "tbox/v1/static/" + the user + "/123",
// with the stored "userID" and "autoID" as parameters.
class KJTboxStaticInfoRequest : public VKBaseRequestModel {
public:
    KJTboxStaticInfoRequest();

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(userId, UserId)
    VK_RECORD_PROPERTY(autoId, AutoId)
};

#undef VK_RECORD_PROPERTY
