/*
 * Picks a scene identifier's variant from the screen mode.
 */
#include "app/AppNames.h"

QString sceneForScreenMode(QLatin1String base, QSize screenMode) {
    QString identifier(base);
    if (screenMode != kTallScreenMode)
        identifier += QLatin1Char('4');
    return identifier;
}
