#include "kit/foundation/SecretStore.h"

#include "kit/foundation/Preferences.h"
#include "tests/support/FoundationFixture.h"

#include <QFile>

#include <sys/stat.h>

namespace {

class SecretStoreTest : public testing_support::FoundationFixture {};

} // namespace

TEST_F(SecretStoreTest, FileStoreKeepsSecretsPrivateAndApartFromPreferences) {
    auto& secrets = kit::SecretStore::shared();
    EXPECT_EQ(secrets.backendName(), "file");
    EXPECT_FALSE(secrets.read("password").has_value());
    secrets.write("password", "s3cret");
    EXPECT_EQ(secrets.read("password"), QString("s3cret"));

    const QString path = dataDirectory() + "/secrets.json";
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    kit::Preferences::standard().synchronize();
    EXPECT_FALSE(QFile::exists(kit::Preferences::standard().filePath()));

    kit::SecretStore::reset(kit::SecretStore::Backend::File);
    EXPECT_EQ(kit::SecretStore::shared().read("password"), QString("s3cret"));
    kit::SecretStore::shared().remove("password");
    EXPECT_FALSE(kit::SecretStore::shared().read("password").has_value());
}

TEST_F(SecretStoreTest, CorruptSecretFileReadsAsEmpty) {
    QFile file(dataDirectory() + "/secrets.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{broken");
    file.close();
    EXPECT_FALSE(kit::SecretStore::shared().read("password").has_value());
    kit::SecretStore::shared().write("password", "x");
    EXPECT_EQ(kit::SecretStore::shared().read("password"), QString("x"));
}
