#pragma once

#include "kit/foundation/Clock.h"

#include <functional>
#include <memory>

namespace kit {

// A one-shot task on the main run loop, owned by its handle: destroying or cancelling the handle
// cancels the task on the clock it was scheduled on, even when another clock has been installed
// since. A task that has run leaves the handle empty. Move-only. Main thread only.
//
// The task must not capture a raw pointer to an object the handle does not outlive; capture a
// weak reference (kit::weakCallback) or a QPointer instead.
class ScheduledTask {
public:
    ScheduledTask() = default;
    ~ScheduledTask() { cancel(); }
    ScheduledTask(ScheduledTask&& other) noexcept;
    ScheduledTask& operator=(ScheduledTask&& other) noexcept;
    ScheduledTask(const ScheduledTask&) = delete;
    ScheduledTask& operator=(const ScheduledTask&) = delete;

    // Runs task once after delaySeconds (0: after the current event) on the current clock.
    [[nodiscard]] static ScheduledTask after(double delaySeconds, std::function<void()> task);

    void cancel();
    bool isPending() const { return m_state && !m_state->done; }

private:
    struct State {
        std::weak_ptr<Clock> clock;
        Clock::TaskId id = 0;
        bool done = false;
    };
    std::shared_ptr<State> m_state;
};

} // namespace kit
