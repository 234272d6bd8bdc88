/*
 * Tests the preference helper KJUTilePrject against the preferences file and the secret store.
 * Values saved with saveDataToUserDefaulter reach the file at once, while setObject and setBool
 * reach it only after synchronize. The password key is read and written through the secret store
 * and never lands in the file, and a clear password found in preferences is moved there on first
 * read. The tests also cover removal by nothing or null, reading values as text, and the
 * whitespace rule of isEmptyOrNull.
 */
#include "service/KJUTilePrject.h"

#include "kit/foundation/Preferences.h"
#include "kit/foundation/SecretStore.h"
#include "tests/support/FoundationFixture.h"

#include <QFile>

using kit::Value;

namespace {

// Adds a raw read of the preferences file, so tests can tell what reached disk apart from what is
// only held in memory.
class KJUTilePrjectTest : public testing_support::FoundationFixture {
protected:
    QByteArray preferencesOnDisk() const {
        QFile file(preferencesFile());
        // A missing or unreadable file gives an empty array, so the "contains" checks below then
        // report false instead of failing at open.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(KJUTilePrjectTest, SavedValuesAreWrittenThroughAndReadBackAsStored) {
    KJUTilePrject::saveDataToUserDefaulter(qint64(860012345678), KJPreferenceKey::devicePID);
    KJUTilePrject::saveDataToUserDefaulter("13800138000", KJPreferenceKey::phone);
    // Written through at once, without waiting for the store's own write.
    const Value onDisk = Value::fromJson(preferencesOnDisk());
    EXPECT_EQ(onDisk["devicePID"], Value(qint64(860012345678)));

    const Value pid = KJUTilePrject::receiveValueForKey(KJPreferenceKey::devicePID);
    // The 64-bit PID must come back as an integer, not as text, and its description is its plain
    // decimal digits.
    EXPECT_TRUE(pid.isInteger());
    EXPECT_EQ(pid.longLongValue(), 860012345678);
    EXPECT_EQ(pid.description(), "860012345678");
    EXPECT_EQ(KJUTilePrject::receiveValueForKey("phone"), Value("13800138000"));
    // An unknown key gives nothing, not a null value.
    EXPECT_TRUE(KJUTilePrject::receiveValueForKey("never stored").isNothing());
}

// What the calls and notifications carry: a stored number as its decimal text, a text as it is,
// nothing for an absent key.
TEST_F(KJUTilePrjectTest, ValuesReadAsText) {
    KJUTilePrject::saveDataToUserDefaulter(2001, KJPreferenceKey::autoID);
    KJUTilePrject::saveDataToUserDefaulter("T-1", KJPreferenceKey::devicePID);
    EXPECT_EQ(KJUTilePrject::stringForKey(KJPreferenceKey::autoID), Value("2001"));
    EXPECT_EQ(KJUTilePrject::stringForKey(KJPreferenceKey::devicePID), Value("T-1"));
    // Phone is not stored in this test, so this relies on each test starting without it.
    EXPECT_TRUE(KJUTilePrject::stringForKey(KJPreferenceKey::phone).isNothing());
}

// The store's own operations: set at once, on disk only once written through; the password
// still goes to the secret store.
TEST_F(KJUTilePrjectTest, DirectWritesWaitForTheWriteThrough) {
    KJUTilePrject::setObject("42", KJPreferenceKey::soc);
    KJUTilePrject::setBool(true, KJPreferenceKey::isSelected);
    EXPECT_EQ(KJUTilePrject::receiveValueForKey(KJPreferenceKey::soc), Value("42"));
    EXPECT_TRUE(KJUTilePrject::boolForKey(KJPreferenceKey::isSelected));
    // The raw bytes lack "soc" because setObject alone only changes the in-memory store.
    EXPECT_FALSE(preferencesOnDisk().contains("soc"));

    KJUTilePrject::synchronize();
    const Value onDisk = Value::fromJson(preferencesOnDisk());
    EXPECT_EQ(onDisk["soc"], Value("42"));
    EXPECT_EQ(onDisk["isSelected"], Value(true));

    KJUTilePrject::setBool(false, KJPreferenceKey::isSelected);
    EXPECT_FALSE(KJUTilePrject::boolForKey(KJPreferenceKey::isSelected));
    // An absent key reads as false rather than failing.
    EXPECT_FALSE(KJUTilePrject::boolForKey("never stored"));

    KJUTilePrject::setObject("hunter2", KJPreferenceKey::password);
    KJUTilePrject::synchronize();
    EXPECT_EQ(kit::SecretStore::shared().read("password"), QString("hunter2"));
    EXPECT_FALSE(preferencesOnDisk().contains("hunter2"));
}

TEST_F(KJUTilePrjectTest, NothingAndNullRemoveTheKey) {
    // Both kinds of removal are tried, and "1" is stored again on each pass so that each removal
    // has a value to delete.
    for (const Value& removal : {Value(), Value::null()}) {
        KJUTilePrject::saveDataToUserDefaulter("1", KJPreferenceKey::chargingStep);
        KJUTilePrject::saveDataToUserDefaulter(removal, KJPreferenceKey::chargingStep);
        EXPECT_TRUE(KJUTilePrject::receiveValueForKey("chargingStep").isNothing());
        // The key must be gone from the file's dictionary, not kept as a JSON null.
        EXPECT_FALSE(Value::fromJson(preferencesOnDisk()).dictionary().contains(u"chargingStep"));
    }
}

TEST_F(KJUTilePrjectTest, PasswordGoesToTheSecretStoreNeverToThePreferencesFile) {
    KJUTilePrject::saveDataToUserDefaulter("hunter2", KJPreferenceKey::password);
    KJUTilePrject::saveDataToUserDefaulter("alice", KJPreferenceKey::name);
    EXPECT_EQ(KJUTilePrject::receiveValueForKey("password"), Value("hunter2"));
    EXPECT_FALSE(preferencesOnDisk().contains("hunter2"));
    EXPECT_EQ(kit::SecretStore::shared().read("password"), QString("hunter2"));

    KJUTilePrject::saveDataToUserDefaulter(Value(), KJPreferenceKey::password);
    EXPECT_TRUE(KJUTilePrject::receiveValueForKey("password").isNothing());
}

TEST_F(KJUTilePrjectTest, ClearPasswordLeftInPreferencesMovesToTheSecretStore) {
    kit::Preferences::standard().setObject("legacy", "password");
    kit::Preferences::standard().synchronize();
    // The legacy clear password is still returned, but reading it also takes it out of
    // preferences.
    EXPECT_EQ(KJUTilePrject::receiveValueForKey("password"), Value("legacy"));
    EXPECT_TRUE(kit::Preferences::standard().object("password").isNothing());
    // The move is written through, so the clear text is gone from disk too.
    EXPECT_FALSE(preferencesOnDisk().contains("legacy"));
}

TEST_F(KJUTilePrjectTest, IsEmptyOrNull) {
    struct Case {
        Value value;
        bool empty;
    };
    // Strings holding only spaces, tabs or line breaks count as empty, but "0", zero, false and
    // empty containers do not.
    const Case cases[] = {
        {Value(), true},       {Value::null(), true},       {Value(""), true},
        {Value("   "), true},  {Value("\n\r\n"), true},     {Value(" \t\n "), true},
        {Value("0"), false},   {Value(" 12 "), false},      {Value(0), false},
        {Value(false), false}, {Value(kit::List{}), false}, {Value(kit::Dictionary{}), false},
    };
    for (const auto& c : cases) {
        // Labels each failure with the value being checked.
        SCOPED_TRACE(c.value.description().toStdString());
        EXPECT_EQ(Helper::isEmptyOrNull(c.value), c.empty);
    }
}
