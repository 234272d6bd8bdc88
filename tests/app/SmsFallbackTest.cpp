// The text-message family shared by the command screens: the fallback decision, the composer
// step, each member's reaction to the composer's result, the report, the reply poll on the
// manual clock, the banner of the replies and the end of every poll at termination.

#include "tests/app/SmsTestSupport.h"

#include "kit/components/Banner.h"
#include "kit/foundation/Timer.h"
#include "kit/ui/Application.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace {

using kit::MessageComposeResult;
using sms_testing::SmsFixture;
using testing_support::ScriptedResponse;
using Step = SmsFallbackViewController::FallbackStep;

// Service names that requestsFor counts: the reply poll and the report that follows a sent
// message.
const QByteArray kPoll = "getRemoteControlResponse.do";
const QByteArray kReport = "remoteSMSControl.do";

// A member of the family with plain panels; the last one is the one a sent message shows.
class PanelScreen : public SmsFallbackViewController {
public:
    // Only the count is kept here; the panels are built in viewDidLoad, once the base view exists.
    PanelScreen(SmsFamilyMember member, int panels)
        : SmsFallbackViewController(member), m_count(panels) {}

    void viewDidLoad() override {
        // The base class loads first, so view() is ready to be the panels' parent.
        SmsFallbackViewController::viewDidLoad();
        // The panels are 300 wide at (4, 30), with heights 100, 110, 120 and so on, so a reset
        // frame can still be told apart by its height. Only panel 0 starts visible, and that is
        // the state an unsent result must leave.
        for (int i = 0; i < m_count; ++i) {
            auto* panel = new QWidget(view());
            panel->setGeometry(4, 30, 300, 100 + 10 * i);
            panel->setVisible(i == 0);
            panels.push_back(panel);
        }
    }
    // Records whether the poll had already started when the sent hook ran.
    // SentFlipsTheStoredChargingStep expects false: the member's own step comes before the poll.
    void messageSent() override { pollingAtSentHook = isPolling(); }

    // QPointer becomes null if the view deletes a panel; smsPanels hands the same widgets on as
    // raw pointers.
    std::vector<QPointer<QWidget>> panels;
    std::optional<bool> pollingAtSentHook;

protected:
    std::vector<QWidget*> smsPanels() override { return {panels.begin(), panels.end()}; }
    // With the default two panels this is panel 1; with three, panel 2.
    QWidget* smsSentPanel() override { return panels.back(); }

private:
    int m_count;
};

// Shared by every test below, including the parameterised suites that derive from it.
class SmsFallbackTest : public SmsFixture {
protected:
    // A reply poll runs until the application ends, its timer holding the screen: a test ends
    // the polls of its screens.
    void TearDown() override {
        // The fixture holds its screens only weakly, so this ends the polls of screens still alive
        // and never keeps one alive itself. It must run before the base TearDown.
        for (const auto& weak : m_screens)
            if (auto s = weak.lock())
                s->invalidTimer();
        SmsFixture::TearDown();
    }

    // Calling view() loads the view, so viewDidLoad has built the panels before a test reads
    // s->panels. The screen is recorded weakly for TearDown.
    std::shared_ptr<PanelScreen> screen(SmsFamilyMember member, int panels = 2) {
        auto s = std::make_shared<PanelScreen>(member, panels);
        s->view();
        m_screens.push_back(s);
        return s;
    }
    // A composer the screen presented, told result, and the dismissal run to its end.
    void finish(PanelScreen& s, MessageComposeResult result) {
        // sendSMS presents the composer; settle() lets the presentation finish, which is when
        // HiddenNavigationBar is posted.
        s.sendSMS(s.smsContent());
        settle();
        auto composer = composerOf(s);
        // ASSERT_TRUE inside a void helper returns from finish only; the calling test goes on
        // without the result being delivered.
        ASSERT_TRUE(composer);
        // Plays the composer telling its delegate, the screen, the result; the second settle()
        // runs the dismissal.
        s.messageComposeViewController(*composer, result);
        settle();
    }
    // Waits for the poll requests to reach count, then makes sure no more are on their way.
    bool pollsReach(int count) {
        // Once count is reached, the wait for an idle engine lets any further poll still in flight
        // arrive. The final equality then fails if one more came. pollsReach(0) passes the first
        // wait at once.
        const bool reached = waitUntil([&] { return requestsFor(kPoll) >= count; });
        return reached && waitUntil(testing_support::engineIdle) && requestsFor(kPoll) == count;
    }

private:
    // Weak pointers, so TerminationStopsEveryPoll can watch screens expire while the fixture still
    // lists them.
    std::vector<std::weak_ptr<PanelScreen>> m_screens;
};

// --- The decision ------------------------------------------------------------------------------

struct DecisionCase {
    const char* name;
    // A kit::Value, so a case can store text, a number or nothing at all.
    kit::Value connectType;
    kit::Value simCode;
    Step step;
    // Empty for both alert steps, since no composer opens.
    QStringList recipients; // of the composer, when it opens
};

class FallbackDecisionTest : public SmsFallbackTest,
                             public testing::WithParamInterface<DecisionCase> {};

// Order of the checks: a connect type other than "1" or "3", or none, gives the network alert even
// with a SIM number. Then an empty or unset SIM gives the SIM alert. Otherwise the composer opens,
// addressed to the SIM number.
TEST_P(FallbackDecisionTest, ConnectTypeThenSimThenComposer) {
    const DecisionCase& c = GetParam();
    storeVehicle();
    store(KJPreferenceKey::connectType, c.connectType);
    store(KJPreferenceKey::simCode, c.simCode);
    auto s = screen(SmsFamilyMember::Charging);

    // The step comes back at once; settle() is what lets the alert or the composer actually
    // appear.
    EXPECT_EQ(s->textMessageFallback(), c.step);
    settle();
    auto composer = composerOf(*s);
    switch (c.step) {
    case Step::NetworkAlert:
        EXPECT_EQ(alertMessages(), QStringList{SmsFallbackViewController::kNetworkAlert});
        break;
    case Step::SimAlert:
        EXPECT_EQ(alertMessages(), QStringList{SmsFallbackViewController::kNoSimAlert});
        break;
    case Step::Composer:
        EXPECT_TRUE(alerts().empty());
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->recipients(), c.recipients);
        break;
    }
    // Both alert steps share one title and open no composer.
    if (c.step != Step::Composer) {
        EXPECT_FALSE(composer);
        EXPECT_EQ(alerts().front().title, QStringLiteral("温馨提示"));
    }
}

// Numeric values work like text: connect type 3 and the qint64 SIM reach the composer, and the
// number becomes the text recipient. A blank "  " SIM is not trimmed and passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackDecisionTest,
    testing::Values(
        DecisionCase{"DataOnly", "2", "1064899000004", Step::NetworkAlert, {}},
        DecisionCase{"NoConnectType", kit::Value(), "1064899000004", Step::NetworkAlert, {}},
        DecisionCase{"TextOnlyEmptySim", "3", "", Step::SimAlert, {}},
        DecisionCase{"LinkedNoSimStored", "1", kit::Value(), Step::SimAlert, {}},
        DecisionCase{"BlankSimPasses", "1", "  ", Step::Composer, {"  "}},
        DecisionCase{"StoredNumbers", 3, qint64(1064899000003), Step::Composer, {"1064899000003"}},
        DecisionCase{"TextOnly", "3", "1064899000003", Step::Composer, {"1064899000003"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The delayed start and the climate's on command let a SIM number that is not stored at all
// pass; an empty one still stops them.
TEST_F(SmsFallbackTest, MissingSimMayPass) {
    // Connect type "1" with the SIM key left unset.
    storeVehicle("1", kit::Value());
    auto s = screen(SmsFamilyMember::Charging);
    // With MissingSim::Passes an unset SIM reaches the composer step; the default handling
    // (LinkedNoSimStored) gives the SIM alert instead.
    EXPECT_EQ(s->smsFallbackTests(SmsFallbackViewController::MissingSim::Passes), Step::Composer);
    store(KJPreferenceKey::simCode, "");
    // A stored empty string still fails, even under Passes.
    EXPECT_EQ(s->smsFallbackTests(SmsFallbackViewController::MissingSim::Passes), Step::SimAlert);
    settle();
    EXPECT_FALSE(composerOf(*s)) << "the tests open nothing themselves";
}

// --- The composer step -------------------------------------------------------------------------

TEST_F(SmsFallbackTest, ComposerOpensForTheStoredSimAndHidesTheBarOnceOnScreen) {
    // An empty stored SIM still opens the composer, while an unset one opens nothing (see the next
    // test).
    storeVehicle("1", "");
    auto s = screen(SmsFamilyMember::Charging);
    s->sendSMS(s->smsContent());
    auto composer = composerOf(*s);
    ASSERT_TRUE(composer);
    // The composer is addressed to a single empty recipient, and with no message text set its body
    // is empty.
    EXPECT_EQ(composer->recipients(), QStringList{QString()}) << "one empty recipient";
    EXPECT_EQ(composer->body(), QString());
    EXPECT_EQ(composer->navigationBarTintColor(), QColor(Qt::black));
    EXPECT_EQ(composer->messageComposeDelegate(),
              std::static_pointer_cast<kit::MessageComposerDelegate>(s));
    // The hide notification waits for the presentation, which only settle() completes.
    EXPECT_TRUE(posted().isEmpty()) << "only once the composer is on screen";
    settle();
    EXPECT_EQ(posted(), QStringList{"HiddenNavigationBar"});

    // The text set after the first composer is carried by the next one. Cancelling dismisses the
    // first so that a second can be presented.
    s->setSmsContent(QStringLiteral("EVR#4348470A#D6"));
    composer->cancel();
    settle();
    s->sendSMS(s->smsContent());
    ASSERT_TRUE(composerOf(*s));
    EXPECT_EQ(composerOf(*s)->body(), QStringLiteral("EVR#4348470A#D6"));
}

TEST_F(SmsFallbackTest, ComposerStepDoesNothingWithoutSimOrTextMessages) {
    // The SIM key is unset, so sendSMS called directly presents nothing.
    storeVehicle("1", kit::Value());
    auto s = screen(SmsFamilyMember::Charging);
    s->sendSMS(QStringLiteral("x"));
    settle();
    EXPECT_FALSE(composerOf(*s)) << "no SIM number stored";

    store(KJPreferenceKey::simCode, "1064899000001");
    kit::Device::setCanSendText(false);
    // The decision still answers Composer when the device cannot send text. The composer step then
    // does nothing, with no notification and no alert.
    EXPECT_EQ(s->textMessageFallback(), Step::Composer);
    settle();
    EXPECT_FALSE(composerOf(*s)) << "a phone that cannot send text messages";
    EXPECT_TRUE(posted().isEmpty());
    EXPECT_TRUE(alerts().empty());
}

// --- The composer's result on each member ------------------------------------------------------

struct ResultCase {
    // Each case starts from chagestatus and canelORyes both set to "1".
    const char* name;
    SmsFamilyMember member;
    int panels;
    MessageComposeResult result;
    // When true, only the last panel is visible; otherwise panel 0 stays the only visible one.
    bool sentPanelShown; // else the panels keep their visibility
    // When true, every panel is moved to QRect(0, 115, 320, its own height).
    bool framesReset;
    const char* chagestatus; // after, from "1"
    const char* canelORyes;  // after, from "1"
    bool polls;
};

class ComposerResultTest : public SmsFallbackTest,
                           public testing::WithParamInterface<ResultCase> {};

TEST_P(ComposerResultTest, MemberReactsAndDismisses) {
    const ResultCase& c = GetParam();
    storeVehicle();
    auto s = screen(c.member, c.panels);
    s->setChagestatus(QStringLiteral("1"));
    s->setCanelORyes(QStringLiteral("1"));
    // The original frames, to check that they stay unchanged when framesReset is false.
    std::vector<QRect> before;
    for (const auto& panel : s->panels)
        before.push_back(panel->geometry());

    finish(*s, c.result);
    EXPECT_FALSE(s->presentedViewController()) << "dismissed";
    // The composer's presentation posts the hide notification and its dismissal posts the show
    // one, in that order.
    EXPECT_EQ(posted(), (QStringList{"HiddenNavigationBar", "ShowNavigationBar"}));

    for (std::size_t i = 0; i < s->panels.size(); ++i) {
        const bool last = i + 1 == s->panels.size();
        // For example, panel 1 of two was (4, 30, 300, 110); after a reset it is (0, 115, 320,
        // 110).
        const QRect expected = c.framesReset ? QRect(0, 115, 320, before[i].height()) : before[i];
        EXPECT_EQ(s->panels[i]->geometry(), expected) << "panel " << i;
        EXPECT_EQ(s->panels[i]->isVisibleTo(s->view()), c.sentPanelShown ? last : i == 0)
            << "panel " << i;
    }
    EXPECT_EQ(s->chagestatus(), QString::fromLatin1(c.chagestatus));
    EXPECT_EQ(s->canelORyes(), QString::fromLatin1(c.canelORyes));
    EXPECT_EQ(s->isPolling(), c.polls);
    // The sent result polls once at once; every other case must send no poll at all.
    EXPECT_TRUE(pollsReach(c.polls ? 1 : 0));
    // No setSmsContent is called here, so the sent cases send no report either.
    EXPECT_EQ(requestsFor(kReport), 0) << "an unset message text keeps the report home";
}

using M = SmsFamilyMember;
using R = MessageComposeResult;
// From the table: charging, pre-heat and the demonstration reset both flags to "0" when not sent,
// while climate and the status report keep "1". A sent report shows its panel but does not poll. A
// failed report alone keeps its frames.
INSTANTIATE_TEST_SUITE_P(
    Members, ComposerResultTest,
    testing::Values(
        ResultCase{"ChargingSent", M::Charging, 2, R::Sent, true, true, "1", "1", true},
        ResultCase{"ChargingCancelled", M::Charging, 2, R::Cancelled, false, true, "0", "0", false},
        ResultCase{"ChargingFailed", M::Charging, 2, R::Failed, false, true, "0", "0", false},
        ResultCase{"ClimateSent", M::Climate, 2, R::Sent, true, true, "1", "1", true},
        ResultCase{"ClimateCancelled", M::Climate, 2, R::Cancelled, false, true, "1", "1", false},
        ResultCase{"ClimateFailed", M::Climate, 2, R::Failed, false, true, "1", "1", false},
        ResultCase{"PreHeatSent", M::PreHeat, 3, R::Sent, true, true, "1", "1", true},
        ResultCase{"PreHeatFailed", M::PreHeat, 3, R::Failed, false, true, "0", "0", false},
        ResultCase{"ReportSent", M::StatusReport, 2, R::Sent, true, true, "1", "1", false},
        ResultCase{"ReportCancelled", M::StatusReport, 2, R::Cancelled, false, true, "1", "1",
                   false},
        ResultCase{"ReportFailed", M::StatusReport, 2, R::Failed, false, false, "1", "1", false},
        ResultCase{"DemoCancelled", M::DemonstrationPreHeat, 2, R::Cancelled, false, true, "0", "0",
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// The charging screen's chargingStep flip ("1" → "0", anything else → "1"), stored and taken
// as chagestatus; the climate member leaves both alone.
TEST_F(SmsFallbackTest, SentFlipsTheStoredChargingStep) {
    // The stored number 1 flips like the text "1"; an unset step, like "2" or "0", becomes "1".
    const struct {
        kit::Value before;
        const char* after;
    } cases[] = {{"2", "1"}, {"1", "0"}, {kit::Value(), "1"}, {1, "0"}, {"0", "1"}};
    for (const auto& c : cases) {
        // storeVehicle does not write chargingStep; the store just below sets the case's value.
        storeVehicle();
        store(KJPreferenceKey::chargingStep, c.before);
        auto s = screen(SmsFamilyMember::Charging);
        finish(*s, MessageComposeResult::Sent);
        EXPECT_EQ(stored(KJPreferenceKey::chargingStep), kit::Value(c.after)) << c.after;
        EXPECT_EQ(s->chagestatus(), QString::fromLatin1(c.after));
        EXPECT_EQ(s->pollingAtSentHook, false) << "the screen's own step runs before the poll";
        // Each iteration's poll is ended here, so later request counts stay per screen.
        s->invalidTimer();
    }

    // Stored again, since the last loop case left "0".
    store(KJPreferenceKey::chargingStep, "2");
    auto climate = screen(SmsFamilyMember::Climate);
    finish(*climate, MessageComposeResult::Sent);
    EXPECT_EQ(stored(KJPreferenceKey::chargingStep), kit::Value("2"));
    // The climate member never sets chagestatus, so the QString stays null rather than empty.
    EXPECT_TRUE(climate->chagestatus().isNull());
    climate->invalidTimer();
}

TEST_F(SmsFallbackTest, OtherResultOnlyDismisses) {
    storeVehicle();
    auto s = screen(SmsFamilyMember::Charging);
    s->setChagestatus(QStringLiteral("1"));
    // 7 names none of the results, so the screen only dismisses.
    finish(*s, MessageComposeResult(7));
    EXPECT_FALSE(s->presentedViewController());
    // Only the hide notification from presenting: this dismissal posts no ShowNavigationBar.
    EXPECT_EQ(posted(), QStringList{"HiddenNavigationBar"});
    // The flags and the poll are left as they were.
    EXPECT_EQ(s->chagestatus(), QStringLiteral("1"));
    EXPECT_FALSE(s->isPolling());
}

// --- The poll ----------------------------------------------------------------------------------

// One poll at once after each sent message, then every 10 seconds after the latest one; a
// second message replaces the running poll. Each poll reads the unit afresh.
TEST_F(SmsFallbackTest, SecondMessageReplacesThePoll) {
    storeVehicle();
    auto s = screen(SmsFamilyMember::Charging);
    finish(*s, MessageComposeResult::Sent); // settle() moved the clock by 1 s
    ASSERT_TRUE(pollsReach(1));
    // Kept so the test can check that the second message invalidated this timer.
    const auto first = s->timer();
    // With the 1 s of the dismissal's settle, the second send happens at t = 5.
    clock().advance(4);
    finish(*s, MessageComposeResult::Sent); // t = 6
    ASSERT_TRUE(pollsReach(2));
    EXPECT_FALSE(first->isValid());
    EXPECT_TRUE(s->isPolling());

    clock().advance(8.9); // t = 14.9: the first poll would have ticked at 11
    EXPECT_TRUE(pollsReach(2));
    // Changed between ticks, so the third poll shows that each tick reads the store again.
    store(KJPreferenceKey::devicePID, "865312040020003");
    clock().advance(0.1); // t = 15: 10 s after the second send (at 5 + the dismissal's 1 s)
    ASSERT_TRUE(pollsReach(3));
    EXPECT_EQ(server().lastRequest().queryValue("devicePID"), "865312040020003");
    // t = 25, the next 10 s tick.
    clock().advance(10);
    EXPECT_TRUE(pollsReach(4));
    // The phone number is also read from the store.
    EXPECT_EQ(server().lastRequest().queryValue("phoneNumber"), "13800138000");
    s->invalidTimer();
}

// A poll that keeps failing shows the dispatcher's alert once, however long the service fails;
// once the user has closed it, the next failure shows it again.
TEST_F(SmsFallbackTest, FailingPollShowsOneAlert) {
    storeVehicle();
    // Every poll is answered with HTTP 500.
    server().on(servicePath(kPoll), ScriptedResponse::json("{}", 500));
    auto s = screen(SmsFamilyMember::Charging);
    finish(*s, MessageComposeResult::Sent);
    for (int polls = 1; polls <= 7; ++polls) { // at once, then every 10 s for 60 s
        ASSERT_TRUE(pollsReach(polls));
        // Lets each failure's alert appear before the clock moves on.
        ASSERT_TRUE(waitUntil(testing_support::engineIdle));
        if (polls < 7)
            clock().advance(SmsFallbackViewController::kReplyPollInterval);
    }
    // Seven failures, a single alert.
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("提示"));

    // Closing the alert is what lets the next failure show a new one.
    ASSERT_TRUE(pressAlert(0));
    clock().advance(SmsFallbackViewController::kReplyPollInterval);
    ASSERT_TRUE(pollsReach(8));
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 2; }));
    EXPECT_EQ(alerts()[1].message, alerts()[0].message);
    s->invalidTimer();
}

// A poll with an unset value is never sent; the poll goes on and tries again.
TEST_F(SmsFallbackTest, PollWithoutStoredPhoneKeepsTicking) {
    storeVehicle();
    // With the phone number unset, no poll request is sent, yet the timer keeps running.
    store(KJPreferenceKey::phone, kit::Value());
    auto s = screen(SmsFamilyMember::Climate);
    finish(*s, MessageComposeResult::Sent);
    clock().advance(30);
    EXPECT_TRUE(pollsReach(0));
    EXPECT_TRUE(s->isPolling());
    store(KJPreferenceKey::phone, "13800138000");
    // Once the number is stored, the next tick sends the request.
    clock().advance(10);
    EXPECT_TRUE(pollsReach(1));
    s->invalidTimer();
}

// Termination stops the poll of every screen; until then the poll keeps its screen alive.
TEST_F(SmsFallbackTest, TerminationStopsEveryPoll) {
    storeVehicle();
    std::weak_ptr<PanelScreen> charging;
    std::weak_ptr<PanelScreen> climate;
    {
        auto a = screen(SmsFamilyMember::Charging);
        auto b = screen(SmsFamilyMember::Climate);
        finish(*a, MessageComposeResult::Sent);
        finish(*b, MessageComposeResult::Sent);
        charging = a;
        climate = b;
    }
    // One immediate poll from each screen; after 10 s each has ticked once more, four in all.
    ASSERT_TRUE(pollsReach(2));
    clock().advance(10);
    ASSERT_TRUE(pollsReach(4));
    ASSERT_FALSE(charging.expired()) << "the poll holds its screen";
    ASSERT_FALSE(climate.expired());

    // Terminating the application releases both screens at once and stops their timers.
    kit::Application::shared().terminate();
    EXPECT_TRUE(charging.expired());
    EXPECT_TRUE(climate.expired());
    // 30 s with no new request confirms that no timer outlived termination.
    clock().advance(30);
    EXPECT_TRUE(pollsReach(4));
}

struct BannerCase {
    const char* name;
    QByteArray answer;
    const char* banner; // nullptr: none
};

class ReplyBannerTest : public SmsFallbackTest, public testing::WithParamInterface<BannerCase> {};

TEST_P(ReplyBannerTest, RepliesJoinedWithAmpersand) {
    // The handler is called directly, so no vehicle or server request is needed.
    auto s = screen(SmsFamilyMember::Charging);
    s->bgReceiveMessageRequestFinish(kit::Value::fromJson(GetParam().answer));
    const auto banners = kit::Banner::visibleBanners();
    if (!GetParam().banner) {
        EXPECT_TRUE(banners.empty());
        return;
    }
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0]->text(), QString::fromUtf8(GetParam().banner));
    // The banner stays on screen.
    EXPECT_TRUE(banners[0]->isStaying());
}

QByteArray pollAnswer(const QByteArray& typedObject) {
    // Wraps a typedObject in the resultTypper envelope with objectType 7 that the poll handler
    // reads.
    return R"({"resultTypper":{"objectType":7,"typedObject":)" + typedObject + "}}";
}

// Items without a text or number responseString are skipped: empty objects, bare strings and
// nulls. A number is shown as text. A list that is not an array, a missing or text typedObject, or
// a plain status envelope shows no banner.
INSTANTIATE_TEST_SUITE_P(
    Answers, ReplyBannerTest,
    testing::Values(
        BannerCase{"TwoReplies",
                   pollAnswer(R"({"resultList":[{"responseString":"A"},{"responseString":"B"}]})"),
                   "A&B"},
        BannerCase{"OneReply", pollAnswer(R"({"resultList":[{"responseString":"充电已开始"}]})"),
                   "充电已开始"},
        BannerCase{"SkipsWithout",
                   pollAnswer(R"({"resultList":[{"responseString":"A"},{},"x",)"
                              R"({"responseString":null},{"responseString":"B"}]})"),
                   "A&B"},
        BannerCase{"NumberReply", pollAnswer(R"({"resultList":[{"responseString":42}]})"), "42"},
        BannerCase{"EmptyList", pollAnswer(R"({"resultList":[]})"), nullptr},
        BannerCase{"ListIsAnObject", pollAnswer(R"({"resultList":{"responseString":"A"}})"),
                   nullptr},
        BannerCase{"NoTypedObject", R"({"resultTypper":{"objectType":7}})", nullptr},
        BannerCase{"TypedObjectIsText", pollAnswer(R"("A")"), nullptr},
        BannerCase{"StatusEnvelope", R"({"statusCode":"200"})", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The report --------------------------------------------------------------------------------

TEST_F(SmsFallbackTest, ReportFailsOnlyUnderItsOwnMember) {
    // Any member's screen works here; the report handler is fed directly.
    auto s = screen(SmsFamilyMember::Charging);
    const struct {
        QByteArray answer;
        bool alert;
    } cases[] = {
        {R"({"remoteSMSControl.do":{"objectType":6,"typedObject":{"resultCode":2}}})", true},
        {R"({"remoteSMSControl.do":{"typedObject":{"resultCode":"2"}}})", true},
        {R"({"remoteSMSControl.do":{"typedObject":{"resultCode":1}}})", false},
        {R"({"resultTypper":{"objectType":6,"typedObject":{"resultCode":2}}})", false},
        {R"({"remoteSMSControl.do":{"typedObject":"2"}})", false},
        {"not json", false},
    };
    for (const auto& c : cases) {
        // Both calls are needed so that each case sees only its own alert, not the one left by the
        // case before.
        kit::AlertView::dismissAll(); // the alert before, which may read the same
        clearAlerts();
        s->remoteSMSControlRequestFinish(kit::Value::fromJson(c.answer));
        EXPECT_EQ(alertMessages(),
                  c.alert ? QStringList{QStringLiteral("执行失败！")} : QStringList())
            << c.answer.toStdString();
    }
}

// A report with a message text leaves as a "GET" with exactly its four keys; the climate member
// reports "74", the others "72".
TEST_F(SmsFallbackTest, ReportWireCarriesTheMembersControlType) {
    storeVehicle();
    for (const auto& [member, type] : {std::pair{SmsFamilyMember::DemonstrationPreHeat, "72"},
                                       std::pair{SmsFamilyMember::Climate, "74"}}) {
        // Counting starts afresh for each member.
        server().clearRequests();
        auto s = screen(member);
        s->setSmsContent(QStringLiteral("EVR#4348470A#D6"));
        finish(*s, MessageComposeResult::Sent);
        ASSERT_TRUE(waitUntil([&] { return requestsFor(kReport) == 1; }));
        // Poll requests are in the list too; only the report is checked.
        for (const auto& request : server().requests()) {
            if (request.path != servicePath(kReport))
                continue;
            EXPECT_EQ(request.method, "GET");
            const QStringList keys = request.queryKeys();
            // Exactly the four keys plus the common ones, no more.
            EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()),
                      sms_testing::withCommonKeys(
                          {"devicePID", "phoneNumber", "controlSMSType", "smsContent"}));
            EXPECT_EQ(request.queryValue("controlSMSType"), QString::fromLatin1(type));
            EXPECT_EQ(request.queryValue("smsContent"), "EVR#4348470A#D6");
            EXPECT_EQ(request.queryValue("devicePID"), "865312040020001");
            EXPECT_EQ(request.queryValue("phoneNumber"), "13800138000");
        }
        // The sent message started a poll, and it is ended before the next member.
        s->invalidTimer();
    }
}

// Through the wire: a poll answered with two replies shows them in one staying banner.
TEST_F(SmsFallbackTest, PolledRepliesReachTheBanner) {
    storeVehicle();
    // Every poll is answered with two replies.
    server().on(servicePath(kPoll),
                ScriptedResponse::json(pollAnswer(
                    R"({"resultList":[{"responseString":"A"},{"responseString":"B"}]})")));
    auto s = screen(SmsFamilyMember::Charging);
    finish(*s, MessageComposeResult::Sent);
    // The banner only appears once the poll's answer has been handled.
    ASSERT_TRUE(waitUntil([] { return !kit::Banner::visibleBanners().empty(); }));
    EXPECT_EQ(kit::Banner::visibleBanners().front()->text(), QStringLiteral("A&B"));
    s->invalidTimer();
}

} // namespace
