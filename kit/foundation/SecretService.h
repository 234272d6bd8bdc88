#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace kit {

// A keeper of secrets outside the data folder: the desktop's secret service, or a test's fake.
// It keeps opaque entries under text keys. Main thread only.
class SecretService {
public:
    enum class Status { Ok, NotFound, Failed };
    struct Answer {
        Status status = Status::Failed;
        QByteArray data; // the entry, when Ok
        QString error;   // why it failed, for the log
    };
    using Completion = std::function<void(const Answer&)>;

    virtual ~SecretService() = default;

    // The entry under key, waiting at most timeoutSeconds for the service (Failed after that).
    // The one call that waits: the secret store makes it once, when it opens at start-up.
    virtual Answer readNow(const QString& key, double timeoutSeconds) = 0;
    // Starts replacing the entry under key and returns without waiting. done runs on the main
    // thread at most once: never when the service does not answer at all.
    virtual void write(const QString& key, const QByteArray& data, Completion done) = 0;

    // The desktop's secret service when one is registered on the session bus; nothing otherwise.
    static std::shared_ptr<SecretService> desktop();
};

} // namespace kit
