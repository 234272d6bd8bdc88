/*
 * Routes the application's stored settings to two stores: the "password" key goes to
 * kit::SecretStore, and every other key goes to kit::Preferences::standard(). Each access to the
 * secret key first runs migrateClearPassword, so a clear password left in the preferences is moved
 * before any read or write. saveDataToUserDefaulter writes through at once, while setObject and
 * setBool leave the write to synchronize or to the store itself.
 */
#include "service/KJUTilePrject.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/Preferences.h"
#include "kit/foundation/SecretStore.h"

namespace {

bool isSecret(const QString& key) {
    return key == KJPreferenceKey::password;
}

// A password left in the preferences file by an earlier version moves to the secret store.
void migrateClearPassword() {
    auto& store = kit::Preferences::standard();
    const kit::Value clear = store.object(KJPreferenceKey::password);
    // In the usual case no clear password is stored, and the migration costs a single lookup.
    if (clear.isNothing())
        return;
    // A secret that is already stored wins: the clear copy is only removed, never written over it.
    if (!kit::SecretStore::shared().read(KJPreferenceKey::password).has_value())
        kit::SecretStore::shared().write(KJPreferenceKey::password, clear.description());
    store.removeObject(KJPreferenceKey::password);
    store.synchronize();
    qCInfo(lcService) << "moved the remembered password out of the preferences file";
}

} // namespace

void KJUTilePrject::saveDataToUserDefaulter(const kit::Value& value, const QString& fkey) {
    if (isSecret(fkey)) {
        migrateClearPassword();
        auto& secrets = kit::SecretStore::shared();
        // Nothing and the JSON null both remove the secret instead of storing their text.
        if (value.isNothing() || value.isNull())
            secrets.remove(fkey);
        else
            secrets.write(fkey, value.description());
        return;
    }
    auto& store = kit::Preferences::standard();
    store.setObject(value, fkey);
    store.synchronize();
}

kit::Value KJUTilePrject::receiveValueForKey(const QString& key) {
    if (isSecret(key)) {
        migrateClearPassword();
        const auto secret = kit::SecretStore::shared().read(key);
        return secret ? kit::Value(*secret) : kit::Value();
    }
    return kit::Preferences::standard().object(key);
}

kit::Value KJUTilePrject::stringForKey(const QString& key) {
    const kit::Value value = receiveValueForKey(key);
    return value.isNothing() ? kit::Value() : kit::Value(value.description());
}

void KJUTilePrject::setObject(const kit::Value& value, const QString& key) {
    // Secret writes go through saveDataToUserDefaulter, so unlike other keys here they are written
    // through at once.
    if (isSecret(key))
        return saveDataToUserDefaulter(value, key);
    kit::Preferences::standard().setObject(value, key);
}

void KJUTilePrject::setBool(bool value, const QString& key) {
    setObject(kit::Value(value), key);
}

bool KJUTilePrject::boolForKey(const QString& key) {
    return receiveValueForKey(key).boolValue();
}

void KJUTilePrject::synchronize() {
    kit::Preferences::standard().synchronize();
}

bool Helper::isEmptyOrNull(const kit::Value& value) {
    if (value.isNothing() || value.isNull())
        return true;
    if (value.isText())
        return value.text().trimmed().isEmpty();
    return false;
}
