/*
 * Fills a model from a dictionary entry by entry through setValue, which stores the two known keys
 * and passes any other key to the overridable setValueForUndefinedKey. initOtherInnerModel runs
 * only after every entry is assigned.
 */
#include "service/VKBaseModel.h"

VKBaseModel& VKBaseModel::initWithDic(const kit::Dictionary& dic) {
    for (const auto& [key, value] : dic)
        setValue(value, key);
    initOtherInnerModel(dic);
    return *this;
}

void VKBaseModel::initOtherInnerModel(const kit::Dictionary&) {}

void VKBaseModel::setValue(const kit::Value& value, const QString& key) {
    if (key == QLatin1String("resultTypper"))
        m_resultTypper = value;
    else if (key == QLatin1String("m"))
        m_m = value;
    else
        setValueForUndefinedKey(value, key);
}

void VKBaseModel::setValueForUndefinedKey(const kit::Value&, const QString&) {}

kit::Dictionary VKBaseModel::toDictionary() const {
    // An unset property is written as the JSON null, so both keys are always present in the
    // result.
    auto orNull = [](const kit::Value& v) { return v.isNothing() ? kit::Value::null() : v; };
    return {{QStringLiteral("resultTypper"), orNull(m_resultTypper)},
            {QStringLiteral("m"), orNull(m_m)}};
}
