/*
 * Answers lookups in the bundle's information dictionary from constants fixed at build time.
 * bundleInfoValue maps four known keys to these getters or to a fixed identifier, and any other
 * key to a null text.
 */
#include "resources/BundleInfo.h"

#include "BundleVersion.h"

QString bundleShortVersion() {
    return QStringLiteral(EVREMOTE_BUNDLE_SHORT_VERSION);
}

QString bundleVersion() {
    return QStringLiteral(EVREMOTE_BUNDLE_VERSION);
}

QString bundleName() {
    return QStringLiteral("evremote");
}

// Keys are compared exactly, case included, so "cfbundlename" gives a null QString.
QString bundleInfoValue(const QString& key) {
    if (key == QLatin1String("CFBundleShortVersionString"))
        return bundleShortVersion();
    if (key == QLatin1String("CFBundleVersion"))
        return bundleVersion();
    if (key == QLatin1String("CFBundleName"))
        return bundleName();
    if (key == QLatin1String("CFBundleIdentifier"))
        return QStringLiteral("org.evremote.evremote");
    return {};
}
