/*
 * Reaches the desktop's secret service through the keychain library under one fixed service name.
 * desktop() first asks the D-Bus session bus whether the freedesktop secrets service is registered
 * and gives nothing otherwise. A read blocks in a nested event loop until its job finishes or the
 * timeout fires; a write starts a job and reports through its completion when the job finishes.
 * answerOf turns a finished job's error into Ok, NotFound or Failed.
 */
#include "kit/foundation/SecretService.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <cmath>

namespace kit {

namespace {

const QString kServiceName = QStringLiteral("evremote");

// A missing entry is NotFound, not Failed, so an empty service still counts as usable.
SecretService::Answer answerOf(const QKeychain::Job& job, const QByteArray& data) {
    switch (job.error()) {
    case QKeychain::NoError:
        return {SecretService::Status::Ok, data, {}};
    case QKeychain::EntryNotFound:
        return {SecretService::Status::NotFound, {}, {}};
    default:
        return {SecretService::Status::Failed, {}, job.errorString()};
    }
}

// The desktop's secret service through the keychain library. Its jobs run one after another;
// each deletes itself once finished (a job the service never answers stays).
class KeychainService final : public SecretService {
public:
    Answer readNow(const QString& key, double timeoutSeconds) override {
        auto* job = new QKeychain::ReadPasswordJob(kServiceName);
        job->setKey(key);
        // The timeout answer stays when the loop quits before finished arrives.
        Answer answer{Status::Failed, {}, QStringLiteral("no answer in time")};
        QEventLoop loop;
        bool done = false;
        // Tied to the loop, the connection goes with it, so a late finished cannot write into the
        // answer of a call that has returned.
        QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
            answer = answerOf(*job, job->binaryData());
            done = true;
            loop.quit();
        });
        // Rounded up, so 0.0005 seconds gives 1 ms rather than 0.
        QTimer::singleShot(int(std::ceil(timeoutSeconds * 1000)), &loop, &QEventLoop::quit);
        // A job that finishes during start sets done, and the loop is then not entered.
        job->start();
        // The only wait for the service, made once at start-up; user input waits meanwhile.
        if (!done)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        return answer;
    }

    void write(const QString& key, const QByteArray& data, Completion done) override {
        auto* job = new QKeychain::WritePasswordJob(kServiceName);
        job->setKey(key);
        job->setBinaryData(data);
        // Tied to the job, the completion lives exactly as long as the job does.
        QObject::connect(job, &QKeychain::Job::finished, job, [job, done = std::move(done)] {
            if (done)
                done(answerOf(*job, {}));
        });
        job->start();
    }
};

bool secretServiceAnswers() {
    // Without an application object there is no event loop for the bus or the jobs.
    if (!QCoreApplication::instance())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const auto reply =
        bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
    // A reply the bus could not give counts as no service.
    return reply.isValid() && reply.value();
}

} // namespace

std::shared_ptr<SecretService> SecretService::desktop() {
    if (!secretServiceAnswers())
        return nullptr;
    return std::make_shared<KeychainService>();
}

} // namespace kit
