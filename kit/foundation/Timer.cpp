#include "kit/foundation/Timer.h"

#include <algorithm>
#include <vector>

namespace kit {

namespace {
constexpr double kMinimumInterval = 0.0001;

// The valid timers, so that a clock's can be found when it ends. Never destroyed: a static
// object's destructor may still invalidate a timer as the process ends. Main thread only.
std::vector<Timer*>& validTimers() {
    static auto* const timers = new std::vector<Timer*>;
    return *timers;
}
} // namespace

std::shared_ptr<Timer> Timer::scheduled(double intervalSeconds, Repeats repeats,
                                        std::function<void()> onFire,
                                        std::shared_ptr<void> target) {
    std::shared_ptr<Timer> timer(
        new Timer(intervalSeconds, repeats, std::move(onFire), std::move(target)));
    timer->m_self = timer;
    validTimers().push_back(timer.get());
    timer->arm();
    return timer;
}

Timer::Timer(double interval, Repeats repeats, std::function<void()> onFire,
             std::shared_ptr<void> target)
    : m_interval(std::max(interval, kMinimumInterval)), m_repeats(repeats),
      m_onFire(std::move(onFire)), m_target(std::move(target)) {}

Timer::~Timer() {
    if (auto clock = m_clock.lock(); clock && m_task)
        clock->cancel(m_task);
}

void Timer::arm() {
    auto clock = Clock::currentShared();
    m_clock = clock;
    std::weak_ptr<Timer> weak = weak_from_this();
    m_task = clock->schedule(m_interval, [weak] {
        if (auto timer = weak.lock())
            timer->fire();
    });
}

void Timer::fire() {
    m_task = 0;
    if (!m_valid)
        return;
    // The timer, its target and its callback stay alive for the whole call, even when the
    // callback invalidates the timer or lets go of the last outside reference.
    auto keepAlive = shared_from_this();
    auto target = m_target;
    auto onFire = m_onFire;
    if (m_repeats == Repeats::Yes)
        arm();
    if (onFire)
        onFire();
    if (m_repeats == Repeats::No)
        invalidate();
}

void Timer::invalidateAll(const Clock& clock) {
    std::vector<std::shared_ptr<Timer>> ending;
    for (Timer* timer : validTimers())
        if (timer->m_clock.lock().get() == &clock)
            ending.push_back(timer->shared_from_this());
    for (const auto& timer : ending)
        timer->invalidate();
}

void Timer::invalidate() {
    if (!m_valid)
        return;
    m_valid = false;
    std::erase(validTimers(), this);
    if (auto clock = m_clock.lock(); clock && m_task)
        clock->cancel(m_task);
    m_task = 0;
    m_onFire = nullptr;
    m_target.reset();
    m_self.reset(); // may release the last reference; nothing touches *this after this line
}

} // namespace kit
