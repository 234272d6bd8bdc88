#pragma once

#include <functional>
#include <mutex>
#include <string>

namespace sim {

// Simulated time, in seconds since 1970 (UTC). It starts at a given moment, runs at `speed` times
// the pace of a real-time source and jumps forward by advance(). Thread-safe: every worker thread
// of the server reads it.
class SimClock {
public:
    // A monotonic source of real seconds from any origin.
    using Source = std::function<double()>;

    SimClock(double startEpochSeconds, double speed, Source realSeconds);

    // The process's monotonic clock, and the wall time at which a simulation usually starts.
    static Source steadySource();
    static double wallEpochSeconds();

    double now() const;
    double speed() const { return m_speed; }
    // Moves simulated time forward; a negative or non-finite amount is ignored.
    void advance(double seconds);

private:
    mutable std::mutex m_mutex;
    double m_start;
    double m_speed;
    Source m_source;
    double m_realOrigin;
    double m_advanced = 0;
};

// "yyyy-MM-dd HH:mm:ss" in the local time zone of this process.
std::string formatLocalTime(double epochSeconds);

} // namespace sim
