#pragma once

#include "kit/foundation/Value.h"

#include <QString>

// A model filled from a dictionary by key: each entry goes to the property of the same name;
// keys without a property are ignored. Derived models build their inner models in
// initOtherInnerModel.
class VKBaseModel {
public:
    VKBaseModel() = default;
    virtual ~VKBaseModel() = default;

    // Assigns every entry of dic to the property of its name, then runs initOtherInnerModel.
    VKBaseModel& initWithDic(const kit::Dictionary& dic);
    virtual void initOtherInnerModel(const kit::Dictionary& dic);

    // Key-value assignment; an unknown key goes to setValueForUndefinedKey.
    void setValue(const kit::Value& value, const QString& key);
    virtual void setValueForUndefinedKey(const kit::Value& value, const QString& key);

    const kit::Value& resultTypper() const { return m_resultTypper; }
    void setResultTypper(kit::Value v) { m_resultTypper = std::move(v); }
    const kit::Value& m() const { return m_m; }
    void setM(kit::Value v) { m_m = std::move(v); }

    // Every property by name, in declaration order, an unset one as the JSON null.
    virtual kit::Dictionary toDictionary() const;

private:
    kit::Value m_resultTypper;
    kit::Value m_m;
};
