#pragma once

#include "kit/foundation/Value.h"

#include <QString>

#include <memory>

namespace kit {

// The standard preferences store: one JSON file in the data folder, readable only by its owner.
// Values of the kinds the store accepts (text, numbers, booleans, lists and dictionaries of
// them); storing nothing or the JSON null removes the key. Main thread only.
class Preferences {
public:
    // The store of the data folder. Opening it opens the folder's secret store too (see
    // SecretStore), so the secret service is asked once, at start-up.
    static Preferences& standard();

    // The data folder: QStandardPaths' application data folder unless set (the phone's
    // --data-dir, or a test fixture). Setting it makes the folder private to its owner (0700)
    // however it was made, and drops the standard store, so the next standard() reads the file
    // in the new folder.
    static void setDataDirectory(const QString& path);
    static QString dataDirectory();
    // Removes the temporaries that interrupted writes left in the data folder, of the standard
    // store's file and of the secret store's (they can hold a password), without opening either
    // store. The application runs it as it launches, so that a run which never opens the stores
    // leaves none behind either.
    static void removeInterruptedWrites();

    // A store kept in filePath. Its folder is made private to its owner (0700) however it was
    // made, and temporaries of interrupted writes are removed. A file that cannot be read or
    // parsed is moved aside (its name with ".corrupt-<time>") and the store starts empty, with a
    // warning in the log.
    explicit Preferences(const QString& filePath);
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;
    ~Preferences(); // writes pending changes

    Value object(const QString& key) const;
    // A value the store refuses (nothing, the JSON null, an object, or a list or dictionary
    // holding one) removes the key.
    void setObject(const Value& value, const QString& key);
    void removeObject(const QString& key) { setObject(Value(), key); }

    // Nothing for an absent key or a value that is not text or a number (a number as its text).
    Value string(const QString& key) const;
    bool boolValue(const QString& key) const;
    void setBool(bool value, const QString& key) { setObject(Value(value), key); }

    // Writes the store through now: temporary file, flush, rename. False when it failed (the
    // previous file is then left whole). Changes not written through are written soon after
    // they are made (kWriteBehind later, on the current clock), when the store is destroyed and
    // when the application object goes away.
    bool synchronize();
    static constexpr double kWriteBehind = 1.0;

    QString filePath() const;
    // Every stored key and value, in the order the keys were first stored.
    Dictionary dictionaryRepresentation() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kit
