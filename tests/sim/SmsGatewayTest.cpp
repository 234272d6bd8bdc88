// Text messages from the phone to a vehicle's SIM card, the unit's replies and their poll.

#include "SimHarness.h"

#include "sim/SmsGateway.h"

namespace simtest {
namespace {

class SmsGateway : public ::testing::Test {
protected:
    // Each test starts after sim.login(); the polls below pass "demo" as the user whose session
    // answers them.
    SmsGateway() { sim.login(); }

    // Fetches the replies waiting for this unit and phone. A fetch hands them out, so a second
    // poll of the same pair comes back empty, while a poll for another phone leaves them queued.
    json poll(const std::string& unit, const std::string& phone = "13800138000") {
        return sim.get("getRemoteControlResponse.do", {{"devicePID", unit}, {"phoneNumber", phone}},
                       "demo")["resultTypper"]["typedObject"];
    }

    // The reply texts in the order the list holds them: the acknowledgement first, then the unit's
    // result.
    static std::vector<std::string> texts(const json& typedObject) {
        std::vector<std::string> out;
        for (const auto& row : typedObject["resultList"])
            out.push_back(row["responseString"].get<std::string>());
        return out;
    }

    SimHarness sim;
};

constexpr const char* kUnit3 = "865312040020003"; // text messages only, SIM 1064899000003

// sim.sms returns the delivery status and the number of replies the unit queued. Those replies are
// polled below, and the reports taken before and after show that vehicle 2003 acted on the
// command.
TEST_F(SmsGateway, MessageTurnsIntoRepliesForUnitAndPhoneHandedOutOnce) {
    const auto before = sim.report("2003");
    const auto sent = sim.sms("1064899000003", "CHG");
    EXPECT_EQ(sent["status"], "delivered");
    EXPECT_EQ(sent["replies"], 2);

    // Another phone polling the same unit gets nothing.
    EXPECT_TRUE(poll(kUnit3, "13900000000")["resultList"].empty());
    const auto replies = texts(poll(kUnit3));
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0], "已收到短信指令：立即充电");
    EXPECT_NE(replies[1].find("已开始充电"), std::string::npos) << replies[1];
    EXPECT_TRUE(poll(kUnit3)["resultList"].empty());

    // The vehicle acted on it, and its report is fresh although its data link is down.
    const auto after = sim.report("2003");
    EXPECT_EQ(after["chargingStep"], 1);
    EXPECT_NE(before["uploadTime"], after["uploadTime"]);
}

TEST_F(SmsGateway, VocabularyAndMaskedTextsAct) {
    struct Case {
        std::string body;
        const char* field;
        int value;
    };
    const Case cases[] = {
        {"AC 20", "airControllerStatus", 1},
        {"stop", "airControllerStatus", 0},
        {"HEAT L", "hotMrgModeState", 2},
        {"取消预热", "hotMrgModeState", 0},
        {sim::maskSms({sim::CommandKind::BookHeat}), "hotMrgModeState", 1},
        {"  充电 ", "chargingStep", 1},
    };
    // Each case polls its two replies away, so the next case starts with an empty queue. "stop"
    // clears the air conditioner that the case before switched on, and the masked booking yields
    // state 1 where HEAT L yields 2.
    for (const auto& c : cases) {
        EXPECT_EQ(sim.sms("1064899000003", c.body)["status"], "delivered") << c.body;
        EXPECT_EQ(sim.report("2003")[c.field], c.value) << c.body;
        EXPECT_EQ(texts(poll(kUnit3)).size(), 2u) << c.body;
    }
}

// The 503 is the data link refusing the AC command. An empty text then replays that refused
// command instead of asking for status, as the reported air conditioner and the acknowledgement
// show.
TEST_F(SmsGateway, EmptyMessageCarriesOutTheCommandTheLinkRefused) {
    const json body{{"devicePID", kUnit3}, {"autoId", 2003}, {"userId", 10001}};
    EXPECT_EQ(sim.post("smsctrl/v1/ac/10001/123", body, "demo")["statusCode"], "503");
    EXPECT_EQ(sim.sms("1064899000003", "")["status"], "delivered");
    EXPECT_EQ(sim.report("2003")["airControllerStatus"], 1);
    EXPECT_EQ(texts(poll(kUnit3))[0], "已收到短信指令：开启空调");

    // Too late, or nothing refused: the unit reports its state.
    EXPECT_EQ(sim.post("smsctrl/v1/chg/10001/123456", body, "demo")["statusCode"], "503");
    // One second past kRefusedCommandKept, the refused charge is no longer replayed. Charging
    // stays at 0 and the empty text is answered as a status query, whose second reply starts with
    // the level; rfind at position 0 tests for a prefix.
    sim.clock.advance(sim::SimWorld::kRefusedCommandKept + 1);
    sim.sms("1064899000003", "");
    EXPECT_EQ(sim.report("2003")["chargingStep"], 0);
    const auto replies = texts(poll(kUnit3));
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0], "已收到短信指令：状态查询");
    EXPECT_EQ(replies[1].rfind("电量", 0), 0u) << replies[1];
}

TEST_F(SmsGateway, UnreachableAndUnknownRecipientsAndBadRequests) {
    // 2004 has a data-only SIM; nobody has this number.
    EXPECT_EQ(sim.sms("1064899000004", "CHG")["status"], "undeliverable");
    EXPECT_EQ(sim.sms("1064899999999", "CHG")["status"], "unknown recipient");
    EXPECT_TRUE(poll("865312040020004")["resultList"].empty());

    // Dialled forms of the number reach the unit; garbage gets a reply that says so.
    EXPECT_EQ(sim.sms("+86 1064899000003", "QUERY")["status"], "delivered");
    EXPECT_EQ(texts(poll(kUnit3)).size(), 2u);
    // Unrecognised text and a mask that fails its check each get a single complaint and no
    // acknowledgement, and neither of them starts charging.
    EXPECT_EQ(sim.sms("1064899000003", "please charge")["replies"], 1);
    EXPECT_EQ(sim.sms("1064899000003", "EVR#4348#00")["replies"], 1);
    const auto complaints = texts(poll(kUnit3));
    ASSERT_EQ(complaints.size(), 2u);
    EXPECT_NE(complaints[0].find("无法识别"), std::string::npos);
    EXPECT_NE(complaints[1].find("校验失败"), std::string::npos);
    EXPECT_EQ(sim.report("2003")["chargingStep"], 0);

    // Request bodies that are empty, not an object, missing body, or with a non-string recipient
    // are refused with 400.
    const auto c = sim.client();
    for (const char* bad :
         {"", "[]", R"({"recipient": "1064899000003"})", R"({"recipient": 5, "body": "CHG"})"}) {
        const auto res = c->Post("/sim/sms", bad, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 400) << bad;
    }
}

// With no sender field, the replies are polled under a phone number other than the default one,
// within the owner's session.
TEST_F(SmsGateway, RepliesWithoutSenderGoToAnyPhoneOfTheUnitOwner) {
    EXPECT_EQ(SimHarness::parsed(sim.client()->Post(
                  "/sim/sms", R"({"recipient": "1064899000003", "body": "QUERY"})",
                  "application/json"))["status"],
              "delivered");
    EXPECT_EQ(texts(poll(kUnit3, "13911112222")).size(), 2u);

    // Another account cannot read this unit's replies.
    sim.sms("1064899000003", "QUERY");
    // The second account's poll gets resultCode 2 and no replies, and it does not consume them:
    // the owner's next poll still finds both.
    sim.login("second", "second5678");
    const auto foreign = sim.get("getRemoteControlResponse.do",
                                 {{"devicePID", kUnit3}, {"phoneNumber", "13800138000"}},
                                 "second")["resultTypper"]["typedObject"];
    EXPECT_EQ(foreign["resultCode"], 2);
    EXPECT_TRUE(foreign["resultList"].empty());
    EXPECT_EQ(texts(poll(kUnit3)).size(), 2u);
}

// The answer comes under a "remoteSMSControl.do" key instead of resultTypper. An unknown unit or
// an empty user gets resultCode 2, and only the accepted report shows up in the admin's messages
// listing.
TEST_F(SmsGateway, SmsReportIsAnsweredUnderItsOwnMemberAndRecorded) {
    const auto report = [&](const char* unit, const char* user) {
        return sim.get("remoteSMSControl.do",
                       {{"devicePID", unit},
                        {"phoneNumber", "13800138000"},
                        {"controlSMSType", "74"},
                        {"smsContent", "AC"}},
                       user);
    };
    const auto ok = report(kUnit3, "demo");
    EXPECT_FALSE(ok.contains("resultTypper"));
    EXPECT_EQ(ok["remoteSMSControl.do"]["typedObject"]["resultCode"], 1);
    EXPECT_EQ(report("865312049999999", "demo")["remoteSMSControl.do"]["typedObject"]["resultCode"],
              2);
    EXPECT_EQ(report(kUnit3, "")["remoteSMSControl.do"]["typedObject"]["resultCode"], 2);

    const auto messages = sim.admin("GET", "messages");
    ASSERT_EQ(messages["reports"].size(), 1u);
    EXPECT_EQ(messages["reports"][0]["controlSMSType"], "74");
    EXPECT_EQ(messages["reports"][0]["smsContent"], "AC");
}

// A text message is short, and the inbox keeps the latest within its bound in bytes, counted as
// the admin's listing writes them: one full of control characters (six bytes each in JSON)
// counts as what it costs to list.
TEST_F(SmsGateway, MessagesAreShortAndTheInboxIsBoundedInBytes) {
    const auto c = sim.client();
    // Sent to a number nobody has, yet answered 202: the inbox keeps messages whatever their
    // recipient.
    const auto send = [&](const std::string& body) {
        return c->Post("/sim/sms", json{{"recipient", "1064899999999"}, {"body", body}}.dump(),
                       "application/json");
    };
    // The limit includes its bound: kMaxSmsBodyBytes bytes get 202, one more byte gets 413, and
    // the error text names the 4096-byte limit.
    const auto longest = send(std::string(sim::kMaxSmsBodyBytes, 'x'));
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->status, 202);
    const auto tooLong = send(std::string(sim::kMaxSmsBodyBytes + 1, 'x'));
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->status, 413);
    EXPECT_NE(tooLong->body.find("at most 4096 bytes"), std::string::npos) << tooLong->body;

    // Both fills share one inbox. A hundred bodies of just over 4000 bytes exceed its bound, so
    // older ones are dropped and "99:" stays last. With '\x01' each body lists at about 24000
    // bytes, so far fewer remain; the 200 bytes allowed per message cover the listing's other
    // fields.
    for (const char fill : {'x', '\x01'}) {
        SCOPED_TRACE(static_cast<int>(fill));
        constexpr int kSent = 100;
        for (int k = 0; k < kSent; ++k)
            ASSERT_EQ(send(std::to_string(k) + ":" + std::string(4000, fill))->status, 202);
        const auto listing = c->Get("/sim/admin/messages");
        ASSERT_TRUE(listing);
        const auto received = json::parse(listing->body)["received"];
        ASSERT_FALSE(received.empty());
        EXPECT_LT(received.size(), std::size_t(kSent));
        EXPECT_TRUE(received.back()["body"].get<std::string>().starts_with("99:"));
        std::size_t listed = 0;
        for (const auto& m : received)
            listed += m.dump().size();
        EXPECT_LE(listed, sim::SimWorld::kMessageBytesKept + received.size() * 200);
    }
}

} // namespace
} // namespace simtest
