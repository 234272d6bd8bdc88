// The status-report screen: its command on the wire, the answer's branches, its buttons and its
// composer results (no report, no poll).

#include "tests/app/SmsTestSupport.h"

#include "app/KJUpdateViewController.h"

#include "kit/ui/Button.h"
#include "kit/ui/View.h"

#include <QRegularExpression>

namespace {

using kit::MessageComposeResult;
using sms_testing::SmsFixture;

// loadUpdate builds the scene by its storyboard identifier and sizes its view to 320×367; the
// frame checks below expect that width of 320. showsFirstPanel reports whether view1 is shown, and
// also checks that exactly one of the two panels is visible.
class UpdateScreenTest : public SmsFixture {
protected:
    std::shared_ptr<KJUpdateViewController> loadUpdate() {
        auto update = instantiate<KJUpdateViewController>(QStringLiteral("KJUpdateViewController"));
        EXPECT_TRUE(update);
        update->view()->resize(320, 367);
        return update;
    }
    static void press(KJUpdateViewController& update, int tag) {
        auto* button = kit::viewWithTag<kit::Button>(update.view(), tag);
        ASSERT_TRUE(button) << tag;
        button->tap();
    }
    static bool showsFirstPanel(KJUpdateViewController& update) {
        const bool first = update.view1()->isVisibleTo(update.view());
        // isVisibleTo is measured against the screen's own view, so it works while that view is
        // not on a window.
        EXPECT_NE(first, update.view2()->isVisibleTo(update.view())) << "exactly one panel";
        return first;
    }
};

TEST_F(UpdateScreenTest, LoadsOnTheFirstPanel) {
    auto update = loadUpdate();
    EXPECT_TRUE(showsFirstPanel(*update));
    EXPECT_EQ(update->img()->imageName(), QStringLiteral("report_car.png"));
    // A freshly loaded screen has no SMS content until an answer supplies it.
    EXPECT_TRUE(update->smsContent().isNull());
}

// Each press sends its own command: "POST" to "smsctrl/v1/query/<user>/<six digits>" with
// exactly the record's keys, the vehicle as stored.
TEST_F(UpdateScreenTest, ReportButtonSendsTheCommand) {
    // The stored vehicle supplies the devicePID and autoId the request body must carry.
    storeVehicle();
    auto update = loadUpdate();
    // Two presses produce two requests, so their random six-digit suffixes can be compared.
    press(*update, 101);
    press(*update, 101);
    ASSERT_TRUE(waitUntil([&] { return server().requestCount() == 2; }));
    const auto requests = server().requests();
    // The path must end in the user id 10001 followed by exactly six digits; the digits are
    // captured for comparison.
    const QRegularExpression path(
        QStringLiteral("^/VEDIVUverirArorev/mobile/smsctrl/v1/query/10001/([0-9]{6})$"));
    QStringList suffixes;
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        const auto match = path.match(QString::fromLatin1(request.path));
        ASSERT_TRUE(match.hasMatch()) << request.path.toStdString();
        suffixes << match.captured(1);
        const kit::Value body = kit::Value::fromJson(request.body);
        // The body's keys must be exactly these three plus the shared keys that withCommonKeys
        // adds.
        EXPECT_EQ(sms_testing::keysOf(body),
                  sms_testing::withCommonKeys({"devicePID", "autoId", "userId"}));
        EXPECT_EQ(body["devicePID"], kit::Value("865312040020001"));
        EXPECT_EQ(body["autoId"], kit::Value(2001)) << "as the store holds it";
    }
    EXPECT_NE(suffixes[0], suffixes[1]) << "six random digits each (equal once in a million)";
}

// connectType and simCode are stored with the vehicle before the screen loads. alerts lists the
// expected alert messages in order, and composer says whether an SMS composer must be presented.
struct AnswerCase {
    const char* name;
    QByteArray answer;
    kit::Value connectType;
    kit::Value simCode;
    QStringList alerts;
    bool composer;
};

class UpdateAnswerTest : public UpdateScreenTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(UpdateAnswerTest, AnswerTakesItsBranch) {
    const AnswerCase& c = GetParam();
    storeVehicle(c.connectType, c.simCode);
    auto update = loadUpdate();
    // The second panel is shown first, so that only the success branch's return to the first panel
    // changes which panel the check sees.
    update->view1()->hide();
    update->view2()->show();
    update->vehicleReportsRequestFinish(kit::Value::fromJson(c.answer));
    settle();
    EXPECT_EQ(alertMessages(), c.alerts);
    auto composer = composerOf(*update);
    EXPECT_EQ(bool(composer), c.composer);
    if (composer) {
        EXPECT_EQ(composer->body(), QString());
        // The composer is addressed to the stored SIM number, and its body is empty.
        EXPECT_EQ(composer->recipients(), QStringList{c.simCode.description()});
    }
    EXPECT_EQ(showsFirstPanel(*update), c.alerts == QStringList{"数据上报成功！"});
}

// A statusCode of 200, as a number or as text, reports success whatever the connectType. A "500"
// answer with connectType "2" gives the network alert. With "3" and an empty or missing SIM it
// gives the no-SIM alert, and with "3" and a SIM it opens the composer. An answer with no
// statusCode and connectType "1" also opens the composer. Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(
    Branches, UpdateAnswerTest,
    testing::Values(
        AnswerCase{"Number200", R"({"statusCode":200})", "2", "1", {"数据上报成功！"}, false},
        AnswerCase{"Text200", R"({"statusCode":"200"})", "3", "1", {"数据上报成功！"}, false},
        AnswerCase{"DataOnly",
                   R"({"statusCode":"500"})",
                   "2",
                   "1064899000004",
                   {"车辆当前网络环境差，无法进行远程控制！"},
                   false},
        AnswerCase{
            "EmptySim", R"({"statusCode":"500"})", "3", "", {"该车辆没有关联SIM卡号！"}, false},
        AnswerCase{"NoSim",
                   R"({"statusCode":"500"})",
                   "3",
                   kit::Value(),
                   {"该车辆没有关联SIM卡号！"},
                   false},
        AnswerCase{"ByText", R"({"statusCode":"500"})", "3", "1064899000003", {}, true},
        AnswerCase{"NoStatusCode", R"({})", "1", "1064899000001", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Sent shows the second panel at the fixed frame without a report or a poll; the button tagged
// 102 brings the first panel back, which keeps that frame.
TEST_F(UpdateScreenTest, SentShowsTheSecondPanelWithoutReportOrPoll) {
    storeVehicle("3", "1064899000003");
    auto update = loadUpdate();
    // view1's own height is recorded, so the frame checks can allow for whatever height the layout
    // gave it.
    const int height = update->view1()->height();
    update->sendSMS(update->smsContent());
    settle();
    auto composer = composerOf(*update);
    ASSERT_TRUE(composer);
    // The delegate method is called directly, as the composer would call it after the message was
    // sent.
    update->messageComposeViewController(*composer, MessageComposeResult::Sent);
    settle();
    EXPECT_FALSE(update->presentedViewController());
    EXPECT_FALSE(showsFirstPanel(*update));
    EXPECT_EQ(update->view1()->geometry(), QRect(0, 115, 320, height));
    EXPECT_FALSE(update->isPolling());
    // The screen posts exactly these two notifications, hiding and then showing the navigation
    // bar.
    EXPECT_EQ(posted(), (QStringList{"HiddenNavigationBar", "ShowNavigationBar"}));
    // After 30 s on the fixture clock and an idle engine, a request count of zero shows that no
    // poll was scheduled.
    clock().advance(30);
    EXPECT_TRUE(waitUntil(testing_support::engineIdle));
    EXPECT_EQ(server().requestCount(), 0);
    EXPECT_TRUE(stored(KJPreferenceKey::chargingStep).isNothing()) << "not this screen's";

    press(*update, 102);
    EXPECT_TRUE(showsFirstPanel(*update));
    EXPECT_EQ(update->view1()->geometry(), QRect(0, 115, 320, height));
}

// Cancelled puts the panels back at their frame and leaves them as they were; Failed does not
// touch them.
TEST_F(UpdateScreenTest, CancelledAndFailedKeepThePanelShown) {
    // Each result gets a newly stored vehicle and a newly loaded screen.
    for (const auto result : {MessageComposeResult::Cancelled, MessageComposeResult::Failed}) {
        storeVehicle("3", "1064899000003");
        auto update = loadUpdate();
        const int height = update->view1()->height();
        // view1 is moved to the origin first, so Cancelled's reset to y 115 can be told apart from
        // Failed leaving the frame alone.
        update->view1()->move(0, 0);
        update->sendSMS(update->smsContent());
        settle();
        ASSERT_TRUE(composerOf(*update));
        update->messageComposeViewController(*composerOf(*update), result);
        settle();
        EXPECT_FALSE(update->presentedViewController());
        EXPECT_TRUE(showsFirstPanel(*update));
        EXPECT_EQ(update->view1()->geometry(), result == MessageComposeResult::Cancelled
                                                   ? QRect(0, 115, 320, height)
                                                   : QRect(0, 0, 320, height));
    }
}

// Pressing the button tagged 100 posts KJUpdateMessage once. Passing a button tagged 104 to
// btnClick posts nothing more, and neither sends a request.
TEST_F(UpdateScreenTest, DashboardButtonPostsTheUpdateMessage) {
    auto update = loadUpdate();
    int posts = 0;
    // owner stays alive for the whole test, because the center skips observers whose owner is
    // gone.
    auto owner = std::make_shared<int>();
    kit::NotificationCenter::defaultCenter().addObserver(
        owner, QStringLiteral("KJUpdateMessage"), [&](const kit::Notification&) { ++posts; });
    press(*update, 100);
    kit::Button other;
    kit::setTag(&other, 104);
    update->btnClick(&other);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(server().requestCount(), 0);
}

} // namespace
