// The vehicle model: charging, its taper and delayed start, the climate and the pre-heat booking
// as simulated time passes.

#include "sim/Vehicle.h"
#include "sim/SimClock.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Fixed start of simulated time, in seconds, shared by every test.
constexpr double kT0 = 1767254400;

// The vehicle's latest report as a client reads it.
nlohmann::json reportOf(const sim::Vehicle& v, double now) {
    return nlohmann::json::parse(v.report(now).text());
}

// A 40 kWh vehicle with 300 km of range; soc is a percentage, so 50 means half full.
sim::VehicleSpec spec(double soc) {
    sim::VehicleSpec s;
    s.autoID = 1;
    s.terminalPID = "1";
    s.simCode = "1";
    s.batteryKwh = 40;
    s.slowChargeKw = 8; // 20 % an hour below the taper
    s.fastChargeKw = 40;
    s.rangeKm = 300;
    s.soc = soc;
    return s;
}

// From 50 %, an hour at 8 kW adds 20 points, giving 70. The 25 points up to 95 take 75 minutes,
// and the last 5 take 30. Fifteen minutes into the taper add 2.5 points, giving 97.5 with
// chargingStep 2. Once the level reaches 100, charging stops and the report gives currentSOC 200.
TEST(Vehicle, ChargingRaisesTheLevelSlowsNearFullAndStopsWhenFull) {
    sim::Vehicle v(spec(50), kT0);
    ASSERT_TRUE(v.apply({sim::CommandKind::Charge}, kT0).done);
    v.advanceTo(kT0 + 3600);
    EXPECT_NEAR(v.soc(), 70, 0.01);
    EXPECT_EQ(v.chargingStep(), 1);
    EXPECT_NEAR(v.minutesToFull(8), 75 + 30, 1); // 25 % at full power, 5 % at half
    v.advanceTo(kT0 + 3600 + 75 * 60);
    EXPECT_NEAR(v.soc(), 95, 0.01);
    v.advanceTo(kT0 + 3600 + 90 * 60);
    EXPECT_NEAR(v.soc(), 97.5, 0.01);
    EXPECT_EQ(v.chargingStep(), 2);
    v.advanceTo(kT0 + 6 * 3600);
    EXPECT_EQ(v.soc(), 100);
    EXPECT_EQ(v.chargingStep(), 0);
    EXPECT_EQ(v.minutesToFull(8), 0);
    EXPECT_EQ(reportOf(v, kT0 + 6 * 3600)["currentSOC"], 200);
}

TEST(Vehicle, TimeNeverRunsBackwards) {
    sim::Vehicle v(spec(50), kT0);
    v.apply({sim::CommandKind::Charge}, kT0);
    v.advanceTo(kT0 + 1800);
    const double level = v.soc();
    // Advancing to an earlier time is ignored, so the level stays where it was.
    v.advanceTo(kT0);
    EXPECT_EQ(v.soc(), level);
}

// A year-long gap, with the air conditioner on and a charge delayed by an hour, ends with the
// battery full and the climate switched off.
TEST(Vehicle, LongGapsAreWalkedQuickly) {
    sim::Vehicle v(spec(10), kT0);
    v.apply({sim::CommandKind::AirConditioner}, kT0);
    v.apply({sim::CommandKind::Charge, 3600}, kT0);
    v.advanceTo(kT0 + 365 * 86400.0);
    EXPECT_EQ(v.soc(), 100);
    EXPECT_FALSE(v.airConditionerOn());
}

TEST(Vehicle, DelayedStartWaitsAndUnpluggedRefuses) {
    sim::Vehicle v(spec(40), kT0);
    v.apply({sim::CommandKind::Charge}, kT0);
    // The delayed charge replaces the one started at once, so charging pauses until exactly 7200 s
    // later; at 7199 it is still 0.
    ASSERT_TRUE(v.apply({sim::CommandKind::Charge, 7200}, kT0).done);
    EXPECT_EQ(v.chargingStep(), 0); // charging waits for its time
    v.advanceTo(kT0 + 7199);
    EXPECT_EQ(v.chargingStep(), 0);
    v.advanceTo(kT0 + 7200);
    EXPECT_EQ(v.chargingStep(), 1);
    // Stop also drops a pending start.
    v.apply({sim::CommandKind::Charge, 600}, kT0 + 7200);
    v.apply({sim::CommandKind::Stop}, kT0 + 7200);
    v.advanceTo(kT0 + 9000);
    EXPECT_EQ(v.chargingStep(), 0);

    // Unplugged, a charge command is refused, the time left reads kNoValue and chargePluginStatus
    // is 1.
    v.setPlugged(false);
    const auto refused = v.apply({sim::CommandKind::Charge}, kT0 + 9000);
    EXPECT_FALSE(refused.done);
    EXPECT_EQ(reportOf(v, kT0 + 9000)["slowChargingTimeLeft"], sim::Vehicle::kNoValue);
    EXPECT_EQ(reportOf(v, kT0 + 9000)["chargePluginStatus"], 1);
}

TEST(Vehicle, ClimateDrainsTheBatteryAndSwitchesItselfOff) {
    sim::Vehicle v(spec(50), kT0);
    v.apply({sim::CommandKind::AirConditioner, 0, 22}, kT0);
    EXPECT_EQ(reportOf(v, kT0)["airControllerStatus"], 1);
    EXPECT_LT(reportOf(v, kT0)["acONMileLeft"].get<int>(),
              reportOf(v, kT0)["acOFFMileLeft"].get<int>());
    // After kAirConditionerRun the climate has switched off, and the level has dropped by 1.25 of
    // 40 kWh, which is 3.125 points from 50.
    v.advanceTo(kT0 + sim::Vehicle::kAirConditionerRun);
    EXPECT_FALSE(v.airConditionerOn());
    // 2.5 kW for half an hour out of 40 kWh.
    EXPECT_NEAR(v.soc(), 50 - 1.25 / 40 * 100, 0.01);

    // At 3 % the air conditioner command is refused.
    sim::Vehicle flat(spec(3), kT0);
    EXPECT_FALSE(flat.apply({sim::CommandKind::AirConditioner}, kT0).done);
}

// A booking with level 'l' reports state 2 and one without a level reports state 1. Cancelling it,
// or letting kPreheatBooking seconds pass, brings the state back to 0.
TEST(Vehicle, PreheatBookingIsReportedUntilCancelledOrLapsed) {
    sim::Vehicle v(spec(50), kT0);
    v.apply({sim::CommandKind::BookHeat, 0, 18, 'l'}, kT0);
    EXPECT_EQ(reportOf(v, kT0)["hotMrgModeState"], 2);
    v.apply({sim::CommandKind::CancelHeat}, kT0 + 60);
    EXPECT_EQ(reportOf(v, kT0 + 60)["hotMrgModeState"], 0);
    v.apply({sim::CommandKind::BookHeat}, kT0 + 60);
    EXPECT_EQ(reportOf(v, kT0 + 60)["hotMrgModeState"], 1);
    v.advanceTo(kT0 + 60 + sim::Vehicle::kPreheatBooking);
    EXPECT_EQ(reportOf(v, kT0 + 60 + sim::Vehicle::kPreheatBooking)["hotMrgModeState"], 0);
}

TEST(Vehicle, ReportTimeIsFreshWhileLinkedAndTheLastContactOtherwise) {
    sim::Vehicle v(spec(50), kT0);
    v.advanceTo(kT0 + 600);
    EXPECT_EQ(reportOf(v, kT0 + 600)["uploadTime"], sim::formatLocalTime(kT0 + 600));
    // While offline, uploadTime stays at the moment the link went down. A command applied later,
    // here a query delivered by text message, moves it to the command's time.
    v.setOnline(false, kT0 + 600);
    v.advanceTo(kT0 + 1200);
    EXPECT_EQ(reportOf(v, kT0 + 1200)["uploadTime"], sim::formatLocalTime(kT0 + 600));
    v.apply({sim::CommandKind::Query}, kT0 + 1500); // heard of by text message
    EXPECT_EQ(reportOf(v, kT0 + 1500)["uploadTime"], sim::formatLocalTime(kT0 + 1500));
}

} // namespace
