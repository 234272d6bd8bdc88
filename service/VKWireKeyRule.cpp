/*
 * Checks the three cases in order, so the context prefix wins over the general "_" to "." rule.
 */
#include "service/VKWireKeyRule.h"

#include <QStringList>

QString VKWireKeyRule::parameterKey(const QString& propertyName) {
    // A match anywhere in the name counts, and the key is the second "_"-separated piece:
    // "vehicleSMSContextInfo_" alone gives the empty text.
    if (propertyName.contains(QLatin1String("vehicleSMSContextInfo_")))
        return propertyName.split(QLatin1Char('_')).value(1);
    if (propertyName.contains(QLatin1Char('_'))) {
        QString key = propertyName;
        return key.replace(QLatin1Char('_'), QLatin1Char('.'));
    }
    return propertyName;
}
