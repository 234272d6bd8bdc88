#pragma once

#include "kit/foundation/Value.h"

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

    // Stores value under key and writes the store through; nothing (or the JSON null, which the
    // store refuses) removes the key. The key "password" goes to the secret store instead.
    static void saveDataToUserDefaulter(const kit::Value& value, const QString& fkey);
    // The value stored under key, as stored; nothing when absent.
    static kit::Value receiveValueForKey(const QString& key);
};

class Helper {
public:
    // True for nothing, the JSON null, and a text that is empty once white space and line ends
    // are trimmed from both ends; false for anything else.
    static bool isEmptyOrNull(const kit::Value& value);
};
