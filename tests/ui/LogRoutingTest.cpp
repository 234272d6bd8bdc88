// The phone's log file: lines gathered and written together, yet none lost or reordered, whoever
// logs them and however the process ends. Most cases route with a window far longer than they
// take, so that only a warning, a flush or the process's end writes their lines.

#include "phone/LogRouting.h"

#include "kit/foundation/Log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// Set in a forked child: it holds the parent's objects without the parent's threads, so a leak
// check at its exit would report what those threads own.
bool inForkedChild = false;

} // namespace

// Asked by LeakSanitizer before its check at exit (a build without it never calls this).
extern "C" int __lsan_is_turned_off() {
    return inForkedChild ? 1 : 0;
}

namespace {

constexpr std::chrono::hours kLongWindow{1};

Q_LOGGING_CATEGORY(lcRouting, "evremote.routingtest")

class LogRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QLoggingCategory::setFilterRules(QStringLiteral("evremote.routingtest.debug=true"));
        ASSERT_TRUE(routeLogToFile(path(), kLongWindow));
    }
    void TearDown() override {
        stopRoutingLog();
        QLoggingCategory::setFilterRules({});
    }

    QString path() const { return m_dir.filePath(QStringLiteral("evremote.log")); }
    QList<QByteArray> lines() const {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> all = file.readAll().split('\n');
        all.removeAll(QByteArray());
        return all;
    }

    // Waits (at most five seconds) for the file to hold count lines.
    QList<QByteArray> awaitLines(qsizetype count) const {
        for (int i = 0; i < 1000 && lines().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return lines();
    }

    // Waits for a forked child, which must have exited with status 0.
    static void expectExitedWell(pid_t child) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    QTemporaryDir m_dir;
};

TEST_F(LogRoutingTest, DebugLinesWaitForTheWindowAndAWarningTakesThemAlong) {
    qCDebug(lcRouting) << "first";
    qCDebug(lcRouting) << "second";
    EXPECT_TRUE(lines().isEmpty()) << "gathered, not yet written";
    QCoreApplication::processEvents();
    EXPECT_TRUE(lines().isEmpty()) << "the event loop turning writes nothing";
    flushRoutedLog();
    ASSERT_EQ(lines().size(), 2);
    EXPECT_TRUE(lines()[0].endsWith(" debug evremote.routingtest: first")) << lines()[0].data();

    // A warning goes out at once, after what was gathered before it.
    qCDebug(lcRouting) << "third";
    qCWarning(lcRouting) << "trouble";
    const auto now = lines();
    ASSERT_EQ(now.size(), 4);
    EXPECT_TRUE(now[2].endsWith(": third"));
    EXPECT_TRUE(now[3].endsWith(" warning evremote.routingtest: trouble"));
}

// Once the window has passed, the log's own thread writes the batch: no event loop, no flush.
TEST_F(LogRoutingTest, GatheredLinesAreWrittenOnceTheWindowHasPassed) {
    ASSERT_TRUE(routeLogToFile(path(), std::chrono::milliseconds(20)));
    qCDebug(lcRouting) << "first";
    kit::logLine(lcRouting(), QtInfoMsg, "second");
    const auto all = awaitLines(2);
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all[1].endsWith(" info evremote.routingtest: second")) << all[1].data();

    // The next batch has a window of its own.
    qCDebug(lcRouting) << "third";
    EXPECT_EQ(awaitLines(3).size(), 3);
}

// A request's lines come as UTF-8 and through Qt's handler, mixed: gathered in the order given.
TEST_F(LogRoutingTest, LinesGivenAsUtf8AreWrittenAsTheyCameInOrder) {
    const QByteArray text = "request:{\"name\":\"张三\"}";
    kit::logLine(lcRouting(), QtInfoMsg, text);
    qCDebug(lcRouting) << "second";
    kit::logLine(lcRouting(), QtInfoMsg, "third");
    qCInfo(lcRouting) << "fourth";
    EXPECT_TRUE(lines().isEmpty()) << "gathered, not yet written";
    flushRoutedLog();
    const auto all = lines();
    ASSERT_EQ(all.size(), 4);
    EXPECT_TRUE(all[0].endsWith(" info evremote.routingtest: " + text)) << all[0].data();
    EXPECT_TRUE(all[3].endsWith(" info evremote.routingtest: fourth")) << all[3].data();
}

// A full batch is written without waiting for the window (an hour here), and the rest in order
// after it.
TEST_F(LogRoutingTest, AFullBatchIsWrittenBeforeItsWindowHasPassed) {
    const QByteArray filler(1000, 'x');
    const qsizetype fullBatch = qsizetype(kLogBatchLimit) / (filler.size() + 80);
    const int count = int(2 * fullBatch);
    for (int i = 0; i < count; ++i)
        kit::logLine(lcRouting(), QtInfoMsg, QByteArray::number(i) + ' ' + filler);
    EXPECT_GE(awaitLines(fullBatch).size(), fullBatch);
    flushRoutedLog();
    const auto all = lines();
    ASSERT_EQ(all.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(all[i].endsWith(": " + QByteArray::number(i) + ' ' + filler)) << i;
}

TEST_F(LogRoutingTest, LinesGoBackToTheDefaultOnceStopped) {
    kit::logLine(lcRouting(), QtInfoMsg, "routed");
    stopRoutingLog();
    kit::logLine(lcRouting(), QtInfoMsg, "not routed");
    qCDebug(lcRouting) << "not routed either";
    QCoreApplication::processEvents();
    const auto all = lines();
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(all[0].endsWith(": routed"));
}

TEST_F(LogRoutingTest, LinesFromOtherThreadsAreAllWrittenWhole) {
    constexpr int kThreads = 4;
    constexpr int kEach = 5000; // well past the gathering limit
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                qCDebug(lcRouting, "thread %d line %d", t, i);
        });
    for (auto& thread : threads)
        thread.join();
    flushRoutedLog();
    const auto all = lines();
    ASSERT_EQ(all.size(), kThreads * kEach);
    std::vector<int> next(kThreads, 0);
    for (const QByteArray& line : all) {
        int t = -1;
        int i = -1;
        const auto at = line.indexOf("thread ");
        ASSERT_GE(at, 0) << line.data();
        ASSERT_EQ(std::sscanf(line.constData() + at, "thread %d line %d", &t, &i), 2)
            << line.data();
        ASSERT_TRUE(t >= 0 && t < kThreads);
        EXPECT_EQ(i, next[t]++) << "each thread's lines in order";
    }
}

TEST_F(LogRoutingTest, TheLastLinesReachTheFileWhenTheProcessExits) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        inForkedChild = true;
        qCDebug(lcRouting) << "last words";
        std::exit(0); // no event loop turns again
    }
    ASSERT_NO_FATAL_FAILURE(expectExitedWell(child));
    const auto all = lines();
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(all[0].endsWith(": last words"));
}

// A process that logs while it ends (tests/ui/LoggingToTheEnd.cpp): the lines of a static
// object's destructor, after main has returned and the thread's thread-local objects are gone,
// reach the file whole, each with its time; the lines of one that runs once the log has closed
// reach the console. The sanitizer build ends a process that uses what is gone with a report and
// a failed status.
TEST_F(LogRoutingTest, LinesLoggedWhileTheProcessEndsAreWrittenWhole) {
    const QString file = m_dir.filePath(QStringLiteral("ending.log"));
    QProcess child;
    child.start(QStringLiteral(EVREMOTE_LOG_TO_THE_END), {file});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the process did not end";
    const QByteArray console = child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << console.data();
    EXPECT_FALSE(console.contains("Sanitizer")) << console.data();

    QFile log(file);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray written = log.readAll();
    ASSERT_TRUE(written.endsWith('\n')) << written.data();
    const QRegularExpression dated(
        QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (info|warning) evremote\.app: )"));
    const QList<QByteArray> all = written.chopped(1).split('\n');
    const char* const expected[] = {
        "main returns",
        "from a destructor",
        "from a destructor",
        "userPassword=****** from a destructor",
    };
    ASSERT_EQ(all.size(), qsizetype(std::size(expected))) << written.data();
    for (qsizetype i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(dated.match(QString::fromUtf8(all[i])).hasMatch()) << all[i].toStdString();
        EXPECT_TRUE(all[i].endsWith(QByteArray(": ") + expected[i])) << all[i].toStdString();
    }
    const QList<QByteArray> consoleLines = console.split('\n');
    EXPECT_EQ(consoleLines.count("after the log closed"), 2) << console.data();
    EXPECT_TRUE(console.contains("userPassword=****** after the log closed")) << console.data();
    EXPECT_FALSE(console.contains("hunter2")) << console.data();
    EXPECT_FALSE(written.contains("after the log closed"));
}

// A process that dies without its exit routines loses at most the last window's lines: a
// forked child (whose writer is a thread of its own, the parent's being busy waiting when it
// forks) keeps each batch whose window has passed.
TEST_F(LogRoutingTest, ADyingProcessKeepsTheLinesOfPassedWindows) {
    ASSERT_TRUE(routeLogToFile(path(), std::chrono::milliseconds(20)));
    qCDebug(lcRouting) << "parent";
    ASSERT_EQ(awaitLines(1).size(), 1);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        inForkedChild = true;
        alarm(10); // a child stuck on the log ends, and the case fails
        qCDebug(lcRouting) << "kept";
        const bool first = awaitLines(2).size() == 2;
        qCDebug(lcRouting) << "kept too";
        const bool second = awaitLines(3).size() == 3;
        _exit(first && second ? 0 : 1); // no exit routines run
    }
    ASSERT_NO_FATAL_FAILURE(expectExitedWell(child));
    const auto all = lines();
    ASSERT_EQ(all.size(), 3);
    EXPECT_TRUE(all[1].endsWith(": kept"));
    EXPECT_TRUE(all[2].endsWith(": kept too"));
}

} // namespace
