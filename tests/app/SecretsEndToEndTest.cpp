// Where the password goes, in this process against a freshly started evremote-sim: two starts of
// the application on one data folder (the secret store on its file), the first logging in with
// "记住密码" on, the second with it switched off. After each start no file of the data folder but
// the secret store's holds the password (and the secret store only while remembering is on),
// the log file and the console (the application's and the simulator's request log) never hold
// it, in any of the forms it travels in, and the data folder is 0700 with its files 0600.

#include "tests/app/EndToEndSupport.h"
#include "tests/support/Seams.h"
#include "tests/support/SimProcess.h"

#include "phone/LogRouting.h"

#include "kit/foundation/Preferences.h"
#include "kit/foundation/SecretStore.h"
#include "kit/ui/Application.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "resources/Resources.h"
#include "service/KJUTilePrject.h"
#include "service/VKRequest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Characters that change under every escaping the password meets on its way: the query string,
// JSON, the log's masking.
const QString kPassword = QStringLiteral("k3y+Pa%ss&w0rd=键");

// The forms in which a password could be written: as typed, percent-escaped (either case),
// JSON-escaped, base64, hexadecimal, UTF-16.
QList<QByteArray> passwordForms(const QString& password) {
    const QByteArray utf8 = password.toUtf8();
    const QByteArray escaped = QUrl::toPercentEncoding(password);
    // JSON escapes the awkward password's one character beyond ASCII; the others are ASCII.
    const QByteArray json = password == kPassword ? QByteArray("k3y+Pa%ss&w0rd=\\u952e") : utf8;
    QList<QByteArray> forms = {utf8,
                               escaped,
                               escaped.toLower(),
                               json,
                               utf8.toBase64(),
                               utf8.toBase64(QByteArray::Base64UrlEncoding),
                               utf8.toHex(),
                               utf8.toHex().toUpper()};
    QByteArray utf16(reinterpret_cast<const char*>(password.utf16()), password.size() * 2);
    forms << utf16;
    // Without a base64 padding character, which depends on where the form starts.
    forms << utf8.toBase64().left(16);
    return forms;
}

// The first form of password in data, or an empty text.
std::string passwordIn(const QByteArray& data, const QString& password = kPassword) {
    for (const QByteArray& form : passwordForms(password))
        if (data.contains(form))
            return form.toStdString();
    return {};
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Standard output and standard error sent to a file while it lives, so that what the process
// and its children print can be read afterwards.
class ConsoleCapture {
public:
    explicit ConsoleCapture(const QString& path) {
        std::fflush(stdout);
        std::fflush(stderr);
        m_file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        m_out = ::dup(STDOUT_FILENO);
        m_err = ::dup(STDERR_FILENO);
        ::dup2(m_file, STDOUT_FILENO);
        ::dup2(m_file, STDERR_FILENO);
    }
    ~ConsoleCapture() {
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_out, STDOUT_FILENO);
        ::dup2(m_err, STDERR_FILENO);
        for (int fd : {m_file, m_out, m_err})
            ::close(fd);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

private:
    int m_file = -1;
    int m_out = -1;
    int m_err = -1;
};

class SecretsEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QApplication::setFont(kit::systemFont(17));
        evremoteInitResources();
    }

    void TearDown() override {
        testing_support::resetUiSeams();
        testing_support::resetServiceSeams();
        kit::Preferences::setDataDirectory({});
        kit::SecretStore::reset(kit::SecretStore::Backend::File);
        QLoggingCategory::setFilterRules(QString());
        stopRoutingLog();
    }

    // One start of the application on the data folder, running the script; the console goes to
    // console.txt of the log folder meanwhile.
    void runStart(const char* script) {
        kit::SecretStore::reset(kit::SecretStore::Backend::File);
        kit::Preferences::setDataDirectory(m_data.path());
        std::shared_ptr<kit::ApplicationDelegate> delegate;
        auto root = testing_support::launchApplication(delegate);
        ASSERT_TRUE(root);

        std::pair<int, QString> result;
        {
            ConsoleCapture capture(consoleFile());
            result = testing_support::runEndToEndScript(script);
        }
        ASSERT_EQ(result.first, 0) << result.second.toStdString() << "\nconsole:\n"
                                   << read(consoleFile()).toStdString();

        // The application ends: the screens go, the stores write out what they hold.
        kit::Window::resetMain();
        kit::Application::shared().reset();
        kit::Preferences::standard().synchronize();
        kit::Preferences::setDataDirectory({});
        kit::SecretStore::reset(kit::SecretStore::Backend::File);
    }

    // Every file of the data folder that holds password, with the form found.
    QStringList filesHoldingThePassword(const QString& password = kPassword) const {
        QStringList found;
        QDirIterator it(m_data.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (const std::string form = passwordIn(read(path), password); !form.empty())
                found << QDir(m_data.path()).relativeFilePath(path) + QStringLiteral(" (") +
                             QString::fromStdString(form) + QLatin1Char(')');
        }
        return found;
    }

    // The stores remember kPassword, and of the data folder's files only the secret store's
    // holds it.
    void expectRememberedInTheSecretStoreOnly() const {
        kit::Preferences::setDataDirectory(m_data.path());
        EXPECT_EQ(KJUTilePrject::receiveValueForKey(KJPreferenceKey::password),
                  kit::Value(kPassword));
        kit::Preferences::setDataDirectory({});
        const QStringList remembered = filesHoldingThePassword();
        ASSERT_EQ(remembered.size(), 1) << remembered.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(remembered.front().startsWith(QStringLiteral("secrets.json")))
            << remembered.front().toStdString();
    }

    void expectPrivateDataFolder() const {
        EXPECT_EQ(modeOf(m_data.path()), 0700u);
        QDirIterator it(m_data.path(),
                        QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System |
                            QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            const bool folder = QFileInfo(path).isDir();
            files += !folder;
            EXPECT_EQ(modeOf(path), folder ? 0700u : 0600u) << path.toStdString();
        }
        EXPECT_GT(files, 0);
    }

    void expectNoPasswordInTheLogs() const {
        flushRoutedLog();
        EXPECT_EQ(passwordIn(read(logFile())), "") << "in the log file";
        EXPECT_EQ(passwordIn(read(consoleFile())), "") << "on the console";
        EXPECT_EQ(modeOf(logFile()), 0600u);
    }

    static QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString logFile() const { return m_logs.filePath(QStringLiteral("evremote.log")); }
    QString consoleFile() const { return m_logs.filePath(QStringLiteral("console.txt")); }

    QTemporaryDir m_data;
    QTemporaryDir m_logs;
};

TEST_F(SecretsEndToEndTest, ThePasswordStaysInTheSecretStoreOnlyWhileRemembered) {
    ASSERT_TRUE(m_data.isValid() && m_logs.isValid());
    QDir::setCurrent(m_logs.path());
    // Every category at every level into the log file, as the phone routes it under ./run.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    ASSERT_TRUE(routeLogToFile(logFile()));

    std::unique_ptr<testing_support::SimProcess> sim;
    {
        // The simulator's request log goes to the console too.
        ConsoleCapture capture(consoleFile());
        testing_support::SimProcess::Options options;
        options.binary = EVREMOTE_SIM_BINARY;
        options.quiet = false;
        std::string error;
        sim = testing_support::SimProcess::start(options, &error);
        ASSERT_TRUE(sim) << error;
    }
    // The demo account gets the awkward password.
    const std::string service = "/VEDIVUverirArorev/mobile/";
    ASSERT_EQ(sim->request("GET", service + "login.do?loginCtxtInfo.userName=demo&"
                                            "loginCtxtInfo.userPassword=demo1234")
                  .status,
              200);
    const auto changed =
        sim->request("GET",
                     service +
                         "modifyUserPassword.do?loginCtxtInfo.userName=demo&"
                         "loginCtxtInfo.userPassword=demo1234&loginCtxtInfo.newUserPassword=" +
                         QUrl::toPercentEncoding(kPassword).toStdString(),
                     {}, "demo");
    ASSERT_NE(changed.body.find("\"resultCode\":1"), std::string::npos) << changed.body;
    setVKServiceBaseURLForTesting(QString::fromStdString(sim->serviceUrl()));

    // First start: remembered. The secret store holds it (which also shows that the search
    // finds it), and nothing else does.
    runStart("secrets_remember_session.txt");
    if (HasFatalFailure())
        return;
    ASSERT_NO_FATAL_FAILURE(expectRememberedInTheSecretStoreOnly());
    expectPrivateDataFolder();
    expectNoPasswordInTheLogs();

    // Second start: the login comes filled from the stores; remembering switched off, the
    // login erases the password everywhere.
    runStart("secrets_forget_session.txt");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(filesHoldingThePassword(), QStringList());
    kit::Preferences::setDataDirectory(m_data.path());
    EXPECT_TRUE(KJUTilePrject::receiveValueForKey(KJPreferenceKey::password).isNothing());
    EXPECT_FALSE(kit::Preferences::standard().boolValue(KJPreferenceKey::isSelected));
    kit::Preferences::setDataDirectory({});
    expectPrivateDataFolder();
    expectNoPasswordInTheLogs();

    // The logs did record both sessions, so their silence about the password means something.
    const QByteArray log = read(logFile());
    EXPECT_GE(log.count("login.do"), 2);
    const QByteArray console = read(consoleFile());
    EXPECT_GE(console.count("login.do"), 2) << console.toStdString();
}

// A password changed from the about box in a session that remembers it, twice (the second time
// with the first new password as the old one): the next start's login, filled from the stores,
// goes through with the last; the service refuses the earlier two, and no file of the data folder
// holds either of them.
TEST_F(SecretsEndToEndTest, AChangedPasswordReplacesTheRememberedOne) {
    ASSERT_TRUE(m_data.isValid() && m_logs.isValid());
    QDir::setCurrent(m_logs.path());
    testing_support::SimProcess::Options options;
    options.binary = EVREMOTE_SIM_BINARY;
    std::string error;
    const auto sim = testing_support::SimProcess::start(options, &error);
    ASSERT_TRUE(sim) << error;
    setVKServiceBaseURLForTesting(QString::fromStdString(sim->serviceUrl()));

    runStart("secrets_change_session.txt");
    if (HasFatalFailure())
        return;
    runStart("secrets_changed_login_session.txt");
    if (HasFatalFailure())
        return;

    ASSERT_NO_FATAL_FAILURE(expectRememberedInTheSecretStoreOnly());
    const QString earlier[] = {QStringLiteral("demo1234"), QStringLiteral("fresh-pass-1")};
    for (const QString& password : earlier)
        EXPECT_EQ(filesHoldingThePassword(password), QStringList()) << password.toStdString();
    expectPrivateDataFolder();

    const auto logsIn = [&](const QString& password) {
        const std::string answer =
            sim->request("GET", "/VEDIVUverirArorev/mobile/login.do?loginCtxtInfo.userName=demo&"
                                "loginCtxtInfo.userPassword=" +
                                    QUrl::toPercentEncoding(password).toStdString())
                .body;
        return answer.find("\"resultCode\":1") != std::string::npos;
    };
    EXPECT_TRUE(logsIn(kPassword));
    for (const QString& password : earlier)
        EXPECT_FALSE(logsIn(password)) << password.toStdString();
}

} // namespace
