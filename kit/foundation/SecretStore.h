#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace kit {

// Secrets kept apart from the preferences: the desktop's secret service when one answers,
// otherwise a file readable only by its owner in the data folder. Main thread only.
class SecretStore {
public:
    static SecretStore& shared();
    // Tests and the phone: forget the shared store (the next shared() looks again).
    static void reset();

    virtual ~SecretStore() = default;
    virtual std::optional<QString> read(const QString& key) = 0;
    virtual void write(const QString& key, const QString& secret) = 0;
    virtual void remove(const QString& key) = 0;
};

} // namespace kit
