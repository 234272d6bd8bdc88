#include "kit/foundation/SecretStore.h"

#include "kit/foundation/Preferences.h"
#include "kit/foundation/SecretService.h"
#include "kit/foundation/Value.h"
#include "tests/support/FoundationFixture.h"

#include <QFile>

#include <sys/stat.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using Status = kit::SecretService::Status;

// A secret service under the test's control. It keeps one entry per store, answers the start-up
// read as told, and answers each write at once, with a refusal, or only when the test releases
// it (never, if the test does not).
class FakeSecretService final : public kit::SecretService {
public:
    enum class Mode { Answer, Fail, Hold };

    Answer readNow(const QString& key, double timeoutSeconds) override {
        ++reads;
        EXPECT_EQ(key, "secrets");
        EXPECT_GT(timeoutSeconds, 0);
        if (readMode == Mode::Fail)
            return {Status::Failed, {}, QStringLiteral("no answer in time")};
        if (!entry)
            return {Status::NotFound, {}, {}};
        return {Status::Ok, *entry, {}};
    }

    void write(const QString& key, const QByteArray& data, Completion done) override {
        ++writes;
        EXPECT_EQ(key, "secrets");
        switch (writeMode) {
        case Mode::Answer:
            entry = data;
            done({Status::Ok, {}, {}});
            break;
        case Mode::Fail:
            done({Status::Failed, {}, QStringLiteral("refused")});
            break;
        case Mode::Hold:
            held.emplace_back(data, std::move(done));
            break;
        }
    }

    // Answers the held writes in the order they were made.
    void release() {
        auto answered = std::exchange(held, {});
        for (auto& [data, done] : answered) {
            entry = data;
            done({Status::Ok, {}, {}});
        }
    }

    std::optional<QString> secret(const QString& key) const {
        if (!entry)
            return std::nullopt;
        const kit::Value secret = kit::Value::fromJson(*entry)[u"secrets"][key];
        return secret.isText() ? std::optional(secret.text()) : std::nullopt;
    }

    Mode readMode = Mode::Answer;
    Mode writeMode = Mode::Answer;
    int reads = 0;
    int writes = 0;
    std::optional<QByteArray> entry;
    std::vector<std::pair<QByteArray, Completion>> held;
};

class SecretStoreTest : public testing_support::FoundationFixture {
protected:
    QString secretFile() const { return dataDirectory() + "/secrets.json"; }

    // Opens the store as a start of the application does, with the fake service. Time moves on
    // between starts, as it does between runs.
    kit::SecretStore& start() {
        useService();
        clock().advance(60);
        return kit::SecretStore::shared();
    }
    // The next store opened talks to the fake service.
    void useService() { kit::SecretStore::reset(m_service); }

    FakeSecretService& service() { return *m_service; }

    std::optional<QString> secretInFile(const QString& key) const {
        QFile file(secretFile());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const kit::Value secret = kit::Value::fromJson(file.readAll())[u"secrets"][key];
        return secret.isText() ? std::optional(secret.text()) : std::nullopt;
    }

    void writeFile(const QString& path, const QByteArray& data) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

private:
    std::shared_ptr<FakeSecretService> m_service = std::make_shared<FakeSecretService>();
};

} // namespace

TEST_F(SecretStoreTest, FileStoreKeepsSecretsPrivateAndApartFromPreferences) {
    auto& secrets = kit::SecretStore::shared();
    EXPECT_EQ(secrets.backendName(), "file");
    EXPECT_FALSE(secrets.read("password").has_value());
    secrets.write("password", "s3cret");
    EXPECT_EQ(secrets.read("password"), QString("s3cret"));

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(secretFile()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    kit::Preferences::standard().synchronize();
    EXPECT_FALSE(QFile::exists(kit::Preferences::standard().filePath()));

    kit::SecretStore::reset(kit::SecretStore::Backend::File);
    EXPECT_EQ(kit::SecretStore::shared().read("password"), QString("s3cret"));
    kit::SecretStore::shared().remove("password");
    EXPECT_FALSE(kit::SecretStore::shared().read("password").has_value());
    kit::SecretStore::reset(kit::SecretStore::Backend::File);
    EXPECT_FALSE(kit::SecretStore::shared().read("password").has_value());
}

TEST_F(SecretStoreTest, CorruptSecretFileIsMovedAsideAndReadsAsEmpty) {
    writeFile(secretFile(), "{broken");
    EXPECT_FALSE(kit::SecretStore::shared().read("password").has_value());
    EXPECT_TRUE(QFile::exists(secretFile() + ".corrupt-20260101080000"));
    kit::SecretStore::shared().write("password", "x");
    EXPECT_EQ(kit::SecretStore::shared().read("password"), QString("x"));
}

TEST_F(SecretStoreTest, OpeningRemovesTemporariesOfInterruptedWrites) {
    const QString left = secretFile() + ".tmp-q7W3e1";
    writeFile(left, "{\"password\": \"old\"}");
    EXPECT_FALSE(kit::SecretStore::shared().read("password").has_value());
    EXPECT_FALSE(QFile::exists(left));
}

TEST_F(SecretStoreTest, OpeningTheStandardPreferencesAsksTheServiceOnceAndWritesNeverWait) {
    service().entry = R"({"generation": 5, "secrets": {"password": "kept"}})";
    useService();
    kit::Preferences::standard();
    EXPECT_EQ(service().reads, 1);

    auto& secrets = kit::SecretStore::shared();
    EXPECT_EQ(secrets.backendName(), "secret service");
    EXPECT_EQ(secrets.read("password"), QString("kept"));
    service().writeMode = FakeSecretService::Mode::Hold;
    secrets.write("password", "new");
    EXPECT_EQ(secrets.read("password"), QString("new")); // before the service has answered
    secrets.write("other", "second");
    EXPECT_EQ(service().writes, 1); // one write out at a time; the newest state follows it
    service().writeMode = FakeSecretService::Mode::Answer;
    service().release();
    EXPECT_EQ(service().writes, 2);
    EXPECT_EQ(service().secret("password"), QString("new"));
    EXPECT_EQ(service().secret("other"), QString("second"));
    EXPECT_EQ(service().reads, 1);             // never read again after opening
    EXPECT_FALSE(QFile::exists(secretFile())); // never in the clear while the service keeps it
}

// Whatever becomes of a write to the service, the newest state is what the next start reads:
// an older entry of the service never shadows a state that fell back to the file.
TEST_F(SecretStoreTest, NewestStateWinsAcrossServiceAndFile) {
    enum class Fate { Confirmed, Refused, TimedOut, StoreGoesFirst };
    struct Case {
        const char* name;
        Fate fate;
        bool removes; // the newest change removes the secret (the remember switch turned off)
    };
    const Case cases[] = {
        {"confirmed write", Fate::Confirmed, false},
        {"confirmed removal", Fate::Confirmed, true},
        {"refused write", Fate::Refused, false},
        {"refused removal", Fate::Refused, true},
        {"write not answered in time", Fate::TimedOut, false},
        {"removal not answered in time", Fate::TimedOut, true},
        {"write unanswered when the store goes", Fate::StoreGoesFirst, false},
        {"removal unanswered when the store goes", Fate::StoreGoesFirst, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(secretFile());
        service() = {};
        start().write("password", "old");
        ASSERT_EQ(service().secret("password"), QString("old"));

        auto& secrets = start();
        service().writeMode = c.fate == Fate::Refused     ? FakeSecretService::Mode::Fail
                              : c.fate == Fate::Confirmed ? FakeSecretService::Mode::Answer
                                                          : FakeSecretService::Mode::Hold;
        if (c.removes)
            secrets.remove("password");
        else
            secrets.write("password", "new");
        const std::optional<QString> newest =
            c.removes ? std::nullopt : std::optional<QString>("new");
        if (c.fate == Fate::TimedOut)
            clock().advance(kit::SecretStore::kServiceTimeout);
        if (c.fate != Fate::Confirmed && c.fate != Fate::StoreGoesFirst) {
            EXPECT_TRUE(QFile::exists(secretFile()));
            EXPECT_EQ(secretInFile("password"), newest);
        }

        // The next start: the service answers again, still holding "old" unless confirmed.
        service().writeMode = FakeSecretService::Mode::Answer;
        service().held.clear(); // answers meant for the store that went
        EXPECT_EQ(start().read("password"), newest);
        EXPECT_EQ(service().secret("password"), newest); // the service catches up
        EXPECT_FALSE(QFile::exists(secretFile()));       // and the clear copy goes
        EXPECT_EQ(start().read("password"), newest);
    }
}

TEST_F(SecretStoreTest, LateAnswerNeverLandsOverANewerState) {
    auto& secrets = start();
    service().writeMode = FakeSecretService::Mode::Hold;
    secrets.write("password", "first");
    clock().advance(kit::SecretStore::kServiceTimeout);
    EXPECT_EQ(secretInFile("password"), QString("first"));

    // While the service owes an answer, changes go straight to the file, never to the service.
    secrets.write("password", "second");
    EXPECT_EQ(secretInFile("password"), QString("second"));
    EXPECT_EQ(service().writes, 1);

    service().writeMode = FakeSecretService::Mode::Answer;
    service().release(); // "first" lands late; "second" follows it
    EXPECT_EQ(service().secret("password"), QString("second"));
    EXPECT_FALSE(QFile::exists(secretFile()));
    EXPECT_EQ(start().read("password"), QString("second"));
}

TEST_F(SecretStoreTest, ServiceThatCannotBeReadAtStartUpIsLeftAloneForTheRun) {
    start().write("password", "old");
    service().readMode = FakeSecretService::Mode::Fail;
    auto& secrets = start();
    EXPECT_EQ(secrets.backendName(), "file");
    EXPECT_FALSE(secrets.read("password").has_value()); // kept where it cannot be read now
    secrets.write("password", "new");
    EXPECT_EQ(service().writes, 1); // only the first run's write
    EXPECT_EQ(secretInFile("password"), QString("new"));

    service().readMode = FakeSecretService::Mode::Answer;
    EXPECT_EQ(start().read("password"), QString("new"));
    EXPECT_EQ(service().secret("password"), QString("new"));
    EXPECT_FALSE(QFile::exists(secretFile()));
}

TEST_F(SecretStoreTest, SecretsOfEarlierFileMoveIntoTheService) {
    writeFile(secretFile(), R"({"password": "legacy"})");
    EXPECT_EQ(start().read("password"), QString("legacy"));
    EXPECT_EQ(service().secret("password"), QString("legacy"));
    EXPECT_FALSE(QFile::exists(secretFile()));
}
