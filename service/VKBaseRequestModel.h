#pragma once

#include "kit/foundation/Value.h"

#include <QString>

#include <vector>

// The base of every request record: a plain holder of text-like properties, each of which goes
// on the wire. A property holds what it was given (a text, or a number read from the store);
// an unset property holds nothing.
class VKBaseRequestModel {
public:
    VKBaseRequestModel();
    virtual ~VKBaseRequestModel() = default;

    const kit::Value& requetType() const { return m_requetType; }
    void setRequetType(kit::Value v) { m_requetType = std::move(v); }
    const kit::Value& requestApi() const { return m_requestApi; }
    void setRequestApi(kit::Value v) { m_requestApi = std::move(v); }
    const kit::Value& deviceType() const { return m_deviceType; }
    void setDeviceType(kit::Value v) { m_deviceType = std::move(v); }

    // Every declared property of the record and its bases, in declaration order (the base's
    // first), an unset one as the JSON null.
    kit::Dictionary toDictionary() const;

    // A declared property: its name and where the record keeps its value (nothing when unset).
    // The names, and their order, are the same for every record of one class.
    struct Property {
        const char* name;
        const kit::Value* value;
    };
    std::vector<Property> properties() const;

protected:
    // Derived records append their own properties after calling their base.
    virtual void listProperties(std::vector<Property>& out) const;

private:
    kit::Value m_requetType;
    kit::Value m_requestApi;
    kit::Value m_deviceType;
};
