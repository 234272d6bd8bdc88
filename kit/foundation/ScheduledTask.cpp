/*
 * Wraps a clock task in a handle that owns a shared State with the clock held weakly, the task id
 * and a done flag. The scheduled lambda holds the state weakly and marks it done before running
 * the task, so cancel never cancels an id that has already fired, and a task whose handle is gone
 * still runs its function.
 */
#include "kit/foundation/ScheduledTask.h"

#include <utility>

namespace kit {

ScheduledTask::ScheduledTask(ScheduledTask&& other) noexcept
    : m_state(std::exchange(other.m_state, nullptr)) {}

ScheduledTask& ScheduledTask::operator=(ScheduledTask&& other) noexcept {
    if (this != &other) {
        // The task this handle held is cancelled before it takes the other's.
        cancel();
        m_state = std::exchange(other.m_state, nullptr);
    }
    return *this;
}

ScheduledTask ScheduledTask::after(double delaySeconds, std::function<void()> task) {
    ScheduledTask handle;
    auto state = std::make_shared<State>();
    auto clock = Clock::currentShared();
    state->clock = clock;
    std::weak_ptr<State> weakState = state;
    state->id = clock->schedule(delaySeconds, [weakState, task = std::move(task)] {
        if (auto running = weakState.lock())
            running->done = true;
        if (task)
            task();
    });
    handle.m_state = std::move(state);
    return handle;
}

void ScheduledTask::cancel() {
    if (!m_state)
        return;
    // A task that has run, or whose clock is gone, has nothing left to cancel.
    if (!m_state->done)
        if (auto clock = m_state->clock.lock())
            clock->cancel(m_state->id);
    m_state.reset();
}

} // namespace kit
