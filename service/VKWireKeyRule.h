#pragma once

#include <QString>

// Turns a record's property name into the parameter key the service expects:
// "vehicleSMSContextInfo_devicePID" → "devicePID" (the text between the first and second "_"),
// "loginCtxtInfo_userName" → "loginCtxtInfo.userName" (every "_" becomes "."), and any name
// without "_" ("autoId", "date") unchanged.
class VKWireKeyRule {
public:
    static QString parameterKey(const QString& propertyName);
};
