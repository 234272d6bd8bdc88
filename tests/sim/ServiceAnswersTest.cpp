// The simulator's answers on the wire: paths, methods, parameter keys and the two envelopes,
// following the state it keeps.

#include "SimHarness.h"

#include "sim/ServiceRouter.h"

namespace simtest {
namespace {

// A fresh SimHarness per test keeps logins, password changes and clock advances from leaking
// between tests.
class ServiceAnswers : public ::testing::Test {
protected:
    SimHarness sim;
};

TEST_F(ServiceAnswers, LoginWithTheDemoAccountNamesUserAndVehicle) {
    // Login answers use the resultTypper envelope, with objectType and typedObject. Commands
    // answer a flat object with statusCode, responseCode and message.
    const auto answer = sim.login()["resultTypper"];
    EXPECT_EQ(answer["objectType"], 1);
    const auto& result = answer["typedObject"];
    EXPECT_EQ(result["resultCode"], 1);
    // A success carries resultDetailsCode 4. The not-logged-in refusal below carries 20.
    EXPECT_EQ(result["resultDetailsCode"], 4);
    EXPECT_EQ(result["mobileAutoId"], 2001);
    EXPECT_EQ(result["userId"], 10001);
}

TEST_F(ServiceAnswers, RefusedLoginsFailTheLoginTest) {
    struct Case {
        const char* user;
        const char* password;
    };
    // Cases: wrong password, empty password, unknown user, the user name in other letter case, and
    // the "second" account given the demo password. None of them may log in.
    for (const auto& c : {Case{"demo", "wrong"}, Case{"demo", ""}, Case{"nobody", "demo1234"},
                          Case{"DEMO", "demo1234"}, Case{"second", "demo1234"}}) {
        const auto result = sim.login(c.user, c.password)["resultTypper"]["typedObject"];
        EXPECT_EQ(result["resultCode"], 2) << c.user << " / " << c.password;
        // A refused login names no vehicle.
        EXPECT_FALSE(result.contains("mobileAutoId"));
        EXPECT_FALSE(sim.world.isLoggedIn(c.user));
    }
}

TEST_F(ServiceAnswers, LookupAnswersTheVehicleOfTheLoggedInUserOnly) {
    const httplib::Params params{{"vehicleCtxtInfo.autoID", "2001"}};
    // Before the login the cookie names nobody.
    auto result = sim.get("queryAutoSummaryById.do", params, "demo")["resultTypper"]["typedObject"];
    EXPECT_EQ(result["resultCode"], 2);
    EXPECT_EQ(result["resultDetailsCode"], 20);

    sim.login();
    result = sim.get("queryAutoSummaryById.do", params, "demo")["resultTypper"]["typedObject"];
    EXPECT_EQ(result["resultCode"], 1);
    EXPECT_EQ(result["resultDetailsCode"], 4);
    // These are the demo data's values for vehicle 2001.
    EXPECT_EQ(result["autoLicense"], "粤BD20011");
    EXPECT_EQ(result["simCode"], "1064899000001");
    EXPECT_EQ(result["terminalPID"], "865312040020001");

    // Another account's vehicle, and no vehicle at all.
    for (const char* other : {"2101", "9999", ""}) {
        // A vehicle of the "second" account, an unknown id and an empty id are all refused with
        // code 2.
        result = sim.get("queryAutoSummaryById.do", {{"vehicleCtxtInfo.autoID", other}},
                         "demo")["resultTypper"]["typedObject"];
        EXPECT_EQ(result["resultCode"], 2) << other;
        EXPECT_FALSE(result.contains("terminalPID"));
    }
}

TEST_F(ServiceAnswers, VehicleListComesInTwoPagesOfTenWithTheItemCount) {
    sim.login();
    // Asks for pages of 10 with the total count.
    auto page = [&](const char* pageNo) {
        return sim.get("queryAutoSummariesLikeLicense.do",
                       {{"vehicleCtxtInfo.pageArgument.isAutoCount", "true"},
                        {"vehicleCtxtInfo.pageArgument.pageSize", "10"},
                        {"vehicleCtxtInfo.pageArgument.pageNo", pageNo}},
                       "demo")["resultTypper"]["typedObject"];
    };
    const auto first = page("1");
    const auto second = page("2");
    const auto beyond = page("3");
    ASSERT_TRUE(first["resultList"].is_array());
    EXPECT_EQ(first["resultList"].size(), 10u);
    // itemCount is the account's total of 13 vehicles on every page, not the number of rows on the
    // page.
    EXPECT_EQ(first["itemCount"], 13);
    EXPECT_EQ(second["resultList"].size(), 3u);
    EXPECT_EQ(second["itemCount"], 13);
    // A page past the last one gives an empty list.
    EXPECT_TRUE(beyond["resultList"].empty());

    // Every row carries the four keys the list reads; no vehicle appears twice.
    std::set<std::int64_t> ids;
    int withoutSim = 0;
    for (const auto* list : {&first, &second})
        for (const auto& row : (*list)["resultList"]) {
            for (const char* key : {"autoLicense", "simCode", "terminalPID", "autoID"})
                EXPECT_TRUE(row.contains(key)) << row.dump();
            ids.insert(row["autoID"].get<std::int64_t>());
            // A vehicle without a SIM card has an empty simCode, not a missing key.
            withoutSim += row["simCode"] == "";
        }
    EXPECT_EQ(ids.size(), 13u);
    EXPECT_EQ(withoutSim, 1);

    // The other account sees its own vehicle only.
    sim.login("second", "second5678");
    const auto other = sim.get("queryAutoSummariesLikeLicense.do",
                               {{"vehicleCtxtInfo.pageArgument.isAutoCount", "true"},
                                {"vehicleCtxtInfo.pageArgument.pageSize", "10"},
                                {"vehicleCtxtInfo.pageArgument.pageNo", "1"}},
                               "second")["resultTypper"]["typedObject"];
    // The list holds only the logged-in account's vehicles: one for "second".
    EXPECT_EQ(other["itemCount"], 1);
    EXPECT_EQ(other["resultList"][0]["autoID"], 2101);
}

TEST_F(ServiceAnswers, VehicleListRefusesBadPagesAndOmitsTheCountWhenNotAsked) {
    sim.login();
    // pageNo must be a whole number of at least 1; zero, negative, non-numeric and fractional
    // values are refused with an empty list.
    for (const char* bad : {"0", "-1", "x", "1.5"}) {
        const auto result = sim.get("queryAutoSummariesLikeLicense.do",
                                    {{"vehicleCtxtInfo.pageArgument.pageNo", bad}},
                                    "demo")["resultTypper"]["typedObject"];
        EXPECT_EQ(result["resultCode"], 2) << bad;
        EXPECT_TRUE(result["resultList"].empty()) << bad;
    }
    // The largest 64-bit page number is still a valid page and is answered with success and an
    // empty list.
    const auto far = sim.get("queryAutoSummariesLikeLicense.do",
                             {{"vehicleCtxtInfo.pageArgument.pageNo", "9223372036854775807"}},
                             "demo")["resultTypper"]["typedObject"];
    EXPECT_EQ(far["resultCode"], 1);
    EXPECT_TRUE(far["resultList"].empty());

    // With pages of 5, page 3 holds rows 11 to 13 of 13, so 3 rows. With isAutoCount false,
    // itemCount is left out.
    const auto result = sim.get("queryAutoSummariesLikeLicense.do",
                                {{"vehicleCtxtInfo.pageArgument.isAutoCount", "false"},
                                 {"vehicleCtxtInfo.pageArgument.pageSize", "5"},
                                 {"vehicleCtxtInfo.pageArgument.pageNo", "3"}},
                                "demo")["resultTypper"]["typedObject"];
    EXPECT_EQ(result["resultList"].size(), 3u);
    EXPECT_FALSE(result.contains("itemCount"));
}

TEST_F(ServiceAnswers, ReportCarriesEveryFieldTheDashboardReads) {
    sim.login();
    const auto report = sim.report("2001");
    for (const char* key :
         {"latitude", "longitude", "bmsCopyright", "airControllerStatus", "hotMrgModeState",
          "chargingStep", "chargePluginStatus", "acOFFMileLeft", "acONMileLeft", "currentSOC",
          "fastChargingTimeLeft", "slowChargingTimeLeft", "connectType", "uploadTime"})
        EXPECT_TRUE(report.contains(key)) << key;
    EXPECT_EQ(report["currentSOC"], 124); // 62 % in half per cents
    EXPECT_EQ(report["connectType"], "1");
    EXPECT_EQ(report["bmsCopyright"], 255);
    // uploadTime is the simulated clock's start time, kStart, written as local time.
    EXPECT_EQ(report["uploadTime"], sim::formatLocalTime(kStart));
    EXPECT_NEAR(report["latitude"].get<double>(), 22.543, 0.001);

    // A vehicle that never reported has no values and no report time.
    const auto silent = sim.report("2010");
    // A vehicle that never reported gives 255 for the charge and 65535 for ranges and times, the
    // largest one-byte and two-byte values.
    EXPECT_EQ(silent["currentSOC"], 255);
    EXPECT_EQ(silent["acOFFMileLeft"], 65535);
    EXPECT_EQ(silent["slowChargingTimeLeft"], 65535);
    EXPECT_FALSE(silent.contains("uploadTime"));
    // The vehicle types of the pre-heat test.
    EXPECT_EQ(sim.report("2002")["bmsCopyright"], 7936);
    EXPECT_LT(sim.report("2002")["currentSOC"].get<int>(), 30); // under 15 %
}

TEST_F(ServiceAnswers, AnHourOfChargingRaisesTheChargeAndLowersTheTimes) {
    sim.login();
    const json body{{"devicePID", "865312040020001"}, {"autoId", 2001}, {"userId", 10001}};
    const auto before = sim.report("2001");
    EXPECT_EQ(before["chargingStep"], 0);

    // chg starts charging at once. Command answers carry statusCode as text.
    const auto answer = sim.post("smsctrl/v1/chg/10001/493027", body, "demo");
    EXPECT_EQ(answer["statusCode"], "200");
    EXPECT_EQ(sim.report("2001")["chargingStep"], 1);

    // The admin advance moves the simulated clock, not the wall clock, and answers with the new
    // time.
    const auto advanced = sim.admin("POST", "advance", {{"seconds", 3600}});
    EXPECT_EQ(advanced["now"], sim::formatLocalTime(kStart + 3600));
    const auto after = sim.report("2001");

    // 6.6 kW for an hour into 42 kWh: about 15.7 % more, 31 half per cents.
    EXPECT_EQ(after["currentSOC"].get<int>() - before["currentSOC"].get<int>(), 31);
    EXPECT_GT(after["acOFFMileLeft"].get<int>(), before["acOFFMileLeft"].get<int>());
    EXPECT_EQ(after["chargingStep"], 1);
    // An hour of charging takes about 60 off the slow charging time left, allowing one either way
    // for rounding.
    EXPECT_NEAR(before["slowChargingTimeLeft"].get<int>() -
                    after["slowChargingTimeLeft"].get<int>(),
                60, 1);
    EXPECT_LT(after["fastChargingTimeLeft"].get<int>(), before["fastChargingTimeLeft"].get<int>());
    EXPECT_EQ(after["uploadTime"], sim::formatLocalTime(kStart + 3600));
    EXPECT_NE(after["uploadTime"], before["uploadTime"]);

    // Stopping stops it: another hour changes nothing.
    EXPECT_EQ(sim.post("smsctrl/v1/stpac/10001/123", body, "demo")["statusCode"], "200");
    // Advancing the harness clock directly has the same effect as the admin advance.
    sim.clock.advance(3600);
    const auto stopped = sim.report("2001");
    EXPECT_EQ(stopped["chargingStep"], 0);
    EXPECT_EQ(stopped["currentSOC"], after["currentSOC"]);
}

TEST_F(ServiceAnswers, CommandsChangeTheReportedStates) {
    sim.login();
    const json body{{"devicePID", "865312040020001"}, {"autoId", 2001}, {"userId", 10001}};
    struct Step {
        const char* action;
        json extra;
        const char* field;
        int value;
    };
    // Expected after each step: ac turns the air controller on (1) and stpac turns it off (0). A
    // heat booking at level "l" gives state 2 and at level "h" gives 1; cancel gives 0. A chg with
    // delaySeconds 1800 only schedules charging, so chargingStep stays 0.
    const Step steps[] = {
        {"smsctrl/v1/ac/10001/123", {{"temperature", "18"}}, "airControllerStatus", 1},
        {"smsctrl/v1/stpac/10001/123", {}, "airControllerStatus", 0},
        {"smsctrl/v1/bookheatmgr/10001/123456",
         {{"delaySeconds", "20"}, {"level", "l"}},
         "hotMrgModeState",
         2},
        {"smsctrl/v1/bookheatmgr/10001/123456",
         {{"delaySeconds", "9"}, {"level", "h"}},
         "hotMrgModeState",
         1},
        {"smsctrl/v1/cancelheatmgr/10001/654321", {}, "hotMrgModeState", 0},
        {"smsctrl/v1/chg/10001/123", {{"delaySeconds", "1800"}}, "chargingStep", 0},
    };
    for (const auto& s : steps) {
        auto request = body;
        // An empty extra is a null json, not an object, so nothing is merged for it.
        if (s.extra.is_object())
            request.update(s.extra);
        const auto answer = sim.post(s.action, request, "demo");
        EXPECT_EQ(answer["statusCode"], "200") << s.action << answer.dump();
        // The report is read straight after each command, so each state change shows at once.
        EXPECT_EQ(sim.report("2001")[s.field], s.value) << s.action;
    }
    // The delayed start begins charging once its time has come.
    sim.clock.advance(1799);
    EXPECT_EQ(sim.report("2001")["chargingStep"], 0);
    sim.clock.advance(61);
    EXPECT_EQ(sim.report("2001")["chargingStep"], 1);
}

TEST_F(ServiceAnswers, CommandOutcomesFollowLinkLoginAndOwnership) {
    sim.login();
    struct Case {
        const char* name;
        const char* cookie;
        const char* action;
        json body;
        const char* statusCode;
    };
    // Outcomes: 200 for a linked vehicle, ids given as text, or a null unit. 503 for a link that
    // is down, 409 for a vehicle not plugged in, and 401 for no cookie or a cookie of someone not
    // logged in. 403 for a path user id that is no one, or another account's vehicle. 400 for a
    // unit that disagrees with the vehicle, a bad delay or a bad temperature. 404 for no vehicle
    // or an unknown one.
    const Case cases[] = {
        {"linked vehicle",
         "demo",
         "smsctrl/v1/query/10001/111111",
         {{"devicePID", "865312040020001"}, {"autoId", 2001}, {"userId", 10001}},
         "200"},
        {"vehicle id as text",
         "demo",
         "smsctrl/v1/query/10001/111111",
         {{"devicePID", "865312040020001"}, {"autoId", "2001"}, {"userId", "10001"}},
         "200"},
        {"unit unset (null)",
         "demo",
         "smsctrl/v1/query/10001/111111",
         {{"devicePID", nullptr}, {"autoId", 2001}, {"userId", 10001}},
         "200"},
        {"link down",
         "demo",
         "smsctrl/v1/chg/10001/123456",
         {{"devicePID", "865312040020003"}, {"autoId", 2003}, {"userId", 10001}},
         "503"},
        {"link down, data only",
         "demo",
         "smsctrl/v1/ac/10001/123",
         {{"devicePID", "865312040020004"}, {"autoId", 2004}, {"userId", 10001}},
         "503"},
        {"not plugged in",
         "demo",
         "smsctrl/v1/chg/10001/123456",
         {{"devicePID", "865312040020007"}, {"autoId", 2007}, {"userId", 10001}},
         "409"},
        {"no cookie",
         "",
         "smsctrl/v1/query/10001/111111",
         {{"devicePID", "865312040020001"}, {"autoId", 2001}, {"userId", 10001}},
         "401"},
        {"cookie of nobody logged in",
         "second",
         "smsctrl/v1/query/10002/111111",
         {{"autoId", 2101}, {"userId", 10002}},
         "401"},
        {"user id of nobody in the path",
         "demo",
         "smsctrl/v1/query/(null)/111111",
         {{"autoId", 2001}, {"userId", nullptr}},
         "403"},
        {"another account's vehicle",
         "demo",
         "smsctrl/v1/query/10001/111111",
         {{"autoId", 2101}, {"userId", 10001}},
         "403"},
        {"unit and vehicle disagree",
         "demo",
         "smsctrl/v1/query/10001/111111",
         {{"devicePID", "865312040020002"}, {"autoId", 2001}, {"userId", 10001}},
         "400"},
        {"no vehicle named",
         "demo",
         "smsctrl/v1/query/10001/111111",
         {{"devicePID", nullptr}, {"autoId", nullptr}, {"userId", 10001}},
         "404"},
        {"unknown vehicle",
         "demo",
         "smsctrl/v1/query/10001/111111",
         {{"autoId", 9999}, {"userId", 10001}},
         "404"},
        {"bad delay",
         "demo",
         "smsctrl/v1/chg/10001/123",
         {{"delaySeconds", "soon"}, {"autoId", 2001}, {"userId", 10001}},
         "400"},
        {"bad temperature",
         "demo",
         "smsctrl/v1/ac/10001/123",
         {{"temperature", "99"}, {"autoId", 2001}, {"userId", 10001}},
         "400"},
    };
    for (const auto& c : cases) {
        const auto answer = sim.post(c.action, c.body, c.cookie);
        ASSERT_TRUE(answer.is_object()) << c.name;
        EXPECT_EQ(answer["statusCode"], c.statusCode) << c.name << ": " << answer.dump();
        // responseCode is 1 only when statusCode is "200", and 0 otherwise.
        EXPECT_EQ(answer["responseCode"], std::string(c.statusCode) == "200" ? 1 : 0) << c.name;
        // Every outcome, success included, carries a non-empty message.
        EXPECT_TRUE(answer["message"].is_string() && !answer["message"].get<std::string>().empty())
            << c.name;
    }
    // A body that is not a JSON object.
    const auto res =
        sim.client()->Post((std::string(sim::kServiceBase) + "smsctrl/v1/query/10001/1").c_str(),
                           {{"Cookie", "username=demo"}}, "[1,2]", "application/json");
    EXPECT_EQ(SimHarness::parsed(res)["statusCode"], "400");
}

TEST_F(ServiceAnswers, LinkTypeOfTheReportTellsWhetherATextMessageCanReachTheVehicle) {
    sim.login();
    // Refused for a link that is down; the report's link type says whether a message helps.
    for (const auto& [autoID, unit, connectType] :
         {std::tuple{"2003", "865312040020003", "3"}, std::tuple{"2004", "865312040020004", "2"}}) {
        const auto answer = sim.post(
            "smsctrl/v1/chg/10001/123456",
            {{"devicePID", unit}, {"autoId", std::stoi(autoID)}, {"userId", 10001}}, "demo");
        EXPECT_NE(answer["statusCode"], "200");
        EXPECT_EQ(sim.report(autoID)["connectType"], connectType);
    }
    // The admin endpoint takes a link down; commands are then refused.
    EXPECT_EQ(sim.admin("POST", "vehicles/2001", {{"online", false}})["changed"], true);
    EXPECT_EQ(sim.post("smsctrl/v1/query/10001/1", {{"autoId", 2001}, {"userId", 10001}},
                       "demo")["statusCode"],
              "503");
    // online must be a boolean, so "yes" is refused.
    EXPECT_EQ(sim.admin("POST", "vehicles/2001", {{"online", "yes"}}).contains("error"), true);
}

TEST_F(ServiceAnswers, SimDataAnswersTheIccidOrARefusal) {
    sim.login();
    const auto ok =
        sim.post("tbox/v1/static/10001/123", {{"userId", 10001}, {"autoId", 2001}}, "demo");
    EXPECT_EQ(ok["statusCode"], 200); // read as a whole number
    EXPECT_EQ(ok["responseCode"], 1);
    ASSERT_TRUE(ok["iccid"].is_string());
    const auto iccid = ok["iccid"].get<std::string>();
    EXPECT_EQ(iccid.size(), 20u);
    // The ICCID is exactly 20 decimal digits.
    EXPECT_EQ(iccid.find_first_not_of("0123456789"), std::string::npos);

    // The SIM data needs no data link, but a SIM card and a login.
    EXPECT_EQ(sim.post("tbox/v1/static/10001/123", {{"userId", 10001}, {"autoId", 2003}},
                       "demo")["responseCode"],
              1);
    // Refused: vehicle 2005, and a request with no cookie. Neither answer carries an ICCID, and
    // both give a reason.
    for (const auto& [body, cookie] : {std::pair{json{{"userId", 10001}, {"autoId", 2005}}, "demo"},
                                       std::pair{json{{"userId", 10001}, {"autoId", 2001}}, ""}}) {
        const auto refused = sim.post("tbox/v1/static/10001/123", body, cookie);
        EXPECT_NE(refused["statusCode"], 200) << refused.dump();
        EXPECT_EQ(refused["responseCode"], 0);
        EXPECT_FALSE(refused.contains("iccid"));
        EXPECT_FALSE(refused["message"].get<std::string>().empty());
    }
}

TEST_F(ServiceAnswers, PasswordChangeNeedsTheOldPasswordAndTakesEffect) {
    sim.login();
    // old goes in loginCtxtInfo.userPassword and fresh in newUserPassword, while useroldPassword
    // always holds the real old password. The "wrong" case failing shows that userPassword is the
    // key checked.
    const auto change = [&](const char* old, const char* fresh) {
        return sim.get("modifyUserPassword.do",
                       {{"loginCtxtInfo.userName", "demo"},
                        {"loginCtxtInfo.useroldPassword", "demo1234"},
                        {"loginCtxtInfo.userPassword", old},
                        {"loginCtxtInfo.newUserPassword", fresh}},
                       "demo")["resultTypper"]["typedObject"]["resultCode"];
    };
    EXPECT_EQ(change("wrong", "new-secret"), 2);
    // An empty new password is refused.
    EXPECT_EQ(change("demo1234", ""), 2);
    EXPECT_EQ(change("demo1234", "new-secret"), 1);
    // After the change the old password no longer logs in.
    EXPECT_EQ(sim.login("demo", "demo1234")["resultTypper"]["typedObject"]["resultCode"], 2);
    EXPECT_EQ(sim.login("demo", "new-secret")["resultTypper"]["typedObject"]["resultCode"], 1);
}

TEST_F(ServiceAnswers, MaskedTextsForTheDemonstrationScreen) {
    // Reachable without a login.
    const auto done = sim.get("makeVehicleChargeDoneMasked.do", {})["resultTypper"]["typedObject"];
    EXPECT_EQ(done["resultCode"], 1);
    // The masked text parses back into a Stop command.
    EXPECT_EQ(sim::parseSms(done["maskSMSContent"].get<std::string>()).command.kind,
              sim::CommandKind::Stop);

    // The pre-heat booking as the demonstration screen sends it: unit, delay and level null.
    const json bare{{"devicePID", nullptr},
                    {"delaySeconds", nullptr},
                    {"level", nullptr},
                    {"autoId", 2003},
                    {"userId", 10001}};
    // Without a login the booking is refused with code 2 inside the typedObject envelope.
    EXPECT_EQ(sim.post("smsctrl/v1/bookheatmgr/10001/555555", bare,
                       "demo")["resultTypper"]["typedObject"]["resultCode"],
              2); // not logged in
    sim.login();
    const auto booking = sim.post("smsctrl/v1/bookheatmgr/10001/555555", bare, "demo");
    // This answer carries both envelopes: statusCode "503" for the link, and a typedObject with
    // resultCode 1 and the masked text to send instead.
    EXPECT_EQ(booking["statusCode"], "503"); // 2003 takes text messages only
    const auto& typedObject = booking["resultTypper"]["typedObject"];
    EXPECT_EQ(typedObject["resultCode"], 1);
    const auto parsed = sim::parseSms(typedObject["maskSMSContent"].get<std::string>());
    EXPECT_EQ(parsed.command.kind, sim::CommandKind::BookHeat);
    // A null level in the booking becomes level 'h' in the text.
    EXPECT_EQ(parsed.command.level, 'h');
}

TEST_F(ServiceAnswers, PathsAndMethodsAreKept) {
    const auto c = sim.client();
    const std::string base = sim::kServiceBase;
    struct Case {
        const char* method;
        std::string path;
        int status;
    };
    // Known actions called with the wrong method answer 405. A 404 comes from an unknown action,
    // too few or too many segments, an empty segment, a trailing slash, another version, an
    // unknown command word, or a path outside the service base.
    const Case cases[] = {
        {"POST", base + "login.do", 405},
        {"GET", base + "smsctrl/v1/chg/10001/123", 405},
        {"GET", base + "nothing.do", 404},
        {"POST", base + "smsctrl/v1/chg/10001", 404},
        {"POST", base + "smsctrl/v2/chg/10001/123", 404},
        {"POST", base + "smsctrl/v1/chg/10001/123/4", 404},
        {"POST", base + "smsctrl/v1/chg//123", 404},
        {"POST", base + "smsctrl/v1/chg/10001/123/", 404},
        {"POST", base + "smsctrl/v1/charge/10001/123", 404},
        {"POST", base + "tbox/v1/static/10001", 404},
        // A long path is read without recursing for each of its characters.
        {"POST", base + "smsctrl/v1/query/" + std::string(15000, 'x') + "/1", 200},
        {"POST", base + "tbox/v1/static/" + std::string(15000, 'x') + "/1", 200},
        {"GET", "/mobile/login.do", 404},
        {"GET", base + "login.do", 200},
    };
    for (const auto& k : cases) {
        const auto res = std::string(k.method) == "GET"
                             ? c->Get(k.path.c_str())
                             : c->Post(k.path.c_str(), "{}", "application/json");
        ASSERT_TRUE(res) << k.path;
        EXPECT_EQ(res->status, k.status) << k.method << " " << k.path;
    }
}

// An action path longer than any request head carries (the router is also reached without the
// HTTP layer's limits) is split, not matched by recursion: no stack runs out.
TEST_F(ServiceAnswers, VeryLongCommandPathsAreAnswered) {
    // Calls the router directly, with none of the HTTP layer's limits on path length.
    sim::ServiceRouter router(sim.world);
    for (const std::string prefix : {"smsctrl/v1/query/", "tbox/v1/static/"}) {
        sim::WireRequest request;
        request.method = "POST";
        // 1 << 20 is 1048576 characters in the user id segment.
        request.action = prefix + std::string(1 << 20, 'x') + "/1";
        request.body = "{}";
        EXPECT_EQ(router.handle(request).status, 200) << prefix;
    }
}

TEST_F(ServiceAnswers, LogNamesKeysButNoValues) {
    sim.login("demo", "demo1234");
    sim.post("smsctrl/v1/query/10001/1", {{"autoId", 2001}, {"userId", 10001}}, "demo");
    sim.server->stop(); // the log is complete once the server has stopped
    const auto log = sim.log.str();
    // Each request leaves one log line: method, path, the names of its parameters, and the status.
    EXPECT_NE(log.find("GET /VEDIVUverirArorev/mobile/login.do keys=loginCtxtInfo.userNam,"
                       "loginCtxtInfo.userName,loginCtxtInfo.userPassword -> 200"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("POST /VEDIVUverirArorev/mobile/smsctrl/v1/query/10001/1 keys="),
              std::string::npos);
    // The password value never appears in the log.
    EXPECT_EQ(log.find("demo1234"), std::string::npos);
}

} // namespace
} // namespace simtest
