/*
 * Simulates one vehicle between the calls that reach it. advanceTo walks simulated time in steps
 * and stops exactly where a booked charge starts, the air conditioning times out or a pre-heat
 * booking lapses. step integrates the charging, slower above the taper level, and the
 * air-conditioning drain. apply advances first, then carries out a command and returns the unit's
 * reply text. report builds the status fields, with placeholders until the vehicle has reported
 * anything. A command refused over the data link is kept until it is taken once.
 */
#include "sim/Vehicle.h"

#include "sim/SimClock.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr double kUnreportedSoc = 50; // what a vehicle that never reported holds, unseen

// Rounds half up: 94.5 gives "95%".
std::string percentText(double soc) {
    return std::to_string(static_cast<int>(std::floor(soc + 0.5))) + "%";
}

// Below 60 minutes the text is minutes only; 125 minutes gives 2 hours and 5 minutes.
std::string durationText(int minutes) {
    if (minutes >= 60)
        return std::to_string(minutes / 60) + "小时" + std::to_string(minutes % 60) + "分";
    return std::to_string(minutes) + "分钟";
}

} // namespace

// The initializers read m_spec after it has been moved into, which works because m_spec is
// declared first. A spec without a charge level counts as never reported, and its report shows
// placeholders.
Vehicle::Vehicle(VehicleSpec spec, double now)
    : m_spec(std::move(spec)), m_connectType(m_spec.connectType), m_online(m_spec.online),
      m_time(now), m_lastSeen(now), m_reported(m_spec.soc.has_value()),
      m_soc(m_spec.soc.value_or(kUnreportedSoc)), m_plugged(m_spec.plugged),
      m_airConditioner(m_spec.airConditioner), m_preheat(m_spec.preheat) {
    // A spec that says charging starts only if plugged in and below 100%.
    if (m_spec.charging && m_plugged && m_soc < 100)
        startCharging();
    if (m_airConditioner)
        m_airConditionerUntil = now + kAirConditionerRun;
    if (m_preheat)
        m_preheatUntil = now + kPreheatBooking;
    // A vehicle whose link is down at start was last heard of an hour earlier.
    if (!m_online)
        m_lastSeen = now - 3600;
}

void Vehicle::setOnline(bool online, double now) {
    advanceTo(now);
    // Going offline records the moment of loss as the last time the vehicle was heard from;
    // advanceTo has already brought the state to now.
    if (m_online && !online)
        m_lastSeen = now;
    m_online = online;
    if (online)
        m_reported = true;
}

void Vehicle::setSoc(double percent) {
    m_soc = std::clamp(percent, 0.0, 100.0);
    m_reported = true;
    // Reaching 100% ends charging at once; below that, step recomputes the charging phase.
    if (m_chargingStep && m_soc >= 100)
        m_chargingStep = 0;
}

void Vehicle::setPlugged(bool plugged) {
    m_plugged = plugged;
    // Unplugging cancels both the charging and any booked charge; plugging in starts nothing.
    if (!plugged) {
        m_chargingStep = 0;
        m_chargeAt.reset();
    }
}

void Vehicle::startCharging() {
    m_chargeAt.reset();
    m_chargingStep = m_soc >= kTaperFromPercent ? 2 : 1;
}

void Vehicle::advanceTo(double now) {
    // Also returns for a NaN time.
    if (!(now > m_time))
        return;
    // Long gaps are walked in at most a few thousand steps.
    const double stepLength = std::max(kPhysicsStep, (now - m_time) / 5000);
    while (m_time < now) {
        double next = std::min(now, m_time + stepLength);
        // An event time already passed clamps next to m_time, so step(0) does nothing and the
        // event is handled below in the same pass, which clears it and lets the loop go on.
        if (m_chargeAt)
            next = std::min(next, std::max(m_time, *m_chargeAt));
        if (m_airConditioner)
            next = std::min(next, std::max(m_time, m_airConditionerUntil));
        if (m_preheat)
            next = std::min(next, std::max(m_time, m_preheatUntil));
        step(next - m_time);
        m_time = next;

        if (m_chargeAt && *m_chargeAt <= m_time) {
            // A booked charge is dropped without charging if the vehicle was unplugged or filled
            // meanwhile.
            if (m_plugged && m_soc < 100)
                startCharging();
            m_chargeAt.reset();
        }
        if (m_airConditioner && m_airConditionerUntil <= m_time)
            m_airConditioner = false;
        if (m_preheat && m_preheatUntil <= m_time)
            m_preheat = 0;
    }
    // An offline vehicle keeps the time it was last heard from.
    if (m_online)
        m_lastSeen = m_time;
}

void Vehicle::step(double seconds) {
    if (seconds <= 0)
        return;
    const double hours = seconds / 3600;
    // Charging at full power up to the taper, at half power beyond it, within the one step.
    for (double left = hours; m_chargingStep && left > 0;) {
        const bool tapered = m_soc >= kTaperFromPercent;
        const double kw = tapered ? m_spec.slowChargeKw / 2 : m_spec.slowChargeKw;
        const double percentPerHour = kw / m_spec.batteryKwh * 100;
        const double limit = tapered ? 100 : kTaperFromPercent;
        const double untilLimit = (limit - m_soc) / percentPerHour;
        if (untilLimit > left) {
            m_soc += percentPerHour * left;
            left = 0;
        } else {
            m_soc = limit;
            left -= untilLimit;
        }
        if (m_soc >= 100) {
            m_soc = 100;
            m_chargingStep = 0;
        } else {
            m_chargingStep = m_soc >= kTaperFromPercent ? 2 : 1;
        }
    }
    // The drain is applied after any charging in the same step, so both can run together.
    if (m_airConditioner) {
        m_soc -= kAirConditionerKw * hours / m_spec.batteryKwh * 100;
        if (m_soc <= 0) {
            m_soc = 0;
            m_airConditioner = false;
        }
    }
}

int Vehicle::minutesToFull(double kw) const {
    if (m_soc >= 100)
        return 0;
    // With 80%, 7 kW and 50 kWh: 7.5 kWh at 7 kW plus 2.5 kWh at 3.5 kW gives 1.786 h, rounded up
    // to 108 minutes. The cap keeps the result below kNoValue.
    const double fast = std::max(0.0, kTaperFromPercent - m_soc);
    const double slow = 100 - std::max(m_soc, kTaperFromPercent);
    const double hours =
        (fast / 100 * m_spec.batteryKwh) / kw + (slow / 100 * m_spec.batteryKwh) / (kw / 2);
    return std::min(kNoValue - 1, static_cast<int>(std::ceil(hours * 60)));
}

Vehicle::Outcome Vehicle::apply(const Command& command, double now) {
    advanceTo(now);
    // Any command that reaches the unit counts as a report and as contact, even while offline.
    m_reported = true;
    m_lastSeen = now;
    switch (command.kind) {
    case CommandKind::Charge:
        if (!m_plugged)
            return {false, "未连接充电枪，无法充电"};
        if (m_soc >= 100)
            return {true, "电池已充满，无需充电"};
        // Booking a delayed charge stops any charging under way until the booked time.
        if (command.delaySeconds > 0) {
            m_chargingStep = 0;
            m_chargeAt = now + static_cast<double>(command.delaySeconds);
            return {true,
                    "已预约充电，将于" + formatLocalTime(*m_chargeAt).substr(11, 5) + "开始充电"};
        }
        startCharging();
        return {true, "已开始充电，当前电量" + percentText(m_soc)};
    case CommandKind::Stop: {
        // A booked charge counts as charging; when nothing was running, the reply still reads as a
        // stop of charging.
        const bool wasCharging = m_chargingStep != 0 || m_chargeAt;
        const bool wasCooling = m_airConditioner;
        m_chargingStep = 0;
        m_chargeAt.reset();
        m_airConditioner = false;
        if (wasCharging && wasCooling)
            return {true, "已停止充电，空调已关闭"};
        if (wasCooling)
            return {true, "空调已关闭"};
        return {true, "已停止充电，当前电量" + percentText(m_soc)};
    }
    case CommandKind::AirConditioner:
        if (m_soc < 5)
            return {false, "电量过低，无法开启空调"};
        m_airConditioner = true;
        m_temperature = command.temperature;
        // Each start runs the full period again from now.
        m_airConditionerUntil = now + kAirConditionerRun;
        return {true, "空调已开启，温度" + std::to_string(m_temperature) + "℃，" +
                          std::to_string(static_cast<int>(kAirConditionerRun / 60)) +
                          "分钟后自动关闭"};
    case CommandKind::BookHeat:
        // Any level other than 'l' books the high level.
        m_preheat = command.level == 'l' ? 'l' : 'h';
        m_preheatUntil = now + kPreheatBooking;
        return {true,
                m_preheat == 'h' ? "冬季预热预约已开启（高档）" : "冬季预热预约已开启（低档）"};
    case CommandKind::CancelHeat:
        m_preheat = 0;
        return {true, "冬季预热预约已取消"};
    case CommandKind::Query:
        return {true, statusText()};
    }
    // Reached only for a kind value outside the listed enumerators.
    return {false, "无法识别的指令"};
}

void Vehicle::rememberRefused(const Command& command, double now) {
    m_refused = command;
    m_refusedAt = now;
}

// The kept command is taken once: it is cleared even when too old. An age equal to maxAge still
// counts.
std::optional<Command> Vehicle::takeRefused(double now, double maxAge) {
    auto refused = m_refused;
    m_refused.reset();
    if (refused && now - m_refusedAt <= maxAge)
        return refused;
    return std::nullopt;
}

JsonObject Vehicle::report(double now) const {
    JsonObject r;
    r.add("autoID", m_spec.autoID)
        .add("autoLicense", m_spec.autoLicense)
        .add("terminalPID", m_spec.terminalPID)
        .add("latitude", m_spec.latitude)
        .add("longitude", m_spec.longitude)
        .add("bmsCopyright", m_spec.bmsCopyright)
        .add("connectType", m_connectType);
    // Before any report, uploadTime is left out and the other status fields carry placeholders.
    if (!m_reported) {
        r.add("airControllerStatus", 0)
            .add("hotMrgModeState", 0)
            .add("chargingStep", 0)
            .add("chargePluginStatus", 0)
            .add("acOFFMileLeft", kNoValue)
            .add("acONMileLeft", kNoValue)
            .add("currentSOC", kNoCharge)
            .add("fastChargingTimeLeft", kNoValue)
            .add("slowChargingTimeLeft", kNoValue);
        return r;
    }
    const double full = m_spec.rangeKm * m_soc / 100;
    // currentSOC is in half-percent units, rounded: 73.4% gives 147. The mileages are floored.
    // hotMrgModeState is 1 for high and 2 for low; chargePluginStatus is 2 when plugged in, 1 when
    // not.
    r.add("airControllerStatus", m_airConditioner ? 1 : 0)
        .add("hotMrgModeState", m_preheat == 'h'   ? 1
                                : m_preheat == 'l' ? 2
                                                   : 0)
        .add("chargingStep", m_chargingStep)
        .add("chargePluginStatus", m_plugged ? 2 : 1)
        .add("acOFFMileLeft", static_cast<int>(std::floor(full)))
        .add("acONMileLeft", static_cast<int>(std::floor(full * kAirConditionedRange)))
        .add("currentSOC", static_cast<int>(std::floor(m_soc * 2 + 0.5)))
        .add("fastChargingTimeLeft", m_plugged ? minutesToFull(m_spec.fastChargeKw) : kNoValue)
        .add("slowChargingTimeLeft", m_plugged ? minutesToFull(m_spec.slowChargeKw) : kNoValue)
        .add("uploadTime", formatLocalTime(m_online ? now : m_lastSeen));
    return r;
}

std::string Vehicle::statusText() const {
    // The range is truncated toward zero, while the percentage is rounded.
    std::string text = "电量" + percentText(m_soc) + "，续航" +
                       std::to_string(static_cast<int>(m_spec.rangeKm * m_soc / 100)) + "公里，";
    if (m_chargingStep)
        text += "充电中（约" + durationText(minutesToFull(m_spec.slowChargeKw)) + "充满）";
    else if (m_chargeAt)
        text += "已预约充电";
    else
        text += m_plugged ? "未充电" : "未连接充电枪";
    text += m_airConditioner ? "，空调开启" : "，空调关闭";
    if (m_preheat)
        text += m_preheat == 'h' ? "，冬季预热已预约（高档）" : "，冬季预热已预约（低档）";
    return text;
}

} // namespace sim
