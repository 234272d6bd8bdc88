#include "phone/LogRouting.h"

#include "kit/foundation/Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QScopedValueRollback>

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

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

// Appends "yyyy-MM-dd HH:mm:ss.zzz ", local wall time. Lines come from any thread, so this reads
// the system's time rather than the application's clock; the text up to the seconds is made once
// a second, as turning a time into local time is what costs. A line may be logged while the
// process ends (from a static object's destructor, after every thread-local object of its thread
// is gone), so the text is kept in plain data that nothing destroys, and made by the C library,
// whose time zone outlasts every object.
void appendTimestamp(std::string& out) {
    struct Second {
        qint64 second;
        std::size_t length;
        char text[32];
    };
    static thread_local Second cached{std::numeric_limits<qint64>::min(), 0, {}};
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 s = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (s != cached.second) {
        const std::time_t time = std::time_t(s);
        std::tm local{};
        const bool known = localtime_r(&time, &local) != nullptr;
        cached.length =
            known ? std::strftime(cached.text, sizeof cached.text, "%Y-%m-%d %H:%M:%S.", &local)
                  : 0;
        cached.second = s;
    }
    const int millis = int(ms - s * 1000);
    out.append(cached.text, cached.length);
    out += char('0' + millis / 100);
    out += char('0' + millis / 10 % 10);
    out += char('0' + millis % 10);
    out += ' ';
}

// Set on a thread while it adds or writes lines: a line logged meanwhile (by the file itself)
// goes to the console, as the lock is taken.
thread_local bool t_writing = false;

// The routed file and the lines not yet written to it. Any thread may log; the lock that guards
// the gathered lines is held only to add a line or to take a batch, never while writing. A
// writer thread of its own writes a batch once its window has passed since its first line, or
// at once when kLogBatchLimit bytes have gathered: lines come from any thread, so it keeps to the
// system's time rather than the application's clock, and no line wakes the event loop. The writer
// starts with the first batch (again in a forked child, which has no copy of it); it and this
// object last as long as the process. The log closes when the process's exit routines reach it:
// it writes what it gathered, and takes no line after that.
class LogFile {
public:
    static LogFile& shared() {
        static LogFile* log = new LogFile;
        return *log;
    }

    void open(std::unique_ptr<QFile> file, std::chrono::milliseconds window) {
        std::lock_guard writing(m_fileMutex);
        writeGathered();
        std::lock_guard lock(m_mutex);
        m_file = std::move(file);
        m_window = window;
        m_closed = false;
    }

    // Takes no line from now on, and writes the ones gathered.
    void close() {
        std::lock_guard writing(m_fileMutex);
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        writeGathered();
    }

    // Gathers "<time> <level> <category>: <label><text>"; false, gathering nothing, once the log
    // has closed.
    bool add(QtMsgType type, const char* category, QByteArrayView label, QByteArrayView text) {
        const bool urgent = type != QtDebugMsg && type != QtInfoMsg;
        {
            std::lock_guard lock(m_mutex);
            if (m_closed)
                return false;
            const bool batchStarts = m_pending.empty();
            appendTimestamp(m_pending);
            m_pending.append(levelName(type)).append(" ");
            m_pending.append(category ? category : "default").append(": ");
            m_pending.append(label.data(), size_t(label.size()));
            m_pending.append(text.data(), size_t(text.size())).append("\n");
            if (batchStarts) {
                ++m_batchesStarted;
                if (!m_writerRunning) {
                    m_writerRunning = true;
                    std::thread([this] { writeBatches(); }).detach();
                }
            }
            if (!urgent && (batchStarts || isFull()))
                m_wake->notify_one();
        }
        if (urgent)
            flush();
        return true;
    }

    void flush() {
        std::lock_guard writing(m_fileMutex);
        writeGathered();
    }

private:
    LogFile() {
        // A child forked while another thread holds a lock would find it held for good. The
        // child has no copy of the writer thread; the condition that thread waits on is left
        // alone (neither used nor destroyed), and the child's writer starts with a fresh one.
        pthread_atfork(
            [] {
                shared().m_fileMutex.lock();
                shared().m_mutex.lock();
            },
            [] {
                shared().m_mutex.unlock();
                shared().m_fileMutex.unlock();
            },
            [] {
                LogFile& log = shared();
                log.m_writerRunning = false;
                static_cast<void>(log.m_wake.release());
                log.m_wake = std::make_unique<std::condition_variable>();
                log.m_mutex.unlock();
                log.m_fileMutex.unlock();
            });
    }

    bool isFull() const { return m_pending.size() >= kLogBatchLimit; }

    // Takes the gathered lines and writes them; the caller holds m_fileMutex, so batches reach
    // the file in the order they were taken.
    void writeGathered() {
        {
            std::lock_guard lock(m_mutex);
            if (m_pending.empty() || !m_file)
                return;
            std::swap(m_pending, m_batch);
        }
        const QScopedValueRollback writing(t_writing, true);
        m_file->write(m_batch.data(), qint64(m_batch.size()));
        m_batch.clear();
    }

    // Waits for a batch to start, lets its window pass (or the batch fill up) and writes it,
    // unless it was written meanwhile and the next has started: then the window is that batch's.
    void writeBatches() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake->wait(lock, [this] { return !m_pending.empty(); });
            const quint64 batch = m_batchesStarted;
            m_wake->wait_for(lock, m_window, [&] { return m_batchesStarted != batch || isFull(); });
            if (m_batchesStarted != batch && !isFull())
                continue;
            lock.unlock();
            flush();
            lock.lock();
        }
    }

    // Taken before m_mutex by whoever writes; m_file itself changes under both.
    std::mutex m_fileMutex;
    std::mutex m_mutex;
    std::unique_ptr<std::condition_variable> m_wake = std::make_unique<std::condition_variable>();
    std::unique_ptr<QFile> m_file;
    std::string m_pending;
    std::string m_batch; // being written, under m_fileMutex
    std::chrono::milliseconds m_window{kDefaultLogWindow};
    quint64 m_batchesStarted = 0;
    bool m_writerRunning = false;
    bool m_closed = false;
};

// Every line, whether it came as UTF-8 (kit::logLine) or as text through Qt's message handler.
void writeBytes(QtMsgType type, const char* category, QByteArrayView label, QByteArrayView text) {
    const auto toConsole = [&] {
        std::fprintf(stderr, "%s\n", (label.toByteArray() + text.toByteArray()).constData());
    };
    if (t_writing) {
        toConsole();
        return;
    }
    bool added = false;
    {
        const QScopedValueRollback writing(t_writing, true);
        added = LogFile::shared().add(type, category, label, text);
    }
    if (!added || (type != QtDebugMsg && type != QtInfoMsg))
        toConsole();
}

void writeLine(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    writeBytes(type, context.category, {}, message.toUtf8());
}

} // namespace

bool routeLogToFile(const QString& path, std::chrono::milliseconds window) {
    auto file = std::make_unique<QFile>(path);
    // Unbuffered: each gathered batch goes out with one write.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text |
                    QIODevice::Unbuffered))
        return false;
    file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    LogFile& log = LogFile::shared();
    static std::once_flag atExit;
    std::call_once(atExit, [] {
        // The application's end and, for lines logged after it, the process's end. Registered
        // before the objects made later (the stores, the application) are, the log closes after
        // their destructors have run and logged, and a line of a destructor that runs after it
        // goes to the console.
        qAddPostRoutine(flushRoutedLog);
        std::atexit([] { LogFile::shared().close(); });
    });
    log.open(std::move(file), window);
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
