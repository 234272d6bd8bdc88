#include "kit/foundation/ScheduledTask.h"

#include "tests/support/FoundationFixture.h"

#include <memory>
#include <utility>

using kit::ScheduledTask;

namespace {

class ScheduledTaskTest : public testing_support::FoundationFixture {};

} // namespace

// Every way a handle can end before its task is due leaves the task unrun.
TEST_F(ScheduledTaskTest, DestroyingCancellingOrReplacingTheHandleCancelsTheTask) {
    struct Case {
        const char* name;
        void (*end)(ScheduledTask& handle);
    };
    const Case cases[] = {
        {"destroyed", [](ScheduledTask& handle) { ScheduledTask gone = std::move(handle); }},
        {"cancelled", [](ScheduledTask& handle) { handle.cancel(); }},
        {"replaced", [](ScheduledTask& handle) { handle = ScheduledTask(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int ran = 0;
        ScheduledTask handle = ScheduledTask::after(1.0, [&] { ++ran; });
        EXPECT_TRUE(handle.isPending());
        c.end(handle);
        EXPECT_FALSE(handle.isPending());
        clock().advance(2.0);
        EXPECT_EQ(ran, 0);
        EXPECT_EQ(clock().pendingTasks(), 0u);
    }
}

TEST_F(ScheduledTaskTest, ARunTaskLeavesTheHandleNotPending) {
    int ran = 0;
    ScheduledTask handle = ScheduledTask::after(0.5, [&] { ++ran; });
    clock().advance(0.4);
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(handle.isPending());
    clock().advance(0.1);
    EXPECT_EQ(ran, 1);
    EXPECT_FALSE(handle.isPending());
    handle.cancel(); // harmless once run
    clock().advance(1.0);
    EXPECT_EQ(ran, 1);
}

// A moved handle takes the task with it; the moved-from one no longer cancels it.
TEST_F(ScheduledTaskTest, MovingTheHandleMovesTheTask) {
    int ran = 0;
    ScheduledTask first = ScheduledTask::after(1.0, [&] { ++ran; });
    ScheduledTask second = std::move(first);
    EXPECT_FALSE(first.isPending()); // NOLINT(bugprone-use-after-move): moved-from is empty
    first.cancel();
    EXPECT_TRUE(second.isPending());
    clock().advance(1.0);
    EXPECT_EQ(ran, 1);
}

// A task may replace its own handle (a task that schedules the next one).
TEST_F(ScheduledTaskTest, ATaskCanScheduleTheNextOnItsOwnHandle) {
    int ran = 0;
    ScheduledTask handle;
    std::function<void()> step = [&] {
        if (++ran < 3)
            handle = ScheduledTask::after(1.0, step);
    };
    handle = ScheduledTask::after(1.0, step);
    clock().advance(10.0);
    EXPECT_EQ(ran, 3);
    EXPECT_FALSE(handle.isPending());
}

// The handle cancels on the clock it was scheduled on: the task stays unrun there, and a task of
// the same number on the clock installed since is not touched.
TEST_F(ScheduledTaskTest, CancelsOnItsOwnClockAfterAnotherWasInstalled) {
    auto first = std::make_shared<kit::ManualClock>();
    auto second = std::make_shared<kit::ManualClock>();
    kit::Clock::setCurrent(first);
    int ranFirst = 0;
    int ranSecond = 0;
    ScheduledTask handle = ScheduledTask::after(1.0, [&] { ++ranFirst; });

    kit::Clock::setCurrent(second);
    second->schedule(1.0, [&] { ++ranSecond; }); // the same task number on a fresh clock
    handle.cancel();

    first->advance(2.0);
    second->advance(2.0);
    EXPECT_EQ(ranFirst, 0);
    EXPECT_EQ(ranSecond, 1);
    EXPECT_EQ(first->pendingTasks(), 0u);

    // A handle that outlives its clock cancels nothing.
    ScheduledTask orphan = ScheduledTask::after(1.0, [] {});
    second.reset();
    kit::Clock::setCurrent(first);
    orphan.cancel();
    EXPECT_FALSE(orphan.isPending());
}
