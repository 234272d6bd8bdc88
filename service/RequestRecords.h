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

// The command records ("smsctrl/…" and "tbox/…"): "POST" to the path prefix + the user (the
// stored "userID" as text, "(null)" when none) + "/" + a suffix, with the stored "userID" and
// "autoID" as parameters.

class KJChargingRequest : public VKBaseRequestModel {
public:
    KJChargingRequest();
    QString randomStringWithLength(qint64 count) const { return VKRandomDigits(count); }

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleSMSContextInfo_devicePID, VehicleSMSContextInfo_devicePID)
    VK_RECORD_PROPERTY(autoId, AutoId)
    VK_RECORD_PROPERTY(userId, UserId)
};

class KJVehicleDelayChargeRequest : public VKBaseRequestModel {
public:
    KJVehicleDelayChargeRequest();

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleSMSContextInfo_delaySeconds, VehicleSMSContextInfo_delaySeconds)
    VK_RECORD_PROPERTY(vehicleSMSContextInfo_devicePID, VehicleSMSContextInfo_devicePID)
    VK_RECORD_PROPERTY(autoId, AutoId)
    VK_RECORD_PROPERTY(userId, UserId)
};

class KJStopChargingRequest : public VKBaseRequestModel {
public:
    KJStopChargingRequest();
    QString randomStringWithLength(qint64 count) const { return VKRandomDigits(count); }

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleSMSContextInfo_devicePID, VehicleSMSContextInfo_devicePID)
    VK_RECORD_PROPERTY(autoId, AutoId)
    VK_RECORD_PROPERTY(userId, UserId)
};

class KJCloseClimateRequest : public VKBaseRequestModel {
public:
    KJCloseClimateRequest();
    QString randomStringWithLength(qint64 count) const { return VKRandomDigits(count); }

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleSMSContextInfo_devicePID, VehicleSMSContextInfo_devicePID)
    VK_RECORD_PROPERTY(autoId, AutoId)
    VK_RECORD_PROPERTY(userId, UserId)
};

class KJMakeVehicleAirConditionTemperatureRequest : public VKBaseRequestModel {
public:
    KJMakeVehicleAirConditionTemperatureRequest();
    QString randomStringWithLength(qint64 count) const { return VKRandomDigits(count); }

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleSMSContextInfo_temperature, VehicleSMSContextInfo_temperature)
    VK_RECORD_PROPERTY(vehicleSMSContextInfo_devicePID, VehicleSMSContextInfo_devicePID)
    VK_RECORD_PROPERTY(autoId, AutoId)
    VK_RECORD_PROPERTY(userId, UserId)
};

class KJMakeVehicleAirConditionHeatMrgdRequest : public VKBaseRequestModel {
public:
    KJMakeVehicleAirConditionHeatMrgdRequest();
    QString randomStringWithLength(qint64 count) const { return VKRandomDigits(count); }

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleSMSContextInfo_devicePID, VehicleSMSContextInfo_devicePID)
    VK_RECORD_PROPERTY(delaySeconds, DelaySeconds)
    VK_RECORD_PROPERTY(level, Level)
    VK_RECORD_PROPERTY(autoId, AutoId)
    VK_RECORD_PROPERTY(userId, UserId)
};

class KJStopVehicleAirConditionHeatMrgdRequest : public VKBaseRequestModel {
public:
    KJStopVehicleAirConditionHeatMrgdRequest();
    QString randomStringWithLength(qint64 count) const { return VKRandomDigits(count); }

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleSMSContextInfo_devicePID, VehicleSMSContextInfo_devicePID)
    VK_RECORD_PROPERTY(autoId, AutoId)
    VK_RECORD_PROPERTY(userId, UserId)
};

class KJUpdateViewRequest : public VKBaseRequestModel {
public:
    KJUpdateViewRequest();
    QString randomStringWithLength(qint64 count) const { return VKRandomDigits(count); }

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(vehicleSMSContextInfo_devicePID, VehicleSMSContextInfo_devicePID)
    VK_RECORD_PROPERTY(autoId, AutoId)
    VK_RECORD_PROPERTY(userId, UserId)
};

class KJTboxStaticInfoRequest : public VKBaseRequestModel {
public:
    KJTboxStaticInfoRequest();

protected:
    void listProperties(std::vector<Property>& out) const override;

    VK_RECORD_PROPERTY(userId, UserId)
    VK_RECORD_PROPERTY(autoId, AutoId)
};

#undef VK_RECORD_PROPERTY
