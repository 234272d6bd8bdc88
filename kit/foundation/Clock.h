#pragma once

#include <QDateTime>
#include <QTimeZone>

#include <cstdint>
#include <functional>
#include <memory>

namespace kit {

// Every "now", timer, animation and blocking wait of the process goes through the current clock.
// Production uses the system clock driven by Qt's event loop; tests install a ManualClock.
// Main thread only.
class Clock {
public:
    using TaskId = std::uint64_t;

    virtual ~Clock() = default;

    static Clock& current();
    // The same clock as a shared reference, for objects that must cancel their tasks on the
    // clock that ran them even after another clock was installed.
    static std::shared_ptr<Clock> currentShared();
    // Replaces the process clock (tests); nothing (a null pointer) restores a system clock.
    // Tasks pending on the previous clock stay with it.
    static void setCurrent(std::shared_ptr<Clock> clock);

    // Wall time, in the phone's time zone.
    virtual QDateTime now() const = 0;
    virtual QTimeZone timeZone() const { return QTimeZone::systemTimeZone(); }
    // Monotonic seconds since an arbitrary start.
    virtual double monotonic() const = 0;

    // Runs task once on the main run loop after delay seconds (0: after the current event).
    virtual TaskId schedule(double delaySeconds, std::function<void()> task) = 0;
    virtual void cancel(TaskId id) = 0;

    // Blocks the caller for the given time (the manual clock advances instead).
    virtual void sleep(double seconds) = 0;
};

// The production clock: system time, tasks on Qt's event loop.
class SystemClock final : public Clock {
public:
    SystemClock();
    ~SystemClock() override;
    QDateTime now() const override;
    // The system's zone, read once when the clock is made.
    QTimeZone timeZone() const override;
    double monotonic() const override;
    TaskId schedule(double delaySeconds, std::function<void()> task) override;
    void cancel(TaskId id) override;
    void sleep(double seconds) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The test clock: time stands still until advance() moves it; due tasks run in time order
// (equal times in scheduling order), each at its own moment.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0)),
                         QTimeZone zone = QTimeZone::systemTimeZone());
    ~ManualClock() override;
    QDateTime now() const override;
    QTimeZone timeZone() const override;
    double monotonic() const override;
    TaskId schedule(double delaySeconds, std::function<void()> task) override;
    void cancel(TaskId id) override;
    void sleep(double seconds) override { advance(seconds); }

    // Moves time forward, running every task that falls due on the way (tasks scheduled while
    // advancing run too when they fall due within the advance).
    void advance(double seconds);
    // Runs the tasks due now (those scheduled with delay 0).
    void runPending() { advance(0); }
    std::size_t pendingTasks() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The main run loop: work queued behind the current event.
class RunLoop {
public:
    static void post(std::function<void()> task) { Clock::current().schedule(0, std::move(task)); }
};

} // namespace kit
