/*
 * Keeps the simulated time as the start, plus the real seconds elapsed times speed, plus every
 * advance. One mutex guards this, so worker threads may read and advance the clock together. The
 * real origin is read from the source at construction, so now() equals the start at that moment;
 * with no source, time moves only by advance.
 */
#include "sim/SimClock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace sim {

// A zero, negative, NaN or infinite speed falls back to 1.0.
SimClock::SimClock(double startEpochSeconds, double speed, Source realSeconds)
    : m_start(startEpochSeconds), m_speed(speed > 0 && std::isfinite(speed) ? speed : 1.0),
      m_source(std::move(realSeconds)), m_realOrigin(m_source ? m_source() : 0.0) {}

// The simulator's only readings of the machine's clocks; everything else asks a SimClock.
SimClock::Source SimClock::steadySource() {
    return [] {
        const auto since = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration<double>(since).count();
    };
}

double SimClock::wallEpochSeconds() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::floor(std::chrono::duration<double>(since).count());
}

double SimClock::now() const {
    std::lock_guard lock(m_mutex);
    const double real = m_source ? m_source() - m_realOrigin : 0.0;
    // For example, start 1000, speed 60, 2 real seconds elapsed and 30 seconds advanced give 1000
    // + 120 + 30 = 1150.
    return m_start + real * m_speed + m_advanced;
}

void SimClock::advance(double seconds) {
    // The negated comparison also turns away NaN and zero.
    if (!(seconds > 0) || !std::isfinite(seconds))
        return;
    std::lock_guard lock(m_mutex);
    m_advanced += seconds;
}

std::string formatLocalTime(double epochSeconds) {
    const auto t = static_cast<std::time_t>(std::floor(epochSeconds));
    std::tm parts{};
    localtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

} // namespace sim
