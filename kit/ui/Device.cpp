/*
 * Keeps the simulated phone's device settings in one function-local static record that every
 * accessor here reads and writes. The record is built with its defaults on first use. A setter's
 * value holds for all later reads, and reset() overwrites the whole record with a fresh default
 * one.
 */
#include "kit/ui/Device.h"

#include <QVersionNumber>

namespace kit {

namespace {

struct Settings {
    QString systemVersion = QStringLiteral("8.0");
    QStringList languages = {QStringLiteral("zh-Hans")};
    bool canSendText = true;
    bool cellular = false;
    bool hasPosition = false;
    double latitude = 0;
    double longitude = 0;
};

Settings& settings() {
    static Settings s;
    return s;
}

} // namespace

QString Device::systemVersion() {
    return settings().systemVersion;
}
void Device::setSystemVersion(const QString& version) {
    settings().systemVersion = version;
}

// Both strings are parsed by QVersionNumber::fromString and compared numerically, not as text. For
// example, "8.0" against "10.1" is negative because 8 < 10, and "8.2" against "8.10" is negative
// because 2 < 10.
int Device::compareSystemVersion(const QString& other) {
    return QVersionNumber::compare(QVersionNumber::fromString(settings().systemVersion),
                                   QVersionNumber::fromString(other));
}

QStringList Device::preferredLanguages() {
    return settings().languages;
}
void Device::setPreferredLanguages(const QStringList& languages) {
    settings().languages = languages;
}

bool Device::canSendText() {
    return settings().canSendText;
}
void Device::setCanSendText(bool can) {
    settings().canSendText = can;
}

bool Device::isCellular() {
    return settings().cellular;
}
void Device::setCellular(bool cellular) {
    settings().cellular = cellular;
}

bool Device::hasPosition() {
    return settings().hasPosition;
}
double Device::latitude() {
    return settings().latitude;
}
double Device::longitude() {
    return settings().longitude;
}

// The flag and both coordinates are set together, so hasPosition() never reports a position whose
// coordinates were not given.
void Device::setPosition(double latitude, double longitude) {
    settings().hasPosition = true;
    settings().latitude = latitude;
    settings().longitude = longitude;
}

// Only the flag is cleared. latitude() and longitude() keep returning the last coordinates, so
// callers must check hasPosition() first.
void Device::clearPosition() {
    settings().hasPosition = false;
}

void Device::reset() {
    settings() = Settings();
}

} // namespace kit
