#pragma once

#include <QString>
#include <QStringList>

namespace kit {

// The simulated phone's device settings. The phone sets them from its options at start; tests
// set them directly. Main thread only.
class Device {
public:
    // "8.0" by default.
    static QString systemVersion();
    static void setSystemVersion(const QString& version);
    // Compares the system version with another as version numbers (numeric components in
    // order, missing ones as 0): negative, 0 or positive.
    static int compareSystemVersion(const QString& other);

    // Most preferred first; {"zh-Hans"} by default.
    static QStringList preferredLanguages();
    static void setPreferredLanguages(const QStringList& languages);

    // Whether the phone can send text messages (true by default).
    static bool canSendText();
    static void setCanSendText(bool can);

    // Whether the phone's data link is cellular (false by default).
    static bool isCellular();
    static void setCellular(bool cellular);

    // The phone's own position (degrees, WGS-84), when one is set: the location service reports
    // it. None by default.
    static bool hasPosition();
    static double latitude();
    static double longitude();
    static void setPosition(double latitude, double longitude);
    static void clearPosition();

    // Tests: every setting back to its default.
    static void reset();
};

} // namespace kit
