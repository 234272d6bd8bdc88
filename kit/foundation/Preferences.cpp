/*
 * Keeps preferences in memory as a dictionary that is read once from a JSON file when the store is
 * made and written back behind changes: the first change schedules a flush kWriteBehind seconds
 * later on the current clock, later changes only mark the store dirty, and synchronize writes the
 * file atomically and cancels the pending task. The standard store lives in a function-local
 * pointer, is flushed by a Qt post routine as the application object goes away and is dropped when
 * the data folder changes. Only storable values are kept; setting any other removes the key.
 */
#include "kit/foundation/Preferences.h"

#include "kit/foundation/AtomicFile.h"
#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/SecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cmath>

namespace kit {

namespace {

QString& configuredDataDirectory() {
    static QString folder;
    return folder;
}

std::unique_ptr<Preferences>& standardStore() {
    static std::unique_ptr<Preferences> store;
    return store;
}

void flushStandardStore() {
    // A post routine only flushes a store that exists and never creates one.
    if (auto& store = standardStore())
        store->synchronize();
}

// The kinds of value a property list holds.
bool isStorable(const Value& value) {
    switch (value.type()) {
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Text:
        return true;
    case Value::Type::Double:
        // NaN and the infinities are refused, as JSON has no form for them.
        return std::isfinite(value.doubleValue());
    case Value::Type::List:
        for (const auto& element : value.list())
            if (!isStorable(element))
                return false;
        return true;
    case Value::Type::Dictionary:
        for (const auto& [key, element] : value.dictionary())
            if (!isStorable(element))
                return false;
        return true;
    // Every other kind is refused, so setObject removes the key instead.
    default:
        return false;
    }
}

} // namespace

struct Preferences::Impl {
    QString path;
    Dictionary values;
    bool dirty = false;
    std::weak_ptr<Clock> flushClock;
    Clock::TaskId flushTask = 0;
    // The task holds this only weakly, so once the store is destroyed with its Impl a task that
    // still fires finds nothing to write.
    std::shared_ptr<Preferences*> self; // watched by the pending write-behind task

    void cancelFlush() {
        // The task is cancelled on the clock it was scheduled on, and only while that clock lives;
        // the id is cleared either way.
        if (auto clock = flushClock.lock(); clock && flushTask)
            clock->cancel(flushTask);
        flushTask = 0;
    }
};

Preferences& Preferences::standard() {
    auto& store = standardStore();
    if (!store) {
        store =
            std::make_unique<Preferences>(dataDirectory() + QStringLiteral("/preferences.json"));
        if (QCoreApplication::instance()) {
            // Removing first keeps one routine registered when the standard store is made again
            // after a folder change.
            qRemovePostRoutine(flushStandardStore);
            qAddPostRoutine(flushStandardStore);
        }
        SecretStore::shared(); // asks the secret service now, at start-up, and never waits later
    }
    return *store;
}

void Preferences::removeInterruptedWrites() {
    ownerfile::removeTemporaries(dataDirectory() + QStringLiteral("/preferences.json"));
    SecretStore::removeInterruptedWrites();
}

void Preferences::setDataDirectory(const QString& path) {
    standardStore().reset(); // writes its pending changes to the old folder
    configuredDataDirectory() = path;
    // An empty path falls back to the default folder, so no folder is made for it.
    if (!path.isEmpty() && !ownerfile::makePrivateFolder(path))
        qCWarning(lcKit).noquote() << "data folder" << path << "cannot be made";
}

QString Preferences::dataDirectory() {
    if (!configuredDataDirectory().isEmpty())
        return configuredDataDirectory();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/.local/share/evremote");
    return folder;
}

Preferences::Preferences(const QString& filePath) : m_impl(std::make_unique<Impl>()) {
    m_impl->path = filePath;
    m_impl->self = std::make_shared<Preferences*>(this);
    if (!ownerfile::makePrivateFolder(QFileInfo(filePath).absolutePath()))
        qCWarning(lcKit).noquote() << "preferences folder for" << filePath << "cannot be made";
    // Leftovers of an interrupted write are removed before the file is read, so they are never
    // taken for the store.
    ownerfile::removeTemporaries(filePath);
    bool exists = false;
    const auto data = ownerfile::read(filePath, &exists);
    // A missing file is a new store: it starts empty and nothing is moved aside.
    if (!exists)
        return;
    // A file that exists but cannot be read is treated like one that cannot be parsed.
    const Value parsed = data ? Value::fromJson(*data) : Value();
    if (!parsed.isDictionary()) {
        const QString aside = ownerfile::moveAside(filePath);
        qCWarning(lcKit).noquote()
            << "preferences file" << filePath << "cannot be read; moved aside to"
            << (aside.isEmpty() ? QStringLiteral("(move failed)") : aside) << "and starting empty";
        return;
    }
    // Entries of refused kinds are dropped from memory; the file loses them at the next write.
    for (const auto& [key, value] : parsed.dictionary())
        if (isStorable(value))
            m_impl->values.insert(key, value);
}

Preferences::~Preferences() {
    // Cancelled first so the task cannot fire on a store being destroyed.
    m_impl->cancelFlush();
    if (m_impl->dirty)
        synchronize();
}

Value Preferences::object(const QString& key) const {
    return m_impl->values.value(key);
}

void Preferences::setObject(const Value& value, const QString& key) {
    if (isStorable(value)) {
        // An equal value changes nothing: no dirty flag, no write.
        if (m_impl->values.contains(key) && m_impl->values.value(key) == value)
            return;
        m_impl->values.insert(key, value);
    } else {
        // Nothing and null remove the key quietly; other refused kinds warn first.
        if (!value.isNothing() && !value.isNull())
            qCWarning(lcKit).noquote() << "preferences: a value of this kind cannot be stored;"
                                       << "removing" << key;
        if (!m_impl->values.contains(key))
            return;
        m_impl->values.remove(key);
    }
    m_impl->dirty = true;
    // A pending task covers this change too: three changes within a second give one write.
    if (m_impl->flushTask)
        return;
    // The clock is remembered so cancelFlush reaches it even after another clock is installed.
    auto clock = Clock::currentShared();
    m_impl->flushClock = clock;
    std::weak_ptr<Preferences*> weak = m_impl->self;
    m_impl->flushTask = clock->schedule(kWriteBehind, [weak] {
        // flushTask is cleared before synchronize so its cancelFlush does not cancel the running
        // task, and a failed write lets the next change schedule again.
        if (auto self = weak.lock()) {
            (*self)->m_impl->flushTask = 0;
            (*self)->synchronize();
        }
    });
}

Value Preferences::string(const QString& key) const {
    const Value value = object(key);
    if (value.isText())
        return value;
    // A number comes back as its description text.
    if (value.isNumber())
        return value.description();
    return {};
}

bool Preferences::boolValue(const QString& key) const {
    return object(key).boolValue();
}

bool Preferences::synchronize() {
    // A clean store returns true without touching the disk.
    if (!m_impl->dirty)
        return true;
    if (!ownerfile::writeAtomically(m_impl->path, Value(m_impl->values).toJson())) {
        qCWarning(lcKit).noquote()
            << "preferences: writing" << m_impl->path << "failed; the previous file is kept";
        // dirty stays set, so the destructor or a later change tries the write again.
        return false;
    }
    m_impl->dirty = false;
    m_impl->cancelFlush();
    return true;
}

QString Preferences::filePath() const {
    return m_impl->path;
}

Dictionary Preferences::dictionaryRepresentation() const {
    // The caller gets a copy; changing it does not change the store.
    return m_impl->values;
}

} // namespace kit
