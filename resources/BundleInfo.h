#pragma once

#include <QString>

// The application bundle's information, fixed at build time.

// "CFBundleShortVersionString": the release version, the CMake project version ("1.0.0").
QString bundleShortVersion();
// "CFBundleVersion": the build number ("1").
QString bundleVersion();
// "CFBundleName": "evremote".
QString bundleName();

// The information dictionary's entry for key: the three keys above and
// "CFBundleIdentifier". Any other key gives a null QString, the platform's "nothing".
QString bundleInfoValue(const QString& key);
