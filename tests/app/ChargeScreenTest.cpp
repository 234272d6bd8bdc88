// The charging screen: its choice popup and the eight rows, the buttons 100 to 102 in every
// state, the answers of the start, the delayed start and the stop with their fallback, and the
// wire of each command.

#include "tests/app/SmsTestSupport.h"

#include "app/ChoicePopup.h"
#include "app/KJChargeViewController.h"

#include "kit/components/ModalPopup.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/View.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

using sms_testing::SmsFixture;
using testing_support::ScriptedResponse;

const QString kStart = QStringLiteral("您是否需要开始充电？");
const QString kStop = QStringLiteral("您是否需要结束充电？");
const QString kStarted = QStringLiteral("充电已经开始");
const QString kStopped = QStringLiteral("充电已经结束");

// Builds on SmsFixture with helpers that load the screen at a fixed size, tap its tagged buttons,
// pick rows of its popup and fetch the single command the scripted server received.
class ChargeScreenTest : public SmsFixture {
protected:
    // Looks the screen up by its name and sizes its view to 320 × 367 before any check reads
    // geometry; the composer test relies on that width when it expects the panels at width 320.
    // The check is EXPECT, so a failed lookup still returns the empty pointer and the caller's
    // next access fails.
    std::shared_ptr<KJChargeViewController> loadCharge() {
        auto charge = instantiate<KJChargeViewController>(QStringLiteral("KJChargeViewController"));
        EXPECT_TRUE(charge);
        charge->view()->resize(320, 367);
        return charge;
    }
    // Finds the button by its tag anywhere under the screen's view and taps it. A missing tag
    // records a fatal failure that returns from this helper only, with the tag in the message.
    static void press(KJChargeViewController& charge, int tag) {
        auto* button = kit::viewWithTag<kit::Button>(charge.view(), tag);
        ASSERT_TRUE(button) << tag;
        button->tap();
    }
    // Picks row of the open popup as a tap would.
    void pick(KJChargeViewController& charge, int row) {
        // Needs the popup's table to exist, so showAction or button 101 must have opened the popup
        // first. Rows are addressed in section 0.
        ASSERT_TRUE(charge.chargeTable());
        ASSERT_TRUE(charge.chargeTable()->selectRow({0, row}));
        // Lets the selection's effects (closing the popup, queuing the request) run before the
        // caller checks them.
        settle();
    }
    // The one command request the server saw (after waiting for it).
    testing_support::RecordedRequest command() {
        // Waits for at least one request and then for the engine to go idle, so a second command
        // sent by the same action is also counted and fails the check for exactly one.
        EXPECT_TRUE(waitUntil([&] { return server().requestCount() >= 1; }));
        EXPECT_TRUE(waitUntil(testing_support::engineIdle));
        EXPECT_EQ(server().requestCount(), 1);
        return server().lastRequest();
    }
    // Visibility is judged relative to the screen's own view, so the result does not depend on
    // whether that view is on screen.
    static bool shows(KJChargeViewController& charge, QWidget* panel) {
        return panel->isVisibleTo(charge.view());
    }
};

TEST_F(ChargeScreenTest, LoadsTheRowsAndWaitsForTheContainer) {
    auto charge = loadCharge();
    EXPECT_EQ(charge->chargeArray(), (QStringList{"取消操作", "立即充电", "30分钟", "1小时",
                                                  "2小时", "4小时", "8小时", "12小时"}));
    EXPECT_EQ(charge->mainCheck(), QStringLiteral("0"));
    // A null status, not "0", is the unknown state the button and pick cases treat separately.
    EXPECT_TRUE(charge->chagestatus().isNull());
    EXPECT_EQ(charge->img()->imageName(), QStringLiteral("charge_car.png"));
    EXPECT_TRUE(shows(*charge, charge->view1()));
    EXPECT_FALSE(shows(*charge, charge->view2()));
    for (int tag : {100, 101, 102})
        EXPECT_TRUE(kit::viewWithTag<kit::Button>(charge->view(), tag)) << tag;
}

// The popup: 280 × 300 points, its title across the top, the list 270 × 245 at (5, 45) with
// eight 44-point rows of "indentify" cells; a fresh list at every opening.
TEST_F(ChargeScreenTest, PopupIsTheTitledListOfDelays) {
    auto charge = loadCharge();
    press(*charge, 101);
    settle();
    kit::ModalPopup& popup = kit::ModalPopup::shared();
    ASSERT_TRUE(popup.isShowing());
    QWidget* content = popup.content();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->size(), QSize(280, 300));
    // The popup's container is 34 points larger than the content in each dimension (314 − 280, 334
    // − 300).
    EXPECT_EQ(popup.container()->size(), QSize(314, 334));
    auto* title = content->findChild<kit::Label*>(QStringLiteral("choiceTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("请选择充电延迟时间"));
    // The 40-point title leaves 5 points above the list at y 45; the list's 245 points end at y
    // 290, 10 short of the content's 300, and its x of 5 plus width 270 leaves 5 on the right.
    EXPECT_EQ(title->geometry(), QRect(0, 0, 280, 40));
    EXPECT_EQ(title->textColor(), QColor(Qt::white));
    EXPECT_TRUE(title->font().bold());

    kit::TableView* list = charge->chargeTable();
    ASSERT_TRUE(list);
    // The guarded pointer turns null once the first table is destroyed, which the check at the end
    // of the test needs.
    const QPointer<kit::TableView> first(list);
    EXPECT_EQ(list->parentWidget(), content);
    EXPECT_EQ(list->geometry(), QRect(5, 45, 270, 245));
    // Eight rows of 44 points make 352, more than the list's 245, so not every row has a cell at
    // once; rows without one are skipped.
    ASSERT_EQ(list->numberOfRows(0), 8);
    for (int row = 0; row < 8; ++row) {
        kit::TableViewCell* cell = list->cellForRow({0, row});
        if (!cell)
            continue; // scrolled out of sight
        EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("indentify"));
        EXPECT_EQ(cell->height(), 44);
        EXPECT_EQ(cell->textLabel()->text(), charge->chargeArray()[row]);
    }

    popup.tapOutside();
    settle();
    EXPECT_FALSE(popup.isShowing());
    press(*charge, 101);
    settle();
    ASSERT_TRUE(charge->chargeTable());
    // A new table: the first one is gone (its address may be the new one's) or another.
    EXPECT_TRUE(!first || charge->chargeTable() != first.data());
}

// One row of the popup: delay is the expected delaySeconds text, nullptr for a start now and empty
// text for the cancel row, which sends nothing; before and after are chagestatus around the pick,
// nullptr meaning a null string.
struct PickCase {
    int row;
    const char* delay;  // nullptr: a start now; "": nothing sent
    const char* before; // chagestatus
    const char* after;
};

class PickTest : public ChargeScreenTest, public testing::WithParamInterface<PickCase> {};

// Each pick sends its command (wire checked), closes the popup, flips chagestatus at once but
// for row 0, and shows "充电已经开始" in any case.
TEST_P(PickTest, SendsItsCommandAndFlipsAtOnce) {
    const PickCase& c = GetParam();
    // Stores the vehicle first so the command carries its stored ids; canelORyes "1" and the
    // stopped text are set so their change by the pick can be seen.
    storeVehicle();
    auto charge = loadCharge();
    charge->setChagestatus(c.before ? QString::fromLatin1(c.before) : QString());
    charge->setCanelORyes(QStringLiteral("1"));
    charge->lable1()->setText(kStopped);
    // Opens the popup directly rather than through button 101, whose branch would depend on the
    // status set above.
    charge->showAction();
    settle();
    pick(*charge, c.row);

    EXPECT_FALSE(kit::ModalPopup::shared().isShowing());
    EXPECT_EQ(charge->lable1()->text(), kStarted);
    EXPECT_EQ(charge->chagestatus(), c.after ? QString::fromLatin1(c.after) : QString());
    // The cancel row: no request reaches the server and canelORyes keeps the "1" set above.
    if (c.delay && !*c.delay) {
        EXPECT_TRUE(waitUntil(testing_support::engineIdle));
        EXPECT_EQ(server().requestCount(), 0);
        EXPECT_EQ(charge->canelORyes(), QStringLiteral("1"));
        return;
    }
    // Any command actually sent leaves canelORyes at "0".
    EXPECT_EQ(charge->canelORyes(), QStringLiteral("0"));
    const auto request = command();
    EXPECT_EQ(request.method, "POST");
    const kit::Value body = kit::Value::fromJson(request.body);
    // These values come from storeVehicle; userId and autoId travel as numbers, the unit id as
    // text.
    EXPECT_EQ(body["devicePID"], kit::Value("865312040020001"));
    EXPECT_EQ(body["userId"], kit::Value(10001));
    EXPECT_EQ(body["autoId"], kit::Value(2001));
    // A start now goes to the chg path ending in six digits and carries no delaySeconds; a delayed
    // start goes to the chg path ending in 123 and adds delaySeconds.
    if (!c.delay) {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^/VEDIVUverirArorev/mobile/smsctrl/v1/"
                                                      "chg/10001/[0-9]{6}$"))
                        .match(QString::fromLatin1(request.path))
                        .hasMatch())
            << request.path.toStdString();
        EXPECT_EQ(sms_testing::keysOf(body),
                  sms_testing::withCommonKeys({"devicePID", "autoId", "userId"}));
    } else {
        EXPECT_EQ(request.path, servicePath("smsctrl/v1/chg/10001/123"));
        EXPECT_EQ(sms_testing::keysOf(body),
                  sms_testing::withCommonKeys({"delaySeconds", "devicePID", "autoId", "userId"}));
        // Compared with a text value, so the seconds must be sent as a JSON string, not a number.
        EXPECT_EQ(body["delaySeconds"], kit::Value(c.delay)) << "the delay travels as text";
    }
}

// Row 0 leaves the status as it was; every other row flips it, "1" becoming "0" and anything else
// "1". Rows 2 to 7 are 30 minutes to 12 hours in seconds, e.g. row 4 is 2 × 3600 = 7200.
INSTANTIATE_TEST_SUITE_P(
    Rows, PickTest,
    testing::Values(PickCase{0, "", "1", "1"}, PickCase{0, "", nullptr, nullptr},
                    PickCase{1, nullptr, "1", "0"}, PickCase{1, nullptr, nullptr, "1"},
                    PickCase{2, "1800", "0", "1"}, PickCase{3, "3600", "1", "0"},
                    PickCase{4, "7200", "0", "1"}, PickCase{5, "14400", "0", "1"},
                    PickCase{6, "28800", "0", "1"}, PickCase{7, "43200", "0", "1"}));

// An unset "devicePID" travels as the JSON null.
TEST_F(ChargeScreenTest, MissingUnitTravelsAsNull) {
    storeVehicle();
    // Clears only the unit id after the vehicle is stored, and the stop is called directly,
    // without the button.
    store(KJPreferenceKey::devicePID, kit::Value());
    auto charge = loadCharge();
    charge->stopCharging();
    const auto request = command();
    EXPECT_EQ(request.path, servicePath("smsctrl/v1/stpac/10001/123"));
    const kit::Value body = kit::Value::fromJson(request.body);
    EXPECT_EQ(sms_testing::keysOf(body),
              sms_testing::withCommonKeys({"devicePID", "autoId", "userId"}));
    // The key stays in the body with a null value rather than being left out.
    EXPECT_TRUE(body["devicePID"].isNull());
}

// One tap and its outcome. stopSent means canelORyes "1" and a stop request; an unset view1Shown
// means both panels stay hidden; an empty question means chageLbl keeps its "?" marker.
struct ButtonCase {
    const char* name;
    int tag;
    const char* chagestatus;
    QString lable1;
    // Expected afterwards.
    bool stopSent;
    bool popupOpen;
    const char* lable1After;
    std::optional<bool> view1Shown; // nothing: untouched
    QString question;               // empty: untouched
};

class ButtonTest : public ChargeScreenTest, public testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonTest, ActsOnTheScreensState) {
    const ButtonCase& c = GetParam();
    storeVehicle();
    auto charge = loadCharge();
    charge->setChagestatus(c.chagestatus ? QString::fromLatin1(c.chagestatus) : QString());
    // Both panels are hidden and chageLbl holds "?", so any panel shown or text written afterwards
    // comes from the tap itself.
    charge->setCanelORyes(QStringLiteral("0"));
    charge->lable1()->setText(c.lable1);
    charge->chageLbl()->setText(QStringLiteral("?"));
    charge->view1()->hide();
    charge->view2()->hide();

    press(*charge, c.tag);
    settle();
    EXPECT_EQ(kit::ModalPopup::shared().isShowing(), c.popupOpen);
    EXPECT_EQ(charge->lable1()->text(), QString::fromUtf8(c.lable1After));
    EXPECT_EQ(charge->chagestatus(), c.chagestatus ? QString::fromLatin1(c.chagestatus) : QString())
        << "the buttons never change it";
    EXPECT_EQ(charge->canelORyes(), c.stopSent ? QStringLiteral("1") : QStringLiteral("0"));
    if (c.view1Shown) {
        EXPECT_EQ(shows(*charge, charge->view1()), *c.view1Shown);
        EXPECT_EQ(shows(*charge, charge->view2()), !*c.view1Shown);
    } else {
        EXPECT_FALSE(shows(*charge, charge->view1()) || shows(*charge, charge->view2()));
    }
    EXPECT_EQ(charge->chageLbl()->text(), c.question.isEmpty() ? QStringLiteral("?") : c.question);
    if (c.stopSent) {
        EXPECT_EQ(command().path, servicePath("smsctrl/v1/stpac/10001/123"));
    } else {
        EXPECT_TRUE(waitUntil(testing_support::engineIdle));
        EXPECT_EQ(server().requestCount(), 0);
    }
}

// Button 101 with status "1" sends a stop and shows the stopped text whatever the label held; with
// "0" or null it opens the popup and leaves the label. Button 102 shows view1 only for status "1",
// and asks to stop only when that status meets the started text.
INSTANTIATE_TEST_SUITE_P(
    States, ButtonTest,
    testing::Values(
        ButtonCase{"StopWhileCharging", 101, "1", kStarted, true, false, "充电已经结束", {}, {}},
        ButtonCase{"StopAgainAfterAStop", 101, "1", kStopped, true, false, "充电已经结束", {}, {}},
        ButtonCase{"PopupWhenNotCharging", 101, "0", kStopped, false, true, "充电已经结束", {}, {}},
        ButtonCase{"PopupWhenUnknown", 101, nullptr, kStarted, false, true, "充电已经开始", {}, {}},
        ButtonCase{"PanelAfterAStop", 102, "1", kStopped, false, false, "充电已经结束", true,
                   kStart},
        ButtonCase{"PanelWhileCharging", 102, "1", kStarted, false, false, "充电已经开始", true,
                   kStop},
        ButtonCase{"PanelNotCharging", 102, "0", kStopped, false, false, "充电已经结束", false,
                   kStart},
        ButtonCase{"PanelUnknown", 102, nullptr, kStarted, false, false, "充电已经开始", false,
                   kStart}),
    [](const auto& info) { return std::string(info.param.name); });

// Tag 100 posts KJChargeMessage once, with no object and no popup.
TEST_F(ChargeScreenTest, DashboardButtonPostsTheChargeMessage) {
    auto charge = loadCharge();
    int posts = 0;
    auto owner = std::make_shared<int>();
    kit::NotificationCenter::defaultCenter().addObserver(owner, QStringLiteral("KJChargeMessage"),
                                                         [&](const kit::Notification& n) {
                                                             ++posts;
                                                             EXPECT_TRUE(n.object.isNothing());
                                                         });
    press(*charge, 100);
    EXPECT_EQ(posts, 1);
    // A null sender and an unknown tag 103 both take no branch: no second post, no popup.
    charge->btnClick(nullptr);
    kit::Button other;
    kit::setTag(&other, 103);
    charge->btnClick(&other);
    EXPECT_EQ(posts, 1);
    EXPECT_FALSE(kit::ModalPopup::shared().isShowing());
}

// --- Answers -----------------------------------------------------------------------------------

enum class Command { StartNow, Delayed, Stop };

// connectType and simCode are stored with the vehicle; alerts lists every alert's message, each
// titled 温馨提示; composer tells whether a message composer was presented; chagestatus is the value
// after starting from "1".
struct AnswerCase {
    const char* name;
    Command command;
    QByteArray answer;
    kit::Value connectType;
    kit::Value simCode;
    QStringList alerts;
    bool composer;
    bool panel2;             // view2 shown, view1 hidden
    const char* chagestatus; // from "1"
};

class AnswerTest : public ChargeScreenTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(AnswerTest, AnswerTakesItsBranch) {
    const AnswerCase& c = GetParam();
    // The handlers are called directly with the parsed answer, so no request reaches the server;
    // view1 shown and view2 hidden is the starting layout.
    storeVehicle(c.connectType, c.simCode);
    auto charge = loadCharge();
    charge->setChagestatus(QStringLiteral("1"));
    charge->view1()->show();
    charge->view2()->hide();
    const kit::Value answer = kit::Value::fromJson(c.answer);
    switch (c.command) {
    case Command::StartNow:
        charge->chargeNowRequestFinish(answer);
        break;
    case Command::Delayed:
        charge->delayChargeRequestFinish(answer);
        break;
    case Command::Stop:
        charge->stopChargingRequestFinish(answer);
        break;
    }
    settle();
    EXPECT_EQ(alertMessages(), c.alerts);
    for (const auto& alert : alerts())
        EXPECT_EQ(alert.title, QStringLiteral("温馨提示"));
    EXPECT_EQ(bool(composerOf(*charge)), c.composer);
    EXPECT_EQ(shows(*charge, charge->view2()), c.panel2);
    EXPECT_EQ(shows(*charge, charge->view1()), !c.panel2);
    EXPECT_EQ(charge->chagestatus(), QString::fromLatin1(c.chagestatus));
}

// kNoAlert expects no alert at all; the others hold exactly one message each.
const QStringList kNoAlert;
const QStringList kNetwork{"车辆当前网络环境差，无法进行远程控制！"};
const QStringList kNoSim{"该车辆没有关联SIM卡号！"};
const QStringList kFailed{"执行失败！"};

// A start accepts 200 as a number or as text. Refused starts give the network alert and status "0"
// for connect type "2", the SIM alert and "0" without a SIM code, otherwise the composer with
// status kept, also for a non-JSON answer. Refused delays never open the composer. Refused stops
// keep status "1" in every case.
INSTANTIATE_TEST_SUITE_P(
    Branches, AnswerTest,
    testing::Values(AnswerCase{"StartNumber200",
                               Command::StartNow,
                               R"({"statusCode":200})",
                               "2",
                               "1",
                               {"充电已经开始！"},
                               false,
                               true,
                               "1"},
                    AnswerCase{"StartText200",
                               Command::StartNow,
                               R"({"statusCode":"200"})",
                               "2",
                               "1",
                               {"充电已经开始！"},
                               false,
                               true,
                               "1"},
                    AnswerCase{"StartDataOnly", Command::StartNow, R"({"statusCode":"503"})", "2",
                               "1", kNetwork, false, false, "0"},
                    AnswerCase{"StartEmptySim", Command::StartNow, R"({"statusCode":"503"})", "3",
                               "", kNoSim, false, false, "0"},
                    AnswerCase{"StartNoSim", Command::StartNow, R"({"statusCode":"201"})", "1",
                               kit::Value(), kNoSim, false, false, "0"},
                    AnswerCase{"StartByText", Command::StartNow, R"({"statusCode":"503"})", "3",
                               "1064", kNoAlert, true, false, "1"},
                    AnswerCase{"StartNotJson", Command::StartNow, "oops", "1", "1064", kNoAlert,
                               true, false, "1"},
                    AnswerCase{"DelayAccepted",
                               Command::Delayed,
                               R"({"statusCode":200})",
                               "2",
                               "1",
                               {"执行成功！"},
                               false,
                               false,
                               "1"},
                    AnswerCase{"DelayReachableByText", Command::Delayed, R"({"statusCode":"503"})",
                               "3", "1064", kFailed, false, false, "1"},
                    AnswerCase{"DelayDataOnly", Command::Delayed, R"({"statusCode":"503"})", "2",
                               "1064", kNetwork, false, false, "0"},
                    AnswerCase{"DelayEmptySim", Command::Delayed, R"({"statusCode":"503"})", "1",
                               "", kNoSim, false, false, "0"},
                    AnswerCase{"DelayNoSimStored", Command::Delayed, R"({})", "1", kit::Value(),
                               kFailed, false, false, "1"},
                    AnswerCase{"StopAccepted",
                               Command::Stop,
                               R"({"statusCode":200})",
                               "2",
                               "1",
                               {"充电已经结束！"},
                               false,
                               true,
                               "1"},
                    AnswerCase{"StopDataOnly", Command::Stop, R"({"statusCode":"409"})", "2", "1",
                               kNetwork, false, false, "1"},
                    AnswerCase{"StopNoSim", Command::Stop, R"({"statusCode":"409"})", "3",
                               kit::Value(), kNoSim, false, false, "1"},
                    AnswerCase{"StopByText", Command::Stop, R"({"statusCode":"409"})", "1", "1064",
                               kNoAlert, true, false, "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The composer's results on this screen: the panels back at their frame (moved away first), the
// second one shown for a sent message, chagestatus and canelORyes as the charging member sets
// them.
TEST_F(ChargeScreenTest, ComposerResultsOnTheChargingPanels) {
    using R = kit::MessageComposeResult;
    // Only Sent shows view2, keeps both flags at "1" and starts polling; Cancelled and Failed show
    // view1 and set both flags to "0".
    const struct {
        R result;
        bool panel2;
        const char* chagestatus;
        const char* canelORyes;
    } cases[] = {
        {R::Sent, true, "1", "1"}, {R::Cancelled, false, "0", "0"}, {R::Failed, false, "0", "0"}};
    for (const auto& c : cases) {
        // Each round stores a vehicle reachable by text with a SIM code and charging step "2",
        // then loads a fresh screen.
        storeVehicle("3", "1064899000003");
        store(KJPreferenceKey::chargingStep, "2");
        auto charge = loadCharge();
        charge->setChagestatus(QStringLiteral("1"));
        charge->setCanelORyes(QStringLiteral("1"));
        // The heights are read before the moves, since the handler is expected to restore x 0, y
        // 115 and width 320 while keeping each height.
        const int heights[] = {charge->view1()->height(), charge->view2()->height()};
        charge->view2()->hide(); // as the container shows the tab
        // Moving the panels away first proves the result handler itself puts them back at (0,
        // 115).
        charge->view1()->move(0, 0);
        charge->view2()->move(7, 9);
        charge->sendSMS(charge->smsContent());
        settle();
        ASSERT_TRUE(composerOf(*charge));
        // The result is handed to the delegate method directly instead of tapping in the composer.
        charge->messageComposeViewController(*composerOf(*charge), c.result);
        settle();
        EXPECT_FALSE(charge->presentedViewController());
        EXPECT_EQ(charge->view1()->geometry(), QRect(0, 115, 320, heights[0]));
        EXPECT_EQ(charge->view2()->geometry(), QRect(0, 115, 320, heights[1]));
        EXPECT_EQ(shows(*charge, charge->view2()), c.panel2);
        EXPECT_EQ(shows(*charge, charge->view1()), !c.panel2);
        EXPECT_EQ(charge->chagestatus(), QString::fromLatin1(c.chagestatus));
        EXPECT_EQ(charge->canelORyes(), QString::fromLatin1(c.canelORyes));
        EXPECT_EQ(charge->isPolling(), c.result == R::Sent);
        // Ends any poll the Sent round started before the next round loads its own screen.
        charge->invalidTimer();
    }
}

// Through the wire: a refused start on a vehicle reachable by text opens the composer; the
// message sent starts the poll and flips the stored charging step.
TEST_F(ChargeScreenTest, RefusedStartFallsBackToATextMessage) {
    storeVehicle("3", "1064899000003");
    store(KJPreferenceKey::chargingStep, "0");
    // The chg route ending in 123 answers an empty object and every other path answers statusCode
    // 503, which for connect type "3" with a SIM code leads to the composer, as in StartByText.
    server().on(servicePath("smsctrl/v1/chg/10001/123"), ScriptedResponse::json("{}"));
    server().setDefault(ScriptedResponse::json(R"({"statusCode":"503"})"));
    auto charge = loadCharge();
    // Shown inside navigation so the bar notifications checked below are posted.
    showInNavigation(charge);
    press(*charge, 101);
    settle();
    // Row 1 is 立即充电, a start now.
    pick(*charge, 1);
    ASSERT_TRUE(waitUntil([&] { return composerOf(*charge) != nullptr; }));
    settle();
    auto composer = composerOf(*charge);
    // The composer is addressed to the stored SIM code.
    EXPECT_EQ(composer->recipients(), QStringList{"1064899000003"});
    EXPECT_EQ(charge->chagestatus(), QStringLiteral("1"));

    // The message gateway reports delivery, so sending completes and the composer is dismissed.
    server().on(kGatewayPath, ScriptedResponse::json(R"({"status":"delivered"})"));
    composer->send();
    ASSERT_TRUE(waitUntil([&] { return !charge->presentedViewController(); }));
    settle();
    EXPECT_TRUE(charge->isPolling());
    EXPECT_TRUE(shows(*charge, charge->view2()));
    // Sending moves the stored charging step from "0" to "1".
    EXPECT_EQ(stored(KJPreferenceKey::chargingStep), kit::Value("1"));
    EXPECT_EQ(charge->chagestatus(), QStringLiteral("1"));
    // Exactly these two posts, hiding before showing.
    EXPECT_EQ(posted(), (QStringList{"HiddenNavigationBar", "ShowNavigationBar"}));
    // The reply poll asks the server once before the timer is stopped.
    ASSERT_TRUE(waitUntil([&] { return requestsFor("getRemoteControlResponse.do") == 1; }));
    charge->invalidTimer();
}

} // namespace
