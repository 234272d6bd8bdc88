/*
 * Holds the process clock and its two kinds. Clock::current makes a SystemClock the first time if
 * none was installed. SystemClock keeps each task in a map under a rising id and fires it from a
 * Qt single-shot timer that looks the id up, so cancelling only erases the entry. ManualClock
 * keeps tasks in a list with their due times and runs them only inside advance, moving its elapsed
 * time to each task's due time before running it.
 */
#include "kit/foundation/Clock.h"

#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <map>
#include <vector>

namespace kit {

namespace {

std::shared_ptr<Clock>& installedClock() {
    // Null until setCurrent or the first currentShared call fills it.
    static std::shared_ptr<Clock> clock;
    return clock;
}

} // namespace

Clock& Clock::current() {
    return *currentShared();
}

std::shared_ptr<Clock> Clock::currentShared() {
    auto& clock = installedClock();
    if (!clock)
        clock = std::make_shared<SystemClock>();
    return clock;
}

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    installedClock() = std::move(clock);
}

// --- SystemClock ----------------------------------------------------------------------------

struct SystemClock::Impl {
    QElapsedTimer monotonic;
    QTimeZone zone = QTimeZone::systemTimeZone();
    QObject context; // pending single-shot timers die with it
    std::map<TaskId, std::function<void()>> tasks;
    TaskId nextId = 1;
};

SystemClock::SystemClock() : m_impl(std::make_unique<Impl>()) {
    m_impl->monotonic.start();
}

SystemClock::~SystemClock() = default;

QDateTime SystemClock::now() const {
    return QDateTime::currentDateTime();
}

QTimeZone SystemClock::timeZone() const {
    return m_impl->zone;
}

double SystemClock::monotonic() const {
    return double(m_impl->monotonic.nsecsElapsed()) / 1e9;
}

Clock::TaskId SystemClock::schedule(double delaySeconds, std::function<void()> task) {
    const TaskId id = m_impl->nextId++;
    m_impl->tasks.emplace(id, std::move(task));
    // Rounded up to whole milliseconds, so 1.5 ms becomes 2; negative delays count as 0, and very
    // long ones are capped at INT_MAX.
    const double ms = std::ceil(std::max(0.0, delaySeconds) * 1000.0);
    const int interval = ms >= double(INT_MAX) ? INT_MAX : int(ms);
    Impl* impl = m_impl.get();
    // The timer captures the Impl rather than the clock; the context object ties the timer's life
    // to it.
    QTimer::singleShot(interval, Qt::PreciseTimer, &impl->context, [impl, id] {
        auto it = impl->tasks.find(id);
        if (it == impl->tasks.end())
            return; // cancelled
        // The entry is taken out before the task runs, so the task may schedule or cancel other
        // tasks, and cancelling its own id does nothing.
        auto run = std::move(it->second);
        impl->tasks.erase(it);
        if (run)
            run();
    });
    return id;
}

void SystemClock::cancel(TaskId id) {
    // Only forgets the task; its timer still fires and finds no entry.
    m_impl->tasks.erase(id);
}

void SystemClock::sleep(double seconds) {
    // Truncated to whole microseconds; zero or negative does not block.
    if (seconds > 0)
        QThread::usleep(static_cast<unsigned long>(seconds * 1e6));
}

// --- ManualClock ----------------------------------------------------------------------------

struct ManualClock::Impl {
    struct Task {
        double due;
        TaskId id;
        std::function<void()> run;
    };
    QDateTime start;
    QTimeZone zone;
    double elapsed = 0;
    std::vector<Task> tasks;
    TaskId nextId = 1;
};

ManualClock::ManualClock(QDateTime start, QTimeZone zone) : m_impl(std::make_unique<Impl>()) {
    m_impl->zone = zone;
    // A start given as local wall time means wall time in the clock's zone.
    if (start.timeSpec() == Qt::LocalTime)
        m_impl->start = QDateTime(start.date(), start.time(), zone);
    else
        m_impl->start = start.toTimeZone(zone);
}

ManualClock::~ManualClock() = default;

QDateTime ManualClock::now() const {
    // Elapsed seconds rounded to the nearest millisecond: 1.2345 s adds 1235 ms.
    return m_impl->start.addMSecs(qint64(std::llround(m_impl->elapsed * 1000.0)));
}

QTimeZone ManualClock::timeZone() const {
    return m_impl->zone;
}

double ManualClock::monotonic() const {
    return m_impl->elapsed;
}

Clock::TaskId ManualClock::schedule(double delaySeconds, std::function<void()> task) {
    const TaskId id = m_impl->nextId++;
    // The due time is the clock's elapsed time plus the delay, never earlier than now.
    m_impl->tasks.push_back({m_impl->elapsed + std::max(0.0, delaySeconds), id, std::move(task)});
    return id;
}

void ManualClock::cancel(TaskId id) {
    std::erase_if(m_impl->tasks, [id](const Impl::Task& task) { return task.id == id; });
}

void ManualClock::advance(double seconds) {
    const double target = m_impl->elapsed + std::max(0.0, seconds);
    for (;;) {
        auto& tasks = m_impl->tasks;
        // Searched again on each round, because a task may add or cancel tasks; ties on due time
        // go to the lower id, the one scheduled first.
        auto next = std::min_element(tasks.begin(), tasks.end(), [](const auto& a, const auto& b) {
            return a.due < b.due || (a.due == b.due && a.id < b.id);
        });
        if (next == tasks.end() || next->due > target)
            break;
        // Time moves to the task's due time before it runs, so now() and monotonic() inside it
        // read that moment; max keeps time from going back.
        m_impl->elapsed = std::max(m_impl->elapsed, next->due);
        auto run = std::move(next->run);
        // Erased before it runs, since a task that schedules another pushes onto the vector, which
        // can move the element the iterator points to.
        tasks.erase(next);
        if (run)
            run();
    }
    // Example: with tasks due at 1 and 3, advance(2) from 0 runs the first at 1, leaves the
    // second, and ends at 2.
    m_impl->elapsed = std::max(m_impl->elapsed, target);
}

std::size_t ManualClock::pendingTasks() const {
    return m_impl->tasks.size();
}

} // namespace kit
