#pragma once

#include "kit/foundation/Clock.h"

#include <functional>
#include <memory>

namespace kit {

enum class Repeats { No, Yes };

// A timer on the main run loop. The run loop holds a scheduled timer, and the timer holds its
// target, until it is invalidated (a one-shot timer invalidates itself after firing). A repeating
// timer fires every interval counted from its scheduled firings; an interval of zero or less is
// taken as 0.1 ms.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    static std::shared_ptr<Timer> scheduled(double intervalSeconds, Repeats repeats,
                                            std::function<void()> onFire,
                                            std::shared_ptr<void> target = {});
    ~Timer();

    // Invalidates every timer whose firings run on clock: a run loop that ends takes its timers
    // with it (a test ending its manual clock).
    static void invalidateAll(const Clock& clock);

    void invalidate();
    bool isValid() const { return m_valid; }
    double interval() const { return m_interval; }

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    Timer(double interval, Repeats repeats, std::function<void()> onFire,
          std::shared_ptr<void> target);
    void arm();
    void fire();

    double m_interval;
    Repeats m_repeats;
    std::function<void()> m_onFire;
    std::shared_ptr<void> m_target;
    std::shared_ptr<Timer> m_self; // the run loop's hold while valid
    std::weak_ptr<Clock> m_clock;  // the clock the pending firing is scheduled on
    Clock::TaskId m_task = 0;
    bool m_valid = true;
};

} // namespace kit
