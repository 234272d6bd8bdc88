// The demo data and the checks made when a data file is loaded.

#include "sim/Fleet.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Loads the demo data file named by EVREMOTE_SIM_DATA and checks that the first account's vehicles
// show the variety the screens need.
TEST(Fleet, DemoDataCoversWhatTheScreensNeed) {
    const auto load = sim::loadFleet(EVREMOTE_SIM_DATA);
    ASSERT_TRUE(load.fleet) << load.error;
    const auto& fleet = *load.fleet;
    ASSERT_FALSE(fleet.accounts.empty());
    const auto& demo = fleet.accounts.front();
    EXPECT_FALSE(demo.password.empty());
    EXPECT_FALSE(demo.phoneNumber.empty());
    // More than ten vehicles are needed so that the list has a second page.
    EXPECT_GT(demo.autoIDs.size(), 10u) << "two list pages of ten";
    EXPECT_GE(demo.autoIDs.size(), 12u);

    std::set<std::string> connectTypes;
    int withoutSim = 0, low = 0, type7936 = 0, type255 = 0;
    for (const auto& v : fleet.vehicles) {
        // Vehicles of other accounts are skipped; only the demo account's own vehicles are
        // counted.
        if (std::find(demo.autoIDs.begin(), demo.autoIDs.end(), v.autoID) == demo.autoIDs.end())
            continue;
        connectTypes.insert(v.connectType);
        withoutSim += v.simCode.empty();
        // soc is optional, and a vehicle without a value is not counted as low.
        low += v.soc && *v.soc < 15;
        type7936 += v.bmsCopyright == 7936;
        type255 += v.bmsCopyright == 255;
        // An ICCID is either absent or exactly 20 characters long.
        EXPECT_TRUE(v.iccid.empty() || v.iccid.size() == 20);
    }
    // All three connect types, "1" to "3", appear among the demo vehicles.
    EXPECT_EQ(connectTypes, (std::set<std::string>{"1", "2", "3"}));
    EXPECT_EQ(withoutSim, 1);
    EXPECT_GE(low, 1);
    EXPECT_GE(type7936, 1);
    EXPECT_GE(type255, 1);
}

// Starts from a valid fleet of one vehicle and one account; each bad case below changes one thing
// about it.
TEST(Fleet, InvalidDataIsRefusedWithAReason) {
    const std::string vehicle =
        R"({"autoID": 1, "autoLicense": "A", "terminalPID": "T1", "connectType": "1",
            "online": true, "latitude": 0, "longitude": 0, "bmsCopyright": 255, "soc": 50})";
    const auto fleet = [&](const std::string& vehicles, const std::string& accounts) {
        return R"({"vehicles": [)" + vehicles + R"(], "accounts": [)" + accounts + "]}";
    };
    const std::string account =
        R"({"userName": "u", "password": "p", "phoneNumber": "1", "userId": 1, "vehicles": [1]})";
    ASSERT_TRUE(sim::parseFleet(fleet(vehicle, account)).fleet);

    // Returns the vehicle text with the first occurrence of from replaced by to.
    auto with = [&](const std::string& from, const std::string& to) {
        auto v = vehicle;
        v.replace(v.find(from), from.size(), to);
        return v;
    };
    // In order: text that is not JSON, connect type 4, a charge over 100, a 3-character ICCID, a
    // boolean given as text, a missing field, the same vehicle listed twice, an account naming an
    // unknown vehicle, and an empty password.
    const std::pair<std::string, std::string> bad[] = {
        {"not json", "{"},
        {"connect type", fleet(with(R"("connectType": "1")", R"("connectType": "4")"), account)},
        {"charge level", fleet(with(R"("soc": 50)", R"("soc": 101)"), account)},
        {"iccid", fleet(with(R"("soc": 50)", R"("soc": 50, "iccid": "123")"), account)},
        {"type", fleet(with(R"("online": true)", R"("online": "yes")"), account)},
        {"missing", fleet(with(R"("autoLicense": "A", )", ""), account)},
        {"twice", fleet(vehicle + "," + vehicle, account)},
        {"unknown vehicle",
         fleet(vehicle, R"({"userName": "u", "password": "p", "phoneNumber": "1", "userId": 1,
                            "vehicles": [2]})")},
        {"empty password",
         fleet(vehicle, R"({"userName": "u", "password": "", "phoneNumber": "1", "userId": 1,
                            "vehicles": [1]})")},
    };
    for (const auto& [name, text] : bad) {
        const auto load = sim::parseFleet(text);
        EXPECT_FALSE(load.fleet) << name;
        // Every refusal carries a non-empty reason.
        EXPECT_FALSE(load.error.empty()) << name;
    }
    // A file that cannot be read is refused as well.
    EXPECT_FALSE(sim::loadFleet("/nonexistent/demo.json").fleet);
}

} // namespace
