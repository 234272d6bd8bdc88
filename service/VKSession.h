#pragma once

#include <QString>

#include <functional>

// The session user name that the service calls carry in their "Cookie" header. The application
// layer owns it (the login sets it) and installs a provider at start; tests install their own.
// Main thread only.
class VKSession {
public:
    // The provider's user name; the empty text before a login or when no provider is installed.
    static QString userName();
    static void setUserNameProvider(std::function<QString()> provider);
};
