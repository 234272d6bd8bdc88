/*
 * Turns a request record into a dictionary. properties() gathers each name and a pointer to its
 * value through the virtual listProperties chain, and toDictionary copies every value out, writing
 * the JSON null for an unset one.
 */
#include "service/VKBaseRequestModel.h"

VKBaseRequestModel::VKBaseRequestModel()
    : m_requetType(QStringLiteral("GET")), m_requestApi(QString()),
      m_deviceType(QStringLiteral("1")) {}

kit::Dictionary VKBaseRequestModel::toDictionary() const {
    kit::Dictionary out;
    for (const auto& property : properties()) {
        const kit::Value& value = *property.value;
        out.insert(QString::fromLatin1(property.name),
                   value.isNothing() ? kit::Value::null() : value);
    }
    return out;
}

// The pointers point into this record, so the list is only usable while the record lives.
std::vector<VKBaseRequestModel::Property> VKBaseRequestModel::properties() const {
    std::vector<Property> out;
    // Eight is only a capacity hint. A derived record listing more properties just makes the
    // vector grow.
    out.reserve(8);
    listProperties(out);
    return out;
}

void VKBaseRequestModel::listProperties(std::vector<Property>& out) const {
    out.push_back({"requetType", &m_requetType});
    out.push_back({"requestApi", &m_requestApi});
    out.push_back({"deviceType", &m_deviceType});
}
