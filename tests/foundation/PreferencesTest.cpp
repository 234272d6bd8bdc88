/*
 * Tests the Preferences store against a file in the fixture's data folder. Values are set in
 * memory and written either by synchronize() or after kWriteBehind on the fixture clock.
 * setDataDirectory drops the current store, writing any pending changes, and the next standard()
 * reads the file again. The tests cover round trips of stored types, private file and folder
 * modes, failed writes that keep the old file, corrupt files moved aside, and removal of
 * temporaries left by interrupted writes.
 */
#include "kit/foundation/Preferences.h"

#include "kit/foundation/AtomicFile.h"
#include "kit/foundation/Value.h"
#include "tests/support/FoundationFixture.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using kit::Preferences;
using kit::Value;

namespace {

class PreferencesTest : public testing_support::FoundationFixture {
protected:
    // Reads the file directly and returns an empty array when it cannot be opened.
    QByteArray fileContents() const {
        QFile file(preferencesFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QByteArray& data) const {
        QFile file(preferencesFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    // Hidden files are listed too, sorted by name, so comparisons do not depend on directory
    // order.
    QStringList filesInFolder() const {
        return QDir(dataDirectory()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

} // namespace

TEST_F(PreferencesTest, NothingAndNullRemoveTheKey) {
    auto& store = Preferences::standard();
    // No value, null, and a list holding a null are all refused. Each case stores "kept" first, so
    // the removal of the key is what the check sees.
    const Value refused[] = {Value(), Value::null(), Value(kit::List{1, Value::null()})};
    for (const auto& value : refused) {
        SCOPED_TRACE(value.description().toStdString());
        store.setObject("kept", "autoID");
        store.setObject(value, "autoID");
        EXPECT_TRUE(store.object("autoID").isNothing());
    }
}

TEST_F(PreferencesTest, ValuesReadBackAsStoredAfterReopening) {
    {
        auto& store = Preferences::standard();
        // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so reading it back
        // unchanged shows that integers are kept as integers.
        store.setObject(qint64(9007199254740993), "devicePID");
        store.setObject("13800138000", "phone");
        store.setObject(31.5, "lat");
        store.setBool(true, "isSelected");
        store.setObject(kit::Dictionary{{"a", kit::List{1, "b"}}}, "nested");
        ASSERT_TRUE(store.synchronize());
    }
    Preferences::setDataDirectory(dataDirectory()); // drops the store; the next one reads the file
    auto& store = Preferences::standard();
    EXPECT_EQ(store.object("devicePID"), Value(qint64(9007199254740993)));
    // string() gives an integer's decimal text, but it gives nothing for a dictionary.
    EXPECT_EQ(store.string("devicePID"), Value("9007199254740993"));
    EXPECT_EQ(store.string("phone"), Value("13800138000"));
    EXPECT_EQ(store.object("lat"), Value(31.5));
    EXPECT_TRUE(store.boolValue("isSelected"));
    EXPECT_TRUE(store.string("nested").isNothing());
    EXPECT_EQ(store.object("nested")["a"].at(1), Value("b"));
}

TEST_F(PreferencesTest, FileIsReadableOnlyByItsOwner) {
    // Even a file that was left readable by others is replaced by a private one.
    writeFile("{}");
    // The old file is also readable by group and others before the store rewrites it.
    QFile::setPermissions(preferencesFile(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadOther | QFile::ReadGroup);
    Preferences::setDataDirectory(dataDirectory());
    auto& store = Preferences::standard();
    store.setObject("x", "name");
    ASSERT_TRUE(store.synchronize());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(preferencesFile()).constData(), &info), 0);
    // Masking with 0777 keeps only the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PreferencesTest, ChangesAreWrittenSoonAfterWithoutSynchronize) {
    Preferences::standard().setObject("1", "soc");
    // Nothing reaches the disk until the write-behind delay has passed on the fixture clock.
    EXPECT_TRUE(fileContents().isEmpty());
    clock().advance(Preferences::kWriteBehind);
    EXPECT_EQ(Value::fromJson(fileContents())["soc"], Value("1"));
}

TEST_F(PreferencesTest, PendingChangesAreWrittenWhenTheStoreGoes) {
    Preferences::standard().setBool(false, "isSelected");
    // Dropping the store writes its pending change at once and leaves no scheduled task behind.
    Preferences::setDataDirectory(dataDirectory());
    EXPECT_EQ(Value::fromJson(fileContents())["isSelected"], Value(false));
    EXPECT_EQ(clock().pendingTasks(), 0u);
}

TEST_F(PreferencesTest, InterruptedWriteLeavesThePreviousFileWhole) {
    auto& store = Preferences::standard();
    store.setObject("first", "name");
    ASSERT_TRUE(store.synchronize());
    const QByteArray before = fileContents();

    store.setObject(QString(5000, QLatin1Char('x')), "name");
    // A 100-byte limit makes writing the 5000-character value fail; -1 lifts the limit again.
    kit::ownerfile::setWriteLimitForTesting(100);
    EXPECT_FALSE(store.synchronize());
    kit::ownerfile::setWriteLimitForTesting(-1);

    EXPECT_EQ(fileContents(), before);
    EXPECT_EQ(filesInFolder(), QStringList{"preferences.json"}); // no temporary left behind
    EXPECT_TRUE(store.synchronize()); // still pending, written once the disk recovers
    // The retried write holds the whole 5000-character value.
    EXPECT_EQ(Value::fromJson(fileContents())["name"].text().size(), 5000);
}

TEST_F(PreferencesTest, CorruptFileIsMovedAsideAndStoreStartsEmpty) {
    // The cases are truncated JSON, a top-level array instead of an object, an empty file, and
    // bytes that are not UTF-8.
    const QByteArray cases[] = {"{\"name\": \"trunc", "[1,2]", "", "\x00\xff"};
    for (const auto& corrupt : cases) {
        SCOPED_TRACE(corrupt.toStdString());
        // The folder is emptied before each case, so the aside copy and the file count are counted
        // from nothing.
        for (const auto& name : filesInFolder())
            QFile::remove(dataDirectory() + "/" + name);
        writeFile(corrupt);
        Preferences::setDataDirectory(dataDirectory());
        auto& store = Preferences::standard();
        EXPECT_TRUE(store.dictionaryRepresentation().isEmpty());
        const QStringList files = filesInFolder();
        ASSERT_EQ(files, QStringList{"preferences.json.corrupt-20260101080000"});
        QFile aside(dataDirectory() + "/" + files.first());
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), corrupt); // kept for inspection, never overwritten

        store.setObject("new", "name");
        ASSERT_TRUE(store.synchronize());
        // The two files are the moved-aside copy and the new preferences.json.
        EXPECT_EQ(filesInFolder().size(), 2);
    }
}

TEST_F(PreferencesTest, OpeningRemovesTemporariesOfInterruptedWrites) {
    // A write killed before its rename leaves its temporary beside the file, holding old values.
    const QStringList left = {"preferences.json.tmp-a1B2c3", "preferences.json.tmp-ZZZZZZ"};
    const QStringList kept = {"other.json.tmp-a1B2c3", "preferences.json.bak",
                              "preferences.json.tmp-longer-name"};
    for (const auto& name : left + kept) {
        QFile file(dataDirectory() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"password\": \"old\"}");
    }
    // Opening the store is enough to run the cleanup.
    Preferences::standard();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(filesInFolder(), expected);
}

TEST_F(PreferencesTest, DataFolderIsPrivateHoweverItIsMade) {
    struct Case {
        const char* folder;
        int madeWithMode; // 0: not made beforehand
    };
    // A mode of 0 leaves the folder unmade, so a nested path has to be created.
    const Case cases[] = {{"missing/nested", 0}, {"made-0755", 0755}, {"made-0777", 0777}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = dataDirectory() + "/" + c.folder;
        if (c.madeWithMode) {
            ASSERT_TRUE(QDir().mkpath(folder));
            // chmod is applied after mkpath, because mkpath's resulting mode depends on the umask.
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(c.madeWithMode)), 0);
        }
        Preferences::setDataDirectory(folder); // as the phone's --data-dir does
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        // The folder is set to 0700 whether it was created or already existed with wider
        // permissions.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        auto& store = Preferences::standard();
        store.setObject("x", "name");
        ASSERT_TRUE(store.synchronize());
        ASSERT_EQ(::stat(QFile::encodeName(store.filePath()).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}
