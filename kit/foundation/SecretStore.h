#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace kit {

class SecretService;

// Secrets kept apart from the preferences: in the desktop's secret service when one answers,
// otherwise in a file of the data folder readable only by its owner ("secrets.json"). Main
// thread only.
//
// The store opens once (at start-up: opening the standard preferences opens it too) and keeps
// the secrets in memory. Opening reads the file and asks the secret service once, waiting at most
// kServiceTimeout; no later call waits. Writes go out to the service without waiting; a write the
// service refuses or does not confirm within kServiceTimeout goes to the file instead, and so
// does a state not yet confirmed when the store goes. Every state carries a generation (the time
// of the change in milliseconds, past every generation seen), and opening takes the newer of the
// file and the service, so a write that fell back to the file is never shadowed by an older
// entry of the service. Once the service holds a state as new as the file's, the file goes.
class SecretStore {
public:
    enum class Backend { Automatic, File };

    // The store of the current data folder, opened on first use and again when the folder
    // changes.
    static SecretStore& shared();
    // Forgets the shared store (a state the service has not confirmed goes to the file); the next
    // shared() opens again with the desktop's secret service when one answers (Automatic), with
    // the file only (File), or with the given service (tests; nothing: the file only).
    static void reset(Backend backend = Backend::Automatic);
    static void reset(std::shared_ptr<SecretService> service);

    // Removes the temporaries that interrupted writes of the current data folder's secret file
    // left, without opening the store (opening it does the same).
    static void removeInterruptedWrites();

    static constexpr double kServiceTimeout = 2.0; // seconds

    SecretStore(const SecretStore&) = delete;
    SecretStore& operator=(const SecretStore&) = delete;
    ~SecretStore();

    std::optional<QString> read(const QString& key) const;
    void write(const QString& key, const QString& secret);
    void remove(const QString& key);
    // Where the secrets are kept, for the log: "file" or "secret service".
    QString backendName() const;

private:
    struct Impl;
    SecretStore(const QString& folder, std::shared_ptr<SecretService> service);
    std::shared_ptr<Impl> m_impl;
};

} // namespace kit
