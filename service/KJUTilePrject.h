#pragma once

#include "kit/foundation/Value.h"

#include <QLatin1String>
#include <QString>

#include <cstddef>

// Alerts and the preferences store, for every screen.
class KJUTilePrject {
public:
    // A system alert with the one button "确定". Every caller passes no delegate.
    static void showAlertView(const QString& title, const QString& message,
                              std::nullptr_t delegate = nullptr);
    // The alert titled "提示" with the one button "好的".
    static void showAlertViewWithMessage(const QString& message);

    // Stores value under key and writes the store through; nothing (or a value the store refuses,
    // such as the JSON null) removes the key. The key "password" goes to the secret store instead
    // (as text), never into the preferences file.
    static void saveDataToUserDefaulter(const kit::Value& value, const QString& fkey);
    // The value stored under key, as stored; nothing when absent.
    static kit::Value receiveValueForKey(const QString& key);
    // The value stored under key as text (a number's decimal text), as the service calls,
    // notifications and the screens' comparisons read it (the store's stringForKey); nothing when
    // absent, whose text() is a null text.
    static kit::Value stringForKey(const QString& key);

    // The store's own operations, for the few values a screen sets straight into the store:
    // setObject and setBool store without writing through (the store writes them soon after, see
    // kit::Preferences); synchronize writes through now. The key "password" goes to the secret
    // store, as with saveDataToUserDefaulter.
    static void setObject(const kit::Value& value, const QString& key);
    static void setBool(bool value, const QString& key);
    static bool boolForKey(const QString& key);
    static void synchronize();
};

// The keys of the preferences store: everything the application keeps between runs.
namespace KJPreferenceKey {
inline constexpr QLatin1String name{"name"};                 // text: user name typed at login
inline constexpr QLatin1String password{"password"};         // text: kept in the secret store only
inline constexpr QLatin1String phone{"phone"};               // text: phone number typed at login
inline constexpr QLatin1String isSelected{"isSelected"};     // boolean: the remember switch
inline constexpr QLatin1String userID{"userID"};             // as sent: the user's identifier
inline constexpr QLatin1String autoID{"autoID"};             // as sent: the current vehicle
inline constexpr QLatin1String autoId{"autoId"};             // as sent: vehicle looked up
inline constexpr QLatin1String mobileAutoId{"mobileAutoId"}; // as sent: licence plate
inline constexpr QLatin1String simCode{"simCode"};           // as sent: SIM of the unit
inline constexpr QLatin1String devicePID{"devicePID"};       // as sent: on-board unit
inline constexpr QLatin1String connectType{"connectType"};   // text: link type of the report
inline constexpr QLatin1String lat{"lat"};                   // as sent: car latitude
inline constexpr QLatin1String lon{"lon"};                   // as sent: car longitude
inline constexpr QLatin1String cpright{"cpright"};           // as sent: "bmsCopyright"
inline constexpr QLatin1String airControllerStatus{"airControllerStatus"}; // as sent
inline constexpr QLatin1String hotMrgModeState{"hotMrgModeState"};         // as sent
inline constexpr QLatin1String chargingStep{"chargingStep"};               // as sent, or text
inline constexpr QLatin1String soc{"soc"}; // text: raw state of charge
} // namespace KJPreferenceKey

class Helper {
public:
    // True for nothing, the JSON null, and a text that is empty once white space and line ends
    // are trimmed from both ends; false for anything else (a number, a list, ...).
    static bool isEmptyOrNull(const kit::Value& value);
};
