#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

// The demo data of the simulator as loaded from its JSON file (sim/data/demo.json): accounts and
// the vehicles they own, with each vehicle's fixed facts and its state at start.

struct AccountSpec {
    std::string userName;
    std::string password;
    std::string phoneNumber;
    std::int64_t userId = 0;
    std::int64_t mobileAutoId = 0;     // the vehicle the login names
    std::vector<std::int64_t> autoIDs; // every vehicle of the account, in list order
};

struct VehicleSpec {
    std::int64_t autoID = 0;
    std::string autoLicense;
    std::string simCode; // empty: no SIM number known for the on-board unit
    std::string terminalPID;
    std::string iccid; // 20 digits, or empty
    // "1": data link and text messages, "2": data link only, "3": text messages only.
    std::string connectType = "1";
    bool online = true; // whether the data link is up
    double latitude = 0;
    double longitude = 0;
    std::int64_t bmsCopyright = 255;

    double batteryKwh = 40;
    double rangeKm = 300;      // range on a full battery with the air conditioning off
    double slowChargeKw = 6.6; // the charger the vehicle is plugged into
    double fastChargeKw = 60;  // a fast charger, for the estimate of the fast charging time

    std::optional<double> soc; // percent; nothing: the vehicle has never reported
    bool plugged = true;
    bool charging = false;
    bool airConditioner = false;
    char preheat = 0; // 0, 'h' or 'l'
};

struct Fleet {
    std::vector<AccountSpec> accounts;
    std::vector<VehicleSpec> vehicles;
};

// A fleet, or the reason why the text is not one.
struct FleetLoad {
    std::optional<Fleet> fleet;
    std::string error;
};

FleetLoad parseFleet(const std::string& jsonText);
FleetLoad loadFleet(const std::string& path);

} // namespace sim
