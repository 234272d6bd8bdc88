// Crash consistency of the preferences and secret stores: a child (store_writer) writes and
// synchronises both in a loop and is killed with SIGKILL at random moments. After every kill both
// files parse and hold the last state the child reported or the one it was writing, stay
// readable by their owner only in a private folder, and the next start leaves no temporary.
#include "kit/foundation/Preferences.h"
#include "kit/foundation/SecretStore.h"
#include "kit/foundation/Value.h"
#include "tests/support/FoundationFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kKills = 200;
constexpr auto kStartTimeout = 30s;
// A kill falls anywhere in this time after the child is ready: several of its write cycles on a
// memory file system.
constexpr auto kLongestRun = 1000us;

// One run of store_writer, its standard output on a pipe. Killed and reaped when it goes.
class Writer {
public:
    Writer(const QString& folder, qint64 first, const QString& log) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        const QByteArray logPath = QFile::encodeName(log);
        ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logPath.constData(),
                                           O_WRONLY | O_CREAT | O_APPEND, 0600);
        QByteArray program = EVREMOTE_STORE_WRITER;
        QByteArray folderArg = QFile::encodeName(folder);
        QByteArray firstArg = QByteArray::number(first);
        char* argv[] = {program.data(), folderArg.data(), firstArg.data(), nullptr};
        if (::posix_spawn(&m_pid, program.constData(), &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() {
        kill();
        if (m_out >= 0)
            ::close(m_out);
    }

    bool isRunning() const { return m_pid > 0; }

    // The next line the child printed; nothing at the end of its output or at the deadline.
    std::optional<QByteArray> nextLine(Clock::time_point deadline) {
        while (true) {
            if (const qsizetype end = m_buffer.indexOf('\n'); end >= 0) {
                const QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            const timespec timeout{time_t(left.count() / 1000000000),
                                   long(left.count() % 1000000000)};
            pollfd fd{m_out, POLLIN, 0};
            if (::ppoll(&fd, 1, &timeout, nullptr) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            m_buffer.append(chunk, n);
        }
    }

    // SIGKILL, then the exit status; -1 when it had already gone by itself.
    int kill() {
        if (m_pid <= 0)
            return -1;
        int status = 0;
        const bool wasRunning = ::waitpid(m_pid, &status, WNOHANG) == 0;
        if (wasRunning) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_pid = -1;
        return wasRunning ? status : -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    QByteArray m_buffer;
};

mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

// A SIGKILL leaves the page cache whole, so flushing to the disk plays no part here; a memory
// file system, where there is one, keeps each write cycle short whatever the disk is doing.
QString scratchFolder() {
    const QFileInfo memory(QStringLiteral("/dev/shm"));
    return memory.isDir() && memory.isWritable() ? memory.filePath() : QDir::tempPath();
}

class StoreCrashTest : public testing_support::FoundationFixture {
protected:
    QString folder() const { return m_scratch.path() + "/phone"; }
    QString preferencesPath() const { return folder() + "/preferences.json"; }
    QString secretsPath() const { return folder() + "/secrets.json"; }
    QString log() const { return dataDirectory() + "/store_writer.log"; }

    QStringList temporaries() const {
        return QDir(folder()).entryList({"*.tmp-*"}, QDir::Files | QDir::Hidden | QDir::System);
    }

    // The counter in the preferences file: 0 when there is no file yet; nothing when it does
    // not parse or holds no counter.
    std::optional<qint64> counterOnDisk() const {
        QFile file(preferencesPath());
        if (!file.exists())
            return 0;
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const kit::Value counter = kit::Value::fromJson(file.readAll())[u"counter"];
        return counter.isInteger() ? std::optional(counter.longLongValue()) : std::nullopt;
    }

    // The number of the password "pw-<k>" in the secret file, as above.
    std::optional<qint64> secretOnDisk() const {
        QFile file(secretsPath());
        if (!file.exists())
            return 0;
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const kit::Value secret = kit::Value::fromJson(file.readAll())[u"secrets"][u"password"];
        bool ok = false;
        const qint64 k = secret.text().mid(3).toLongLong(&ok);
        return secret.text().startsWith("pw-") && ok ? std::optional(k) : std::nullopt;
    }

private:
    QTemporaryDir m_scratch{scratchFolder() + "/evremote-crash-XXXXXX"};
};

} // namespace

TEST_F(StoreCrashTest, KilledWriterLeavesTheLastSynchronisedStateOrTheOneBefore) {
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<Clock::rep> runTime(
        0, std::chrono::duration_cast<Clock::duration>(kLongestRun).count());

    qint64 first = 0; // the state both files hold when the child starts
    int leftTemporaries = 0;
    int killedBetweenStores = 0;
    for (int attempt = 0; attempt < kKills; ++attempt) {
        SCOPED_TRACE("kill " + std::to_string(attempt));
        Writer writer(folder(), first, log());
        ASSERT_TRUE(writer.isRunning());
        ASSERT_EQ(writer.nextLine(Clock::now() + kStartTimeout), QByteArray("ready"));

        qint64 reported = first;
        const auto killAt = Clock::now() + Clock::duration(runTime(random));
        while (const auto line = writer.nextLine(killAt))
            reported = line->toLongLong();
        const int status = writer.kill();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "store_writer ended by itself; see " << log().toStdString();
        while (const auto line = writer.nextLine(Clock::now() + kStartTimeout))
            reported = line->toLongLong();

        const auto counter = counterOnDisk();
        const auto secret = secretOnDisk();
        ASSERT_TRUE(counter.has_value()) << "preferences file does not parse";
        ASSERT_TRUE(secret.has_value()) << "secret file does not parse";
        // The child synchronises the preferences first, then the secrets, then reports.
        EXPECT_TRUE(*counter == reported || *counter == reported + 1)
            << *counter << " on disk, " << reported << " reported";
        EXPECT_TRUE(*secret == reported || *secret == reported + 1)
            << *secret << " on disk, " << reported << " reported";
        EXPECT_LE(*secret, *counter);
        killedBetweenStores += *secret < *counter;

        EXPECT_EQ(modeOf(folder()), 0700u);
        for (const QString& path : {preferencesPath(), secretsPath()}) {
            if (QFile::exists(path)) {
                EXPECT_EQ(modeOf(path), 0600u) << path.toStdString();
            }
        }
        leftTemporaries += !temporaries().isEmpty();

        // The next start reads the same state and clears what the kill left behind.
        kit::Preferences::setDataDirectory(folder());
        EXPECT_EQ(kit::Preferences::standard().object("counter").longLongValue(), *counter);
        const auto password = kit::SecretStore::shared().read("password");
        EXPECT_EQ(password.value_or(QString()),
                  *secret ? QStringLiteral("pw-%1").arg(*secret) : QString());
        EXPECT_EQ(temporaries(), QStringList());
        kit::SecretStore::reset(kit::SecretStore::Backend::File);
        kit::Preferences::setDataDirectory(dataDirectory());

        if (HasFailure())
            return;
        first = *secret;
    }
    std::printf("%d kills: %d left a temporary file, %d fell between the two stores' writes; "
                "%lld states written\n",
                kKills, leftTemporaries, killedBetweenStores, static_cast<long long>(first));
}
