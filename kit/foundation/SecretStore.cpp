#include "kit/foundation/SecretStore.h"

#include "kit/foundation/AtomicFile.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Preferences.h"
#include "kit/foundation/Value.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace kit {

namespace {

const QString kServiceName = QStringLiteral("evremote");

// Secrets in a JSON object in the data folder, mode 0600, rewritten atomically. The folder is
// read at every call, so a new data folder takes effect at once.
class FileSecretStore final : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override {
        const Value value = load()[key];
        if (!value.isText())
            return std::nullopt;
        return value.text();
    }

    void write(const QString& key, const QString& secret) override {
        Value all = load();
        Dictionary secrets = all.dictionary();
        secrets.insert(key, secret);
        save(secrets);
    }

    void remove(const QString& key) override {
        Dictionary secrets = load().dictionary();
        if (!secrets.contains(key))
            return;
        secrets.remove(key);
        save(secrets);
    }

    QString backendName() const override { return QStringLiteral("file"); }

private:
    static QString path() { return Preferences::dataDirectory() + QStringLiteral("/secrets.json"); }

    static Value load() {
        bool exists = false;
        const auto data = ownerfile::read(path(), &exists);
        if (!exists)
            return Dictionary();
        Value parsed = data ? Value::fromJson(*data) : Value();
        if (!parsed.isDictionary()) {
            const QString aside = ownerfile::moveAside(path());
            qCWarning(lcKit).noquote()
                << "secret file" << path() << "cannot be read; moved aside to"
                << (aside.isEmpty() ? QStringLiteral("(move failed)") : aside);
            return Dictionary();
        }
        return parsed;
    }

    static void save(const Dictionary& secrets) {
        if (!ownerfile::writeAtomically(path(), Value(secrets).toJson()))
            qCWarning(lcKit).noquote() << "secret file" << path() << "could not be written";
    }
};

// The desktop's secret service through the keychain library; the file store takes over for any
// call that the service does not complete in time.
class KeychainSecretStore final : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override {
        QKeychain::ReadPasswordJob job(kServiceName);
        job.setAutoDelete(false);
        job.setKey(key);
        const auto error = run(job);
        if (error == QKeychain::NoError)
            return job.textData();
        if (error != QKeychain::EntryNotFound)
            qCWarning(lcKit) << "secret service read failed:" << job.errorString();
        return m_file.read(key); // kept there by an earlier fallback, if anywhere
    }

    void write(const QString& key, const QString& secret) override {
        QKeychain::WritePasswordJob job(kServiceName);
        job.setAutoDelete(false);
        job.setKey(key);
        job.setTextData(secret);
        if (run(job) == QKeychain::NoError) {
            m_file.remove(key); // no stale copy outside the service
            return;
        }
        qCWarning(lcKit) << "secret service write failed:" << job.errorString()
                         << "- keeping the secret in the owner-only file";
        m_file.write(key, secret);
    }

    void remove(const QString& key) override {
        QKeychain::DeletePasswordJob job(kServiceName);
        job.setAutoDelete(false);
        job.setKey(key);
        const auto error = run(job);
        if (error != QKeychain::NoError && error != QKeychain::EntryNotFound)
            qCWarning(lcKit) << "secret service delete failed:" << job.errorString();
        m_file.remove(key);
    }

    QString backendName() const override { return QStringLiteral("secret service"); }

private:
    // Waits for the job, at most kServiceTimeoutMs; user input waits meanwhile.
    static QKeychain::Error run(QKeychain::Job& job) {
        QEventLoop loop;
        bool done = false;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
            done = true;
            loop.quit();
        });
        QTimer::singleShot(kServiceTimeoutMs, &loop, &QEventLoop::quit);
        job.start();
        if (!done)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!done)
            return QKeychain::OtherError;
        return job.error();
    }

    FileSecretStore m_file;
};

bool secretServiceAnswers() {
    if (!QCoreApplication::instance())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const auto reply =
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
    return reply.isValid() && reply.value();
}

struct SharedState {
    std::unique_ptr<SecretStore> store;
    SecretStore::Backend backend = SecretStore::Backend::Automatic;
};

SharedState& state() {
    static SharedState s;
    return s;
}

} // namespace

SecretStore& SecretStore::shared() {
    auto& s = state();
    if (!s.store) {
        if (s.backend == Backend::Automatic && secretServiceAnswers())
            s.store = std::make_unique<KeychainSecretStore>();
        else
            s.store = std::make_unique<FileSecretStore>();
        qCInfo(lcKit).noquote() << "secrets are kept in the" << s.store->backendName();
    }
    return *s.store;
}

void SecretStore::reset(Backend backend) {
    auto& s = state();
    s.store.reset();
    s.backend = backend;
}

} // namespace kit
