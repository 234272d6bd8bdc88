#pragma once

#include "sim/Fleet.h"
#include "sim/JsonWriter.h"
#include "sim/SmsCodec.h"

#include <optional>
#include <string>

namespace sim {

// One simulated vehicle: its fixed facts and the state that moves with simulated time (charge
// level, charging, air conditioning, pre-heat booking). Not thread-safe: SimWorld guards it.
class Vehicle {
public:
    static constexpr double kPhysicsStep = 60;           // seconds of simulated time per step
    static constexpr double kAirConditionerKw = 2.5;     // drain while the climate runs
    static constexpr double kAirConditionerRun = 1800;   // the climate stops by itself after this
    static constexpr double kPreheatBooking = 86400;     // a pre-heat booking lapses after this
    static constexpr double kTaperFromPercent = 95;      // charging slows down above this level
    static constexpr double kAirConditionedRange = 0.85; // share of the range left with climate on
    static constexpr int kNoValue = 65535;
    static constexpr int kNoCharge = 255;

    Vehicle(VehicleSpec spec, double now);

    const VehicleSpec& spec() const { return m_spec; }
    bool online() const { return m_online; }
    void setOnline(bool online, double now);
    const std::string& connectType() const { return m_connectType; }
    void setConnectType(std::string type) { m_connectType = std::move(type); }
    // Whether a text message to the SIM card reaches the unit.
    bool takesTextMessages() const {
        return !m_spec.simCode.empty() && (m_connectType == "1" || m_connectType == "3");
    }

    double soc() const { return m_soc; }
    void setSoc(double percent);
    void setPlugged(bool plugged);
    int chargingStep() const { return m_chargingStep; }
    bool airConditionerOn() const { return m_airConditioner; }
    char preheat() const { return m_preheat; }

    // Runs the vehicle up to `now`; time never runs backwards.
    void advanceTo(double now);

    // What the vehicle does with a command that reached it, in its own words.
    struct Outcome {
        bool done = false;
        std::string text;
    };
    // Call advanceTo(now) first.
    Outcome apply(const Command& command, double now);

    // A command that the service could not deliver over the data link, kept for a while so that
    // an empty text message can carry it out (see SimWorld).
    void rememberRefused(const Command& command, double now);
    std::optional<Command> takeRefused(double now, double maxAge);

    // The fields of the latest report ("latitude" ... "uploadTime").
    JsonObject report(double now) const;
    // One line on the vehicle's state, as its unit writes it into a reply text.
    std::string statusText() const;
    // Minutes to a full battery on the slow (plugged-in) or the fast charger.
    int minutesToFull(double kw) const;

private:
    void step(double seconds);
    void startCharging();

    VehicleSpec m_spec;
    std::string m_connectType;
    bool m_online;
    double m_time;
    double m_lastSeen;
    bool m_reported;
    double m_soc;
    bool m_plugged;
    int m_chargingStep = 0; // 0 idle, 1 charging, 2 charging slowly near full
    std::optional<double> m_chargeAt;
    bool m_airConditioner;
    int m_temperature = 18;
    double m_airConditionerUntil = 0;
    char m_preheat;
    double m_preheatUntil = 0;
    std::optional<Command> m_refused;
    double m_refusedAt = 0;
};

} // namespace sim
