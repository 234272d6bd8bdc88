#include "phone/LogRouting.h"

#include "kit/foundation/Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

namespace {

constexpr size_t kGatherLimit = 64 * 1024;

const char* levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "?";
}

// "yyyy-MM-dd HH:mm:ss.zzz ", local wall time. Lines come from any thread, so this reads the
// system's time rather than the application's clock; the text up to the seconds is made once a
// second, as turning a time into local time is what costs.
std::string timestamp() {
    static thread_local qint64 second = std::numeric_limits<qint64>::min();
    static thread_local std::string prefix;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 s = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (s != second) {
        second = s;
        prefix = QDateTime::fromMSecsSinceEpoch(s * 1000)
                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss."))
                     .toStdString();
    }
    const int millis = int(ms - s * 1000);
    return prefix + char('0' + millis / 100) + char('0' + millis / 10 % 10) +
           char('0' + millis % 10) + ' ';
}

// The routed file and the lines not yet written to it. Any thread may log; the lock is short.
class LogFile {
public:
    static LogFile& shared() {
        static LogFile log;
        return log;
    }

    void open(std::unique_ptr<QFile> file) {
        std::lock_guard lock(m_mutex);
        writeLocked();
        m_file = std::move(file);
    }

    // Gathers "<time> <level> <category>: <text>".
    void add(QtMsgType type, const char* category, QByteArrayView text) {
        const std::string time = timestamp();
        const bool urgent = type != QtDebugMsg && type != QtInfoMsg;
        auto* app = QCoreApplication::instance();
        bool queue = false;
        {
            std::lock_guard lock(m_mutex);
            m_pending.append(time).append(levelName(type)).append(" ");
            m_pending.append(category ? category : "default").append(": ");
            m_pending.append(text.data(), size_t(text.size())).append("\n");
            if (urgent || !app || m_pending.size() >= kGatherLimit)
                writeLocked();
            else if (!m_queued)
                queue = m_queued = true;
        }
        // Posting an event takes no lock of ours; the write runs on the application's thread
        // once it has handled what it is busy with.
        if (queue)
            QMetaObject::invokeMethod(
                app, [] { flushRoutedLog(); }, Qt::QueuedConnection);
    }

    void flush() {
        std::lock_guard lock(m_mutex);
        writeLocked();
    }

private:
    void writeLocked() {
        m_queued = false;
        if (m_pending.empty() || !m_file)
            return;
        m_file->write(m_pending.data(), qint64(m_pending.size()));
        m_pending.clear();
    }

    std::mutex m_mutex;
    std::unique_ptr<QFile> m_file;
    std::string m_pending;
    bool m_queued = false;
};

// Every line, whether it came as UTF-8 (kit::logLine) or as text through Qt's message handler.
void writeBytes(QtMsgType type, const char* category, QByteArrayView text) {
    // A line logged while a line is being written (by the file itself) goes to the console.
    static thread_local bool writing = false;
    if (writing) {
        std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
        return;
    }
    writing = true;
    LogFile::shared().add(type, category, text);
    writing = false;
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
}

void writeLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    writeBytes(type, context.category, message.toUtf8());
}

} // namespace

bool routeLogToFile(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: each gathered batch goes out with one write.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text |
                    QIODevice::Unbuffered))
        return false;
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Made before the exit routine is registered, so that it is destroyed after that has run.
    LogFile& log = LogFile::shared();
    static std::once_flag atExit;
    std::call_once(atExit, [] {
        // The application's own end drops its queued events; the process's end catches the rest.
        qAddPostRoutine(flushRoutedLog);
        std::atexit(flushRoutedLog);
    });
    log.open(std::move(file));
    qInstallMessageHandler(writeLine);
    kit::setLogWriter(writeBytes);
    return true;
}

void stopRoutingLog() {
    qInstallMessageHandler(nullptr);
    kit::setLogWriter(nullptr);
    flushRoutedLog();
}

void flushRoutedLog() {
    LogFile::shared().flush();
}
