#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace kit {

// Secrets kept apart from the preferences: the desktop's secret service when one answers,
// otherwise a file readable only by its owner in the data folder ("secrets.json"). Main thread
// only. Calls to the secret service wait for its answer (at most kServiceTimeout); a failed call
// falls back to the file, so a secret is never lost and never written to the preferences.
class SecretStore {
public:
    enum class Backend { Automatic, File };

    static SecretStore& shared();
    // Tests and the phone: forget the shared store (the next shared() looks again). File makes
    // the next store use the file whether or not a secret service answers.
    static void reset(Backend backend = Backend::Automatic);

    static constexpr int kServiceTimeoutMs = 2000;

    virtual ~SecretStore() = default;
    virtual std::optional<QString> read(const QString& key) = 0;
    virtual void write(const QString& key, const QString& secret) = 0;
    virtual void remove(const QString& key) = 0;
    // Where the secrets are kept, for the log: "file" or "secret service".
    virtual QString backendName() const = 0;
};

} // namespace kit
