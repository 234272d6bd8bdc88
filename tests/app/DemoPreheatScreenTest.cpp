// The demonstration pre-heat tab, opened in the demonstration container as the user opens it:
// its load, the booking sent twice with the same digits, the bare stop action, the delay popup
// whose picks do nothing, the question, the answers read from the typed envelope ("(null)" as
// message text when there is none) and the text-message fallback that follows, and the report
// of a sent message carrying the service's text.

#include "tests/app/SmsTestSupport.h"

#include "app/demo/KJDemoSettingsViewController.h"
#include "app/demo/KJDemoViewController.h"
#include "kit/messaging/MessageComposer.h"
#include "kit/ui/Font.h"
#include "kit/ui/TableView.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"

#include <QRegularExpression>

namespace {

using testing_support::ScriptedResponse;

// Joins the raw text, so the argument must itself be JSON; typedAnswer(R"({"resultCode":2})")
// gives {"resultTypper":{"objectType":12,"typedObject":{"resultCode":2}}}.
QByteArray typedAnswer(const QByteArray& typedObject) {
    return R"({"resultTypper":{"objectType":12,"typedObject":)" + typedObject + "}}";
}

// Opens the pre-heat tab through the container, checks the requests the simulator records, and
// reads the alerts and message composer left behind.
class DemoPreheatScreenTest : public sms_testing::SmsFixture {
protected:
    // A phone on which "u-7" logged in with vehicle 2001, reachable by text message.
    static void storeLoggedInVehicle() {
        // These values come back in the assertions: u-7 in the booking path and body, 2001 as
        // autoId, D-9 as devicePID in the message report, and the SIM code as the composer's
        // recipient.
        KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("u-7"), KJPreferenceKey::userID);
        KJUTilePrject::saveDataToUserDefaulter(2001, KJPreferenceKey::autoID);
        KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("D-9"), KJPreferenceKey::devicePID);
        KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("13800138000"),
                                               KJPreferenceKey::phone);
        // With connectType "1" or "3" and a SIM code an answer reaches the composer; "2" ends at
        // the network alert, as the answers test shows.
        KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("1"), KJPreferenceKey::connectType);
        KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("1064899"), KJPreferenceKey::simCode);
    }

    // The container on the window and its pre-heat tab.
    std::shared_ptr<KJDemoSettingsViewController> openPreheat() {
        // The container is kept in m_demo because the tab returned below belongs to it.
        m_demo = instantiate<KJDemoViewController>(QStringLiteral("KJDemoViewController"));
        EXPECT_TRUE(m_demo);
        if (!m_demo)
            return nullptr;
        showInNavigation(m_demo);
        // Every button in the tab bar that carries the pre-heat tag is tapped, and settle lets the
        // switch finish before settingVC is read.
        for (auto* tab : m_demo->btnView()->findChildren<kit::Button*>())
            if (tab->tag() == KJDemoViewController::kPreheatTabTag)
                tab->tap();
        settle();
        EXPECT_TRUE(m_demo->settingVC());
        return m_demo->settingVC();
    }

    // The record's requestApi already holds the user and the six digits fixed at load, so the path
    // is known before anything is sent.
    QByteArray bookingPath(const KJDemoSettingsViewController& screen) {
        return servicePath(screen.vehicRequest()->requestApi().description().toUtf8());
    }
    // Exact path match over everything the simulator recorded, kept in arrival order.
    std::vector<testing_support::RecordedRequest> requestsTo(const QByteArray& path) {
        std::vector<testing_support::RecordedRequest> found;
        for (const auto& request : server().requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }
    // Waits until path got count requests and the answers were handled.
    bool waitForRequests(const QByteArray& path, std::size_t count) {
        // The count is waited for first and the idle wait always runs after it, so the answers get
        // handled even when the count times out; the result is false if either wait fails.
        const bool arrived = waitUntil([&] { return requestsTo(path).size() >= count; });
        return waitUntil(testing_support::engineIdle) && arrived;
    }

    std::shared_ptr<KJDemoViewController> m_demo;
};

TEST_F(DemoPreheatScreenTest, LoadFixesTheBookingRecordTheTimeAndTheDelayList) {
    storeLoggedInVehicle();
    clock().advance(65 * 60); // 9:05
    auto screen = openPreheat();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->view1()->isHidden());
    EXPECT_TRUE(screen->view2()->isHidden());
    // The minute is not zero-padded: 65 minutes past the clock's start gives 9:5, not 9:05.
    EXPECT_EQ(screen->labeltime()->text(), QStringLiteral("2026年1月1日 9:5"));
    EXPECT_EQ(screen->labeltime()->font(), kit::boldSystemFont(16));
    // These eight entries match the eight rows of the delay table.
    EXPECT_EQ(screen->chargeArray(), (QStringList{"取消操作", "立即充电", "30分钟", "1小时",
                                                  "2小时", "4小时", "8小时", "12小时"}));
    EXPECT_FALSE(screen->SMSCharge());
    EXPECT_EQ(screen->mainCheck(), QStringLiteral("0"));
    EXPECT_TRUE(screen->chagestatus().isNull());

    // The path is smsctrl/v1/bookheatmgr/ followed by the stored user ID and six digits, and the
    // method is POST.
    const auto& record = *screen->vehicRequest();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^smsctrl/v1/bookheatmgr/u-7/[0-9]{6}$"))
                    .match(record.requestApi().description())
                    .hasMatch());
    EXPECT_EQ(record.requetType().description(), QStringLiteral("POST"));
    // The record keeps what was stored at load.
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("u-8"), KJPreferenceKey::userID);
    // The user ID stored after load does not reach the record.
    EXPECT_TRUE(record.requestApi().description().contains(QStringLiteral("/u-7/")));
}

TEST_F(DemoPreheatScreenTest, BookingSentTwiceWithTheSameDigitsAndTheRecordsKeys) {
    storeLoggedInVehicle();
    auto screen = openPreheat();
    ASSERT_TRUE(screen);
    const QByteArray path = bookingPath(*screen);
    // on answers every request to the path, so both presses get the same answer; this resultCode
    // is the string "2".
    server().on(path, ScriptedResponse::json(typedAnswer(R"({"resultCode":"2"})")));

    // Each press shows view2 before any answer arrives, then waits for that press's request.
    for (int press = 1; press <= 2; ++press) {
        screen->bookButton()->tap();
        EXPECT_TRUE(screen->view1()->isHidden());
        EXPECT_FALSE(screen->view2()->isHidden());
        ASSERT_TRUE(waitForRequests(path, std::size_t(press)));
        // The answer's alert, closed: the second answer's, which reads the same, shows again.
        ASSERT_TRUE(waitUntil([&] { return alertMessages().count("执行失败！") == press; }));
        // Closing the alert does not drop it from alertMessages, so the count reaches 2 on the
        // second press.
        kit::AlertView::dismissAll();
    }
    const auto requests = requestsTo(path);
    ASSERT_EQ(requests.size(), 2u);
    // Every request carries exactly these nine keys, and the unit, delay and level are always
    // null.
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        const kit::Value body = kit::Value::fromJson(request.body);
        ASSERT_TRUE(body.isDictionary());
        QStringList keys;
        for (const auto& [key, value] : body.dictionary())
            keys << key;
        keys.sort();
        EXPECT_EQ(keys, (QStringList{"autoId", "date", "delaySeconds", "devicePID", "deviceType",
                                     "level", "requestApi", "requetType", "userId"}));
        // Never filled: the unit, the delay and the level go as null.
        for (const char* key : {"devicePID", "delaySeconds", "level"})
            EXPECT_TRUE(body[QString::fromLatin1(key)].isNull()) << key;
        EXPECT_EQ(body["userId"].description(), QStringLiteral("u-7"));
        EXPECT_EQ(body["autoId"].description(), QStringLiteral("2001"));
        EXPECT_EQ(body["requetType"].description(), QStringLiteral("POST"));
        EXPECT_EQ(body["deviceType"].description(), QStringLiteral("1"));
        // requestApi holds the path without the service prefix.
        EXPECT_EQ(QByteArray(kServicePath) + body["requestApi"].description().toUtf8(), path);
    }
    // "2": the failure alert, each time, and no composer.
    EXPECT_EQ(alertMessages(), (QStringList{"执行失败！", "执行失败！"}));
    for (const testing_support::RecordedAlert& alert : alerts())
        EXPECT_EQ(alert.title, QStringLiteral("温馨提示"));
    // An answer of "2" opens no composer and leaves smsContent null.
    EXPECT_FALSE(composerOf(*screen));
    EXPECT_TRUE(screen->smsContent().isNull());
}

// With nothing stored, the user in the path is "(null)".
TEST_F(DemoPreheatScreenTest, NobodyLoggedInBooksForTheNullUserAndStopsAtTheNetworkAlert) {
    auto screen = openPreheat();
    ASSERT_TRUE(screen);
    const QByteArray path = bookingPath(*screen);
    EXPECT_TRUE(path.contains("/bookheatmgr/(null)/"));
    // Even resultCode 1 with message text ends at the network alert here, because nothing was
    // stored for the vehicle.
    server().on(path,
                ScriptedResponse::json(typedAnswer(R"({"resultCode":1,"maskSMSContent":"M"})")));
    screen->bookButton()->tap();
    ASSERT_TRUE(waitForRequests(path, 1));
    const kit::Value body = kit::Value::fromJson(server().lastRequest().body);
    EXPECT_TRUE(body["userId"].isNull());
    EXPECT_TRUE(body["autoId"].isNull());
    // No session yet: no cookie.
    EXPECT_TRUE(server().lastRequest().header("Cookie").isNull());
    EXPECT_EQ(alertMessages(), QStringList{"车辆当前网络环境差，无法进行远程控制！"});
    EXPECT_FALSE(composerOf(*screen));
}

// With chagestatus "1" the delay button sends the stop action instead of opening the delay popup.
TEST_F(DemoPreheatScreenTest, StopIsTheBareActionWithTheCommonKeysOnly) {
    storeLoggedInVehicle();
    auto screen = openPreheat();
    ASSERT_TRUE(screen);
    const QByteArray path = servicePath("makeVehicleChargeDoneMasked.do");
    server().on(path, ScriptedResponse::json(typedAnswer(R"({"resultCode":2})")));
    screen->setChagestatus(QStringLiteral("1"));
    screen->delayButton()->tap();
    ASSERT_TRUE(waitForRequests(path, 1));
    const auto request = server().lastRequest();
    EXPECT_EQ(request.method, "GET");
    // Only the four common keys are sent, in this order, with no user or vehicle.
    EXPECT_EQ(request.queryKeys(), (QStringList{"requetType", "requestApi", "deviceType", "date"}));
    EXPECT_EQ(request.queryValue("requetType"), QStringLiteral("GET"));
    EXPECT_EQ(request.queryValue("requestApi"), QStringLiteral("makeVehicleChargeDoneMasked.do"));
    EXPECT_EQ(request.queryValue("deviceType"), QStringLiteral("1"));
    // canelORyes is set to "1", view1 stays shown, no popup opens, and the numeric resultCode 2
    // brings the same failure alert as the string "2".
    EXPECT_EQ(screen->canelORyes(), QStringLiteral("1"));
    EXPECT_FALSE(screen->view1()->isHidden());
    EXPECT_TRUE(screen->view2()->isHidden());
    EXPECT_FALSE(kit::ModalPopup::shared().isShowing());
    EXPECT_EQ(alertMessages(), QStringList{"执行失败！"});
}

// Right after load chagestatus is null, so the delay button opens the popup.
TEST_F(DemoPreheatScreenTest, DelayPopupRightAfterLoadAndItsPicksSendNothing) {
    storeLoggedInVehicle();
    auto screen = openPreheat();
    ASSERT_TRUE(screen);
    screen->delayButton()->tap();
    settle();
    ASSERT_TRUE(kit::ModalPopup::shared().isShowing());
    kit::TableView* table = screen->chargeTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->numberOfRows(), 8);
    EXPECT_EQ(table->geometry(), QRect(5, 45, 270, 245));
    // The table sits 5 points in and 45 down inside the 280 by 300 popup content.
    EXPECT_EQ(kit::ModalPopup::shared().content()->size(), QSize(280, 300));
    // Row 0 is picked last; no pick, not even that one, closes the popup, sends a request or sets
    // chagestatus.
    for (int row : {1, 7, 0}) {
        EXPECT_TRUE(table->selectRow({0, row}));
        settle();
        EXPECT_TRUE(kit::ModalPopup::shared().isShowing());
    }
    EXPECT_TRUE(waitUntil(testing_support::engineIdle));
    EXPECT_EQ(server().requestCount(), 0);
    EXPECT_TRUE(screen->chagestatus().isNull());
}

// "1" asks one question and "0" or null the other; view2 is first moved to (30, 40) so the test
// shows the question puts both panels at y 115 with width 320 while view2 keeps its height of 100.
TEST_F(DemoPreheatScreenTest, QuestionByChargeStateAndPanelsAt115) {
    auto screen = openPreheat();
    ASSERT_TRUE(screen);
    screen->view2()->setGeometry(30, 40, 200, 100);
    for (const auto& [status, question] :
         {std::pair{QStringLiteral("1"), QStringLiteral("您是否需要结束充电？")},
          std::pair{QStringLiteral("0"), QStringLiteral("您是否需要开始充电？")},
          std::pair{QString(), QStringLiteral("您是否需要开始充电？")}}) {
        screen->setChagestatus(status);
        screen->view1()->hide();
        screen->view2()->show();
        screen->questionButton()->tap();
        EXPECT_EQ(screen->chageLbl()->text(), question);
        EXPECT_FALSE(screen->view1()->isHidden());
        EXPECT_TRUE(screen->view2()->isHidden());
        EXPECT_EQ(screen->view1()->geometry().topLeft(), QPoint(0, 115));
        EXPECT_EQ(screen->view2()->geometry(), QRect(0, 115, 320, 100));
        EXPECT_EQ(screen->view1()->width(), 320);
    }
    // Asking the question sends nothing.
    EXPECT_EQ(server().requestCount(), 0);
}

TEST_F(DemoPreheatScreenTest, AnswersLeadToTheFallbackWithTheServicesText) {
    struct Case {
        const char* name;
        bool booking;
        ScriptedResponse answer;
        const char* connectType;
        const char* simCode; // nullptr: none stored
        const char* alert;   // nullptr: none
        const char* body;    // the composer's body; nullptr: no composer
    };
    // resultCode may be a number or a string; answers outside the typed envelope give "(null)" as
    // the body; a connectType of "2" ends at the network alert; an empty or missing SIM code ends
    // at the SIM alert.
    const Case cases[] = {
        {"booking, masked text", true,
         ScriptedResponse::json(typedAnswer(R"({"resultCode":1,"maskSMSContent":"HEAT#A1"})")), "1",
         "1064899", nullptr, "HEAT#A1"},
        {"stop, masked text", false,
         ScriptedResponse::json(typedAnswer(R"({"resultCode":"1","maskSMSContent":"STOP#B2"})")),
         "3", "1064899", nullptr, "STOP#B2"},
        {"status envelope", true, ScriptedResponse::json(R"({"statusCode":"200","message":"ok"})"),
         "1", "1064899", nullptr, "(null)"},
        {"not JSON", false, ScriptedResponse::text("busy"), "1", "1064899", nullptr, "(null)"},
        {"network", true, ScriptedResponse::json(typedAnswer(R"({"maskSMSContent":"X"})")), "2",
         "1064899", "车辆当前网络环境差，无法进行远程控制！", nullptr},
        {"empty SIM", false, ScriptedResponse::json(typedAnswer(R"({"maskSMSContent":"X"})")), "3",
         "", "该车辆没有关联SIM卡号！", nullptr},
        {"no SIM", true, ScriptedResponse::json(typedAnswer(R"({"maskSMSContent":"X"})")), "1",
         nullptr, "该车辆没有关联SIM卡号！", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores the full vehicle again and then overrides connectType and the SIM code;
        // a null simCode stores an empty kit::Value.
        storeLoggedInVehicle();
        KJUTilePrject::saveDataToUserDefaulter(QString::fromLatin1(c.connectType),
                                               KJPreferenceKey::connectType);
        KJUTilePrject::saveDataToUserDefaulter(
            c.simCode ? kit::Value(QString::fromLatin1(c.simCode)) : kit::Value(),
            KJPreferenceKey::simCode);
        auto screen = openPreheat();
        ASSERT_TRUE(screen);
        // Requests and alerts from loading are cleared so that only this case's are counted.
        server().clearRequests();
        clearAlerts();
        // Before the answer: view2 shown and the picture hidden, so the booking's reveal shows.
        screen->view1()->hide();
        screen->view2()->show();
        screen->img()->hide();

        const QByteArray path =
            c.booking ? bookingPath(*screen) : servicePath("makeVehicleChargeDoneMasked.do");
        // once answers only the next request to the path, so no case's answer carries into the
        // next.
        server().once(path, c.answer);
        // The send methods are called directly, skipping the buttons and the stop branch's
        // dependence on chagestatus.
        if (c.booking)
            screen->makeVehicleHeatMrgdMaskedSMS();
        else
            screen->stopCharging();
        ASSERT_TRUE(waitForRequests(path, 1));
        settle();

        EXPECT_EQ(alertMessages(),
                  c.alert ? QStringList{QString::fromUtf8(c.alert)} : QStringList());
        auto composer = composerOf(*screen);
        EXPECT_EQ(bool(composer), c.body != nullptr);
        if (composer) {
            EXPECT_EQ(composer->body(), QString::fromUtf8(c.body));
            // The recipient is always the stored SIM code.
            EXPECT_EQ(composer->recipients(), QStringList{QString::fromLatin1(c.simCode)});
            EXPECT_EQ(screen->smsContent(), QString::fromUtf8(c.body));
        }
        // Only a booking that reaches the composer shows view1 and the picture first.
        const bool revealed = c.booking && composer;
        EXPECT_EQ(screen->view1()->isHidden(), !revealed);
        EXPECT_EQ(screen->img()->isHidden(), !revealed);
        EXPECT_EQ(screen->view2()->isHidden(), revealed);
        // The alerts leave the charge state alone.
        EXPECT_TRUE(screen->chagestatus().isNull());

        // The composer is cancelled, the container released and the alerts closed so that the next
        // case opens a fresh tab.
        if (composer)
            composer->cancel();
        settle();
        m_demo.reset();
        kit::AlertView::dismissAll();
    }
}

TEST_F(DemoPreheatScreenTest, SentMessageIsReportedWithTheServicesTextAndPolled) {
    storeLoggedInVehicle();
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("2"), KJPreferenceKey::chargingStep);
    auto screen = openPreheat();
    ASSERT_TRUE(screen);
    const QByteArray path = bookingPath(*screen);
    server().on(path, ScriptedResponse::json(
                          typedAnswer(R"({"resultCode":1,"maskSMSContent":"HEAT#A1"})")));
    server().on(
        servicePath("getRemoteControlResponse.do"),
        ScriptedResponse::json(typedAnswer(R"({"resultList":[{"responseString":"预热已开启"}]})")));
    // The booking answer opens the composer with the service's masked text.
    screen->bookButton()->tap();
    ASSERT_TRUE(waitForRequests(path, 1));
    settle();
    auto composer = composerOf(*screen);
    ASSERT_TRUE(composer);

    // Sending reports the message to remoteSMSControl.do, posts it to the simulator's /sim/sms,
    // and then polls getRemoteControlResponse.do; once the first poll arrives, the report has been
    // sent.
    composer->send();
    ASSERT_TRUE(waitForRequests(servicePath("getRemoteControlResponse.do"), 1));
    const auto reports = requestsTo(servicePath("remoteSMSControl.do"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].queryValue("smsContent"), QStringLiteral("HEAT#A1"));
    // The report carries the service's text, type 72 and the stored devicePID.
    EXPECT_EQ(reports[0].queryValue("controlSMSType"), QStringLiteral("72"));
    EXPECT_EQ(reports[0].queryValue("devicePID"), QStringLiteral("D-9"));
    const auto messages = requestsTo("/sim/sms");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(kit::Value::fromJson(messages[0].body)["body"].description(),
              QStringLiteral("HEAT#A1"));
    // The sent panel, the flipped charge state, and a poll every 10 seconds.
    settle();
    EXPECT_FALSE(screen->view2()->isHidden());
    EXPECT_TRUE(screen->view1()->isHidden());
    // chagestatus flips from null to "1" once the message is sent.
    EXPECT_EQ(screen->chagestatus(), QStringLiteral("1"));
    EXPECT_TRUE(screen->isPolling());
    // Ten seconds on the kit clock bring a second poll.
    clock().advance(10);
    EXPECT_TRUE(waitForRequests(servicePath("getRemoteControlResponse.do"), 2));
}

} // namespace
