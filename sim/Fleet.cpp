/*
 * Reads the simulator's fleet from JSON text or from a file. Each vehicle and account is parsed
 * and checked on its own, and parse then enforces the rules that span records: unique autoIDs,
 * terminalPIDs, SIM numbers and user names, plus the rule that each account's vehicles exist and
 * belong to no other account. Any rule that fails throws Invalid with a location such as
 * "vehicles[2] (autoID 17)". parseFleet catches that exception, so a caller gets either a fleet or
 * an error text.
 */
#include "sim/Fleet.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace sim {

namespace {

using nlohmann::json;

// A separate type keeps rule failures apart from nlohmann's parse errors, so that only the latter
// are labelled "not valid JSON".
struct Invalid : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A missing key, or a value that nlohmann's get refuses to convert to T, becomes an Invalid
// message prefixed with where and naming the key.
template <typename T> T field(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end())
        throw Invalid(where + ": \"" + key + "\" is missing");
    try {
        return it->get<T>();
    } catch (const json::exception&) {
        throw Invalid(where + ": \"" + key + "\" has the wrong type");
    }
}

// An absent key and an explicit null both give the fallback.
template <typename T>
T optionalField(const json& object, const char* key, T fallback, const std::string& where) {
    if (!object.contains(key) || object.at(key).is_null())
        return fallback;
    return field<T>(object, key, where);
}

// Empty text counts as not digits; only ASCII "0" to "9" are accepted.
bool allDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// where gains the autoID as soon as it is read, so every later message names the vehicle, for
// example "vehicles[2] (autoID 17): \"terminalPID\" is empty".
VehicleSpec parseVehicle(const json& v, std::size_t index) {
    std::string where = "vehicles[" + std::to_string(index) + "]";
    if (!v.is_object())
        throw Invalid(where + " is not an object");
    VehicleSpec s;
    s.autoID = field<std::int64_t>(v, "autoID", where);
    where += " (autoID " + std::to_string(s.autoID) + ")";
    s.autoLicense = field<std::string>(v, "autoLicense", where);
    s.simCode = optionalField<std::string>(v, "simCode", "", where);
    s.terminalPID = field<std::string>(v, "terminalPID", where);
    s.iccid = optionalField<std::string>(v, "iccid", "", where);
    s.connectType = field<std::string>(v, "connectType", where);
    s.online = field<bool>(v, "online", where);
    s.latitude = field<double>(v, "latitude", where);
    s.longitude = field<double>(v, "longitude", where);
    s.bmsCopyright = field<std::int64_t>(v, "bmsCopyright", where);
    s.batteryKwh = optionalField<double>(v, "batteryKwh", s.batteryKwh, where);
    s.rangeKm = optionalField<double>(v, "rangeKm", s.rangeKm, where);
    s.slowChargeKw = optionalField<double>(v, "slowChargeKw", s.slowChargeKw, where);
    s.fastChargeKw = optionalField<double>(v, "fastChargeKw", s.fastChargeKw, where);
    // soc stays empty when absent or null, meaning the vehicle has never reported.
    if (v.contains("soc") && !v.at("soc").is_null())
        s.soc = field<double>(v, "soc", where);
    s.plugged = optionalField<bool>(v, "plugged", s.plugged, where);
    s.charging = optionalField<bool>(v, "charging", s.charging, where);
    s.airConditioner = optionalField<bool>(v, "airConditioner", s.airConditioner, where);
    const auto preheat = optionalField<std::string>(v, "preheat", "", where);

    // The checks run only after every field has been read, so a type error is reported before any
    // rule failure.
    if (s.connectType != "1" && s.connectType != "2" && s.connectType != "3")
        throw Invalid(where + ": \"connectType\" must be \"1\", \"2\" or \"3\"");
    if (!s.simCode.empty() && !allDigits(s.simCode))
        throw Invalid(where + ": \"simCode\" must be digits");
    if (!s.iccid.empty() && (s.iccid.size() != 20 || !allDigits(s.iccid)))
        throw Invalid(where + ": \"iccid\" must be 20 digits");
    if (s.terminalPID.empty())
        throw Invalid(where + ": \"terminalPID\" is empty");
    if (s.soc && (*s.soc < 0 || *s.soc > 100))
        throw Invalid(where + ": \"soc\" must lie between 0 and 100");
    // Written as !(x > 0), this refuses zero and negative values.
    if (!(s.batteryKwh > 0) || !(s.rangeKm > 0) || !(s.slowChargeKw > 0) || !(s.fastChargeKw > 0))
        throw Invalid(where + ": battery, range and charger powers must be positive");
    // Only "h" and "l" are kept, as a single char; an absent or empty preheat leaves 0.
    if (preheat == "h" || preheat == "l")
        s.preheat = preheat[0];
    else if (!preheat.empty())
        throw Invalid(where + ": \"preheat\" must be \"h\", \"l\" or null");
    // A charging vehicle must be plugged in, because the default plugged value is true only when
    // the key is left out.
    if (s.charging && !s.plugged)
        throw Invalid(where + ": a vehicle cannot charge unplugged");
    return s;
}

// When mobileAutoId is missing it defaults to the first listed vehicle, or to 0 when the account
// has none.
AccountSpec parseAccount(const json& a, std::size_t index) {
    const std::string where = "accounts[" + std::to_string(index) + "]";
    if (!a.is_object())
        throw Invalid(where + " is not an object");
    AccountSpec s;
    s.userName = field<std::string>(a, "userName", where);
    s.password = field<std::string>(a, "password", where);
    s.phoneNumber = field<std::string>(a, "phoneNumber", where);
    s.userId = field<std::int64_t>(a, "userId", where);
    s.autoIDs = field<std::vector<std::int64_t>>(a, "vehicles", where);
    s.mobileAutoId = optionalField<std::int64_t>(a, "mobileAutoId",
                                                 s.autoIDs.empty() ? 0 : s.autoIDs.front(), where);
    if (s.userName.empty() || s.password.empty())
        throw Invalid(where + ": user name and password must not be empty");
    return s;
}

// Vehicles are parsed first, so that every account can be checked against the full set of autoIDs.
Fleet parse(const json& root) {
    if (!root.is_object())
        throw Invalid("the top level is not an object");
    Fleet fleet;
    const auto vehicles = root.find("vehicles");
    const auto accounts = root.find("accounts");
    if (vehicles == root.end() || !vehicles->is_array())
        throw Invalid("\"vehicles\" must be a list");
    if (accounts == root.end() || !accounts->is_array())
        throw Invalid("\"accounts\" must be a list");

    // These sets hold the identifiers seen so far; an empty simCode is exempt from the uniqueness
    // check.
    std::set<std::int64_t> autoIDs;
    std::set<std::string> units, sims;
    for (std::size_t i = 0; i < vehicles->size(); ++i) {
        auto v = parseVehicle(vehicles->at(i), i);
        if (!autoIDs.insert(v.autoID).second)
            throw Invalid("autoID " + std::to_string(v.autoID) + " appears twice");
        if (!units.insert(v.terminalPID).second)
            throw Invalid("terminalPID " + v.terminalPID + " appears twice");
        if (!v.simCode.empty() && !sims.insert(v.simCode).second)
            throw Invalid("simCode " + v.simCode + " appears twice");
        fleet.vehicles.push_back(std::move(v));
    }

    std::set<std::string> names;
    std::set<std::int64_t> owned;
    for (std::size_t i = 0; i < accounts->size(); ++i) {
        auto a = parseAccount(accounts->at(i), i);
        if (!names.insert(a.userName).second)
            throw Invalid("user name " + a.userName + " appears twice");
        // Each vehicle may belong to at most one account; a vehicle that no account lists is
        // allowed.
        for (auto id : a.autoIDs) {
            if (!autoIDs.contains(id))
                throw Invalid("account " + a.userName + " names unknown vehicle " +
                              std::to_string(id));
            if (!owned.insert(id).second)
                throw Invalid("vehicle " + std::to_string(id) + " belongs to two accounts");
        }
        // An account with no vehicles skips this check, so its mobileAutoId is accepted as given.
        if (!a.autoIDs.empty() &&
            std::find(a.autoIDs.begin(), a.autoIDs.end(), a.mobileAutoId) == a.autoIDs.end())
            throw Invalid("account " + a.userName + ": mobileAutoId is not one of its vehicles");
        fleet.accounts.push_back(std::move(a));
    }
    return fleet;
}

} // namespace

// On return either fleet is set and error is empty, or fleet is empty and error says why.
FleetLoad parseFleet(const std::string& jsonText) {
    FleetLoad result;
    try {
        result.fleet = parse(json::parse(jsonText));
    } catch (const json::exception& e) {
        result.error = std::string("not valid JSON: ") + e.what();
    } catch (const Invalid& e) {
        result.error = e.what();
    }
    return result;
}

// The file is read whole and in binary mode. Only a parse failure gets the path as a prefix,
// because the unreadable-file message names the path already.
FleetLoad loadFleet(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        FleetLoad result;
        result.error = "cannot read " + path;
        return result;
    }
    std::ostringstream text;
    text << in.rdbuf();
    auto result = parseFleet(text.str());
    if (!result.fleet)
        result.error = path + ": " + result.error;
    return result;
}

} // namespace sim
