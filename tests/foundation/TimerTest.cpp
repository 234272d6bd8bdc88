/*
 * Tests of Timer driven by the fixture's manual clock, where advancing the clock runs every due
 * callback. Repeating timers fire once per whole interval passed and one-shots fire once and then
 * report invalid. A timer can hold a target alive, and the run loop keeps the timer alive until it
 * is invalidated, even from its own callback. Invalidating all timers of one clock leaves timers
 * of another clock running.
 */
#include "kit/foundation/Timer.h"

#include "tests/support/FoundationFixture.h"

#include <QString>

#include <vector>

using kit::Repeats;
using kit::Timer;

namespace {

class TimerTest : public testing_support::FoundationFixture {};

// Counts firings; tests own it through a shared_ptr so a weak_ptr can show when the timer releases
// it.
struct Target {
    int fired = 0;
};

} // namespace

TEST_F(TimerTest, RepeatingTimerFiresEveryIntervalUntilInvalidated) {
    int fired = 0;
    auto timer = Timer::scheduled(10.0, Repeats::Yes, [&] { ++fired; });
    clock().advance(9.9);
    EXPECT_EQ(fired, 0);
    clock().advance(0.1);
    EXPECT_EQ(fired, 1);
    // From 10 to 35 the timer is due at 20 and 30, so the count goes from 1 to 3.
    clock().advance(25);
    EXPECT_EQ(fired, 3);
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    clock().advance(100);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(clock().pendingTasks(), 0u);
}

TEST_F(TimerTest, OneShotFiresOnceAndInvalidatesItself) {
    int fired = 0;
    auto timer = Timer::scheduled(3.0, Repeats::No, [&] { ++fired; });
    clock().advance(10);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(TimerTest, KeepsItsTargetAliveUntilInvalidated) {
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> watch = target;
    std::weak_ptr<Timer> timerWatch;
    {
        // The fourth argument is the target the timer keeps alive; the callback holds only a raw
        // pointer to it.
        auto timer = Timer::scheduled(
            10.0, Repeats::Yes, [raw = target.get()] { ++raw->fired; }, target);
        timerWatch = timer;
    }
    target.reset(); // the screen let go of itself and of the timer
    clock().advance(30);
    ASSERT_FALSE(watch.expired());
    // Due at 10, 20 and 30 within the 30 seconds advanced.
    EXPECT_EQ(watch.lock()->fired, 3);
    // The run loop is the last owner of both, so invalidating releases the timer and then its
    // target.
    timerWatch.lock()->invalidate();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(timerWatch.expired());
}

TEST_F(TimerTest, CallbackMayInvalidateItsOwnTimer) {
    // Only the run loop holds the timer; invalidating it from its own callback releases it.
    int fired = 0;
    std::weak_ptr<Timer> watch;
    // The callback reads watch only when the clock is advanced, after this assignment has filled
    // it.
    watch = Timer::scheduled(1.0, Repeats::Yes, [&] {
        if (++fired == 2)
            watch.lock()->invalidate();
    });
    clock().advance(10);
    EXPECT_EQ(fired, 2);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(clock().pendingTasks(), 0u);
}

TEST_F(TimerTest, ManualClockRunsDueTasksInTimeOrder) {
    std::vector<QString> order;
    auto a = Timer::scheduled(
        2.0, Repeats::Yes, [&] { order.push_back("a@" + QString::number(clock().monotonic())); });
    auto b = Timer::scheduled(
        3.0, Repeats::No, [&] { order.push_back("b@" + QString::number(clock().monotonic())); });
    kit::Clock::current().schedule(2.0, [&] { order.push_back("t@2"); });
    kit::RunLoop::post([&] { order.push_back("post"); });
    clock().advance(6);
    // The posted task runs before any timed one; a and t share due time 2 and run in the order
    // they were scheduled.
    EXPECT_EQ(order, (std::vector<QString>{"post", "a@2", "t@2", "b@3", "a@4", "a@6"}));
    a->invalidate();
}

TEST_F(TimerTest, ManualClockMovesWallTimeAndCancelsTasks) {
    const QDateTime start = kit::Clock::current().now();
    bool ran = false;
    const auto id = kit::Clock::current().schedule(5, [&] { ran = true; });
    kit::Clock::current().cancel(id);
    kit::Clock::current().sleep(90);
    EXPECT_FALSE(ran);
    EXPECT_EQ(start.secsTo(kit::Clock::current().now()), 90);
    EXPECT_DOUBLE_EQ(kit::Clock::current().monotonic(), 90.0);
}

TEST_F(TimerTest, EndingAClockEndsItsTimersOnlyAndWhatTheyHold) {
    auto target = std::make_shared<Target>();
    std::weak_ptr<Target> watch = target;
    std::weak_ptr<Timer> mine = Timer::scheduled(
        10.0, Repeats::Yes, [raw = target.get()] { ++raw->fired; }, target);
    target.reset();

    // A timer of another run loop (the current one from here on), which must go on.
    auto otherClock = std::make_shared<kit::ManualClock>();
    auto previous = kit::Clock::currentShared();
    kit::Clock::setCurrent(otherClock);
    int otherFired = 0;
    auto other = Timer::scheduled(1.0, Repeats::Yes, [&] { ++otherFired; });

    // The fixture's clock is passed explicitly, though otherClock is current now.
    Timer::invalidateAll(clock());
    EXPECT_TRUE(mine.expired());
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(clock().pendingTasks(), 0u);

    ASSERT_TRUE(other->isValid());
    otherClock->advance(2);
    // Due at 1 and 2.
    EXPECT_EQ(otherFired, 2);
    other->invalidate();
    // Puts the fixture's clock back as current.
    kit::Clock::setCurrent(previous);
}
