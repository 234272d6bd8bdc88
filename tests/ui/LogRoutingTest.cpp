// The phone's log file: lines gathered and written together, yet none lost or reordered, whoever
// logs them and however the process ends.

#include "phone/LogRouting.h"

#include "kit/foundation/Log.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcRouting, "evremote.routingtest")

class LogRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QLoggingCategory::setFilterRules(QStringLiteral("evremote.routingtest.debug=true"));
        ASSERT_TRUE(routeLogToFile(path()));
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

    QTemporaryDir m_dir;
};

TEST_F(LogRoutingTest, DebugLinesWaitForTheEventLoopAndAWarningTakesThemAlong) {
    qCDebug(lcRouting) << "first";
    qCDebug(lcRouting) << "second";
    EXPECT_TRUE(lines().isEmpty()) << "gathered, not yet written";
    QCoreApplication::processEvents();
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

// A request's lines come as UTF-8 and through Qt's handler, mixed: gathered in the order given.
TEST_F(LogRoutingTest, LinesGivenAsUtf8AreWrittenAsTheyCameInOrder) {
    const QByteArray text = "request:{\"name\":\"张三\"}";
    kit::logLine(lcRouting(), QtInfoMsg, text);
    qCDebug(lcRouting) << "second";
    kit::logLine(lcRouting(), QtInfoMsg, "third");
    qCInfo(lcRouting) << "fourth";
    EXPECT_TRUE(lines().isEmpty()) << "gathered, not yet written";
    QCoreApplication::processEvents();
    const auto all = lines();
    ASSERT_EQ(all.size(), 4);
    EXPECT_TRUE(all[0].endsWith(" info evremote.routingtest: " + text)) << all[0].data();
    EXPECT_TRUE(all[3].endsWith(" info evremote.routingtest: fourth")) << all[3].data();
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
    constexpr int kEach = 3000; // well past the gathering limit
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                qCDebug(lcRouting, "thread %d line %d", t, i);
        });
    for (auto& thread : threads)
        thread.join();
    QCoreApplication::processEvents();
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
        qCDebug(lcRouting) << "last words";
        std::exit(0); // no event loop turns again
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const auto all = lines();
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(all[0].endsWith(": last words"));
}

} // namespace
