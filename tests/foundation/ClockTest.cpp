#include "kit/foundation/Clock.h"
#include "kit/foundation/Timer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <vector>

// The production clock runs its tasks from Qt's event loop, in time order, and drops cancelled
// ones. The only test that spins the real event loop; it gives up after a few seconds.
TEST(SystemClock, RunsTasksFromTheEventLoop) {
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    auto clock = std::make_shared<kit::SystemClock>();
    auto previous = kit::Clock::currentShared();
    kit::Clock::setCurrent(clock);

    std::vector<int> order;
    const double start = clock->monotonic();
    clock->schedule(0.03, [&] { order.push_back(3); });
    const auto cancelled = clock->schedule(0.01, [&] { order.push_back(-1); });
    clock->schedule(0.02, [&] { order.push_back(2); });
    kit::RunLoop::post([&] { order.push_back(1); });
    clock->cancel(cancelled);
    int ticks = 0;
    auto timer = kit::Timer::scheduled(0.01, kit::Repeats::Yes, [&] { ++ticks; });

    QDeadlineTimer watchdog(5000);
    while (order.size() < 3 && !watchdog.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    timer->invalidate();

    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_GE(clock->monotonic() - start, 0.03);
    EXPECT_GE(ticks, 1);
    EXPECT_LE(std::abs(clock->now().secsTo(QDateTime::currentDateTime())), 1);
    kit::Clock::setCurrent(previous);
}
