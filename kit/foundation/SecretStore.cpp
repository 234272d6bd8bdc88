#include "kit/foundation/SecretStore.h"

#include "kit/foundation/AtomicFile.h"
#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Preferences.h"
#include "kit/foundation/ScheduledTask.h"
#include "kit/foundation/SecretService.h"
#include "kit/foundation/Value.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kit {

namespace {

// The one entry of the secret service that holds every secret of the store.
const QString kServiceEntry = QStringLiteral("secrets");
const QString kFileName = QStringLiteral("secrets.json");

constexpr qint64 kNothingKept = -1; // the generation of a back end that keeps no state

// One state of the store: every secret, and the generation of the change that made it.
struct Snapshot {
    qint64 generation = kNothingKept;
    Dictionary secrets;
};

QByteArray encode(const Snapshot& snapshot) {
    return Value(Dictionary{{QStringLiteral("generation"), snapshot.generation},
                            {QStringLiteral("secrets"), snapshot.secrets}})
        .toJson();
}

// Nothing when data holds no snapshot. A flat object of texts, as files of earlier versions
// hold, is generation 0.
std::optional<Snapshot> decode(const QByteArray& data) {
    const Value parsed = Value::fromJson(data);
    if (!parsed.isDictionary())
        return std::nullopt;
    const Value generation = parsed[u"generation"];
    const Value secrets = parsed[u"secrets"];
    Snapshot snapshot;
    if (generation.isInteger() && secrets.isDictionary()) {
        snapshot.generation = std::max(generation.longLongValue(), qint64(0));
        for (const auto& [key, secret] : secrets.dictionary())
            if (secret.isText())
                snapshot.secrets.insert(key, secret);
        return snapshot;
    }
    snapshot.generation = 0;
    for (const auto& [key, secret] : parsed.dictionary()) {
        if (!secret.isText())
            return std::nullopt;
        snapshot.secrets.insert(key, secret);
    }
    return snapshot;
}

struct SharedState {
    std::unique_ptr<SecretStore> store;
    QString folder;
    SecretStore::Backend backend = SecretStore::Backend::Automatic;
    std::shared_ptr<SecretService> testService;
};

SharedState& sharedState() {
    static SharedState state;
    return state;
}

} // namespace

struct SecretStore::Impl : std::enable_shared_from_this<Impl> {
    QString path;
    std::shared_ptr<SecretService> service; // nothing: the file only
    Snapshot current;
    qint64 fileGeneration = kNothingKept;
    qint64 serviceGeneration = kNothingKept; // the newest state the service confirmed

    // At most one write to the service is out at a time: the service may finish writes in any
    // order, and a late one must never land over a newer state.
    bool writing = false;
    bool overdue = false; // the write out has had no answer within kServiceTimeout
    ScheduledTask deadline;

    void open();
    void changed();
    void sendToService();
    void serviceAnswered(const SecretService::Answer& answer, qint64 generation);
    void serviceOverdue();
    void keepInFile();
    void removeFile();

    qint64 confirmedGeneration() const { return std::max(fileGeneration, serviceGeneration); }
};

void SecretStore::Impl::open() {
    if (!ownerfile::makePrivateFolder(QFileInfo(path).absolutePath()))
        qCWarning(lcKit).noquote() << "secret folder for" << path << "cannot be made";
    ownerfile::removeTemporaries(path);

    Snapshot fromFile;
    bool exists = false;
    const auto data = ownerfile::read(path, &exists);
    if (exists) {
        if (const auto snapshot = data ? decode(*data) : std::nullopt) {
            fromFile = *snapshot;
        } else {
            const QString aside = ownerfile::moveAside(path);
            qCWarning(lcKit).noquote()
                << "secret file" << path << "cannot be read; moved aside to"
                << (aside.isEmpty() ? QStringLiteral("(move failed)") : aside);
        }
    }
    fileGeneration = QFile::exists(path) ? fromFile.generation : kNothingKept;

    Snapshot fromService;
    if (service) {
        const auto answer = service->readNow(kServiceEntry, kServiceTimeout);
        if (answer.status == SecretService::Status::Ok) {
            if (const auto snapshot = decode(answer.data))
                fromService = *snapshot;
            else
                qCWarning(lcKit)
                    << "secret service entry cannot be read; the next change replaces it";
        } else if (answer.status == SecretService::Status::Failed) {
            // A service that cannot be read cannot be written safely either: its state may be
            // newer than ours. This run keeps its secrets in the file.
            qCWarning(lcKit).noquote() << "secret service did not answer (" + answer.error +
                                              "); keeping secrets in the owner-only file";
            service.reset();
        }
        serviceGeneration = fromService.generation;
    }

    // The file is written only when the service could not be trusted with a state, so it wins
    // a tie.
    const bool fileIsNewer =
        fileGeneration != kNothingKept && fileGeneration >= fromService.generation;
    current = fileIsNewer ? fromFile : fromService;
    if (!service || fileGeneration == kNothingKept)
        return;
    if (fileIsNewer)
        sendToService(); // the file goes once the service has confirmed its state
    else
        removeFile(); // a stale copy: the service holds a newer state
}

void SecretStore::Impl::changed() {
    const qint64 now = Clock::current().now().toMSecsSinceEpoch();
    current.generation = std::max(now, current.generation + 1); // past the file's and service's
    if (!service)
        keepInFile();
    else if (!writing)
        sendToService();
    else if (overdue)
        keepInFile(); // the service is stuck; the newest state must not wait for it
    // else: sent when the write out is answered
}

void SecretStore::Impl::sendToService() {
    writing = true;
    overdue = false;
    const qint64 generation = current.generation;
    std::weak_ptr<Impl> weak = weak_from_this();
    deadline = ScheduledTask::after(kServiceTimeout, [weak] {
        if (auto self = weak.lock())
            self->serviceOverdue();
    });
    service->write(kServiceEntry, encode(current),
                   [weak, generation](const SecretService::Answer& answer) {
                       if (auto self = weak.lock())
                           self->serviceAnswered(answer, generation);
                   });
}

void SecretStore::Impl::serviceAnswered(const SecretService::Answer& answer, qint64 generation) {
    deadline.cancel();
    writing = false;
    overdue = false;
    if (answer.status != SecretService::Status::Ok) {
        qCWarning(lcKit).noquote() << "secret service write failed (" + answer.error +
                                          "); keeping the secrets in the owner-only file";
        if (fileGeneration < current.generation)
            keepInFile();
        return;
    }
    serviceGeneration = std::max(serviceGeneration, generation);
    if (fileGeneration != kNothingKept && fileGeneration <= serviceGeneration)
        removeFile();
    if (current.generation > serviceGeneration)
        sendToService();
}

void SecretStore::Impl::serviceOverdue() {
    overdue = true;
    qCWarning(lcKit) << "secret service did not confirm a write in time;"
                     << "keeping the secrets in the owner-only file";
    if (fileGeneration < current.generation)
        keepInFile();
}

void SecretStore::Impl::keepInFile() {
    if (ownerfile::writeAtomically(path, encode(current)))
        fileGeneration = current.generation;
    else
        qCWarning(lcKit).noquote() << "secret file" << path << "could not be written";
}

void SecretStore::Impl::removeFile() {
    if (QFile::remove(path) || !QFile::exists(path))
        fileGeneration = kNothingKept;
    else
        qCWarning(lcKit).noquote() << "secret file" << path << "could not be removed";
}

SecretStore::SecretStore(const QString& folder, std::shared_ptr<SecretService> service)
    : m_impl(std::make_shared<Impl>()) {
    m_impl->path = folder + QLatin1Char('/') + kFileName;
    m_impl->service = std::move(service);
    m_impl->open();
}

SecretStore::~SecretStore() {
    m_impl->deadline.cancel();
    if (m_impl->current.generation > m_impl->confirmedGeneration())
        m_impl->keepInFile(); // never lost, even when the service has not answered yet
}

SecretStore& SecretStore::shared() {
    auto& state = sharedState();
    const QString folder = Preferences::dataDirectory();
    if (state.store && state.folder != folder)
        state.store.reset();
    if (!state.store) {
        std::shared_ptr<SecretService> service = state.testService;
        if (!service && state.backend == Backend::Automatic)
            service = SecretService::desktop();
        state.folder = folder;
        state.store.reset(new SecretStore(folder, std::move(service)));
        qCInfo(lcKit).noquote() << "secrets are kept in the" << state.store->backendName();
    }
    return *state.store;
}

void SecretStore::removeInterruptedWrites() {
    ownerfile::removeTemporaries(Preferences::dataDirectory() + QLatin1Char('/') + kFileName);
}

void SecretStore::reset(Backend backend) {
    auto& state = sharedState();
    state.store.reset();
    state.backend = backend;
    state.testService.reset();
}

void SecretStore::reset(std::shared_ptr<SecretService> service) {
    reset(Backend::File);
    sharedState().testService = std::move(service);
}

std::optional<QString> SecretStore::read(const QString& key) const {
    const Value secret = m_impl->current.secrets.value(key);
    if (!secret.isText())
        return std::nullopt;
    return secret.text();
}

void SecretStore::write(const QString& key, const QString& secret) {
    if (m_impl->current.secrets.value(key) == Value(secret))
        return;
    m_impl->current.secrets.insert(key, secret);
    m_impl->changed();
}

void SecretStore::remove(const QString& key) {
    if (!m_impl->current.secrets.contains(key))
        return;
    m_impl->current.secrets.remove(key);
    m_impl->changed();
}

QString SecretStore::backendName() const {
    return m_impl->service ? QStringLiteral("secret service") : QStringLiteral("file");
}

} // namespace kit
