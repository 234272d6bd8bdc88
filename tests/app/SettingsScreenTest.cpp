// The winter pre-heat screen: load and the vehicle-type test, the shown time and its half-hour
// steps, the date and time picks, the confirmation popup, the 24-hour rule, the booking and
// cancel on the wire with their answers, and the composer result of this member of the
// text-message family.

#include "tests/app/CommandScreenFixture.h"

#include "app/KJSettingsViewController.h"

#include "kit/components/DatePicker.h"
#include "kit/components/ModalPopup.h"
#include "kit/messaging/MessageComposer.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "service/KJUTilePrject.h"

#include <QRegularExpression>

#include <optional>

namespace {

using testing_support::ScriptedResponse;
using Wheel = kit::DatePicker::Wheel;

const QString kTooLate = QStringLiteral("预约时间超过24小时，无法进行远程控制！");
const QString kStarted = QStringLiteral("冬季预热预约已经开始");
const QString kEnded = QStringLiteral("冬季预热预约已经结束");
const QByteArray kAccepted = R"({"statusCode":"200","responseCode":1})";
const QByteArray kRefused = R"({"statusCode":"503","responseCode":0})";

constexpr double kDay = 86400;
constexpr double kHour = 3600;

// The visible panels.
struct Panels {
    bool view1;
    bool view2;
    bool view3;
    bool operator==(const Panels&) const = default;
};
void PrintTo(const Panels& p, std::ostream* os) {
    *os << "{" << p.view1 << ", " << p.view2 << ", " << p.view3 << "}";
}

class SettingsScreenTest : public testing_support::CommandScreenFixture {
protected:
    // The pre-heat screen, loaded in a navigation stack on the window and shown as the tab
    // container shows it for hotMrgModeState.
    std::shared_ptr<KJSettingsViewController> showSettings(const char* hotMrgModeState = "0") {
        auto settings =
            instantiate<KJSettingsViewController>(QStringLiteral("KJSettingsViewController"));
        EXPECT_TRUE(settings);
        m_navigation = showInNavigation(settings);
        const bool booked = QString::fromLatin1(hotMrgModeState) != u"0";
        settings->view2()->setVisible(booked);
        settings->view3()->hide();
        settings->view1()->setVisible(!booked);
        settings->setChagestatus(booked ? QStringLiteral("0") : QStringLiteral("1"));
        settings->setMainCheck(QStringLiteral("1"));
        return settings;
    }

    static Panels panels(KJSettingsViewController& s) {
        return {s.view1()->isVisibleTo(s.view()), s.view2()->isVisibleTo(s.view()),
                s.view3()->isVisibleTo(s.view())};
    }
    static void press(KJSettingsViewController& s, int tag) {
        auto* button = kit::viewWithTag<kit::Button>(s.view(), tag);
        ASSERT_TRUE(button) << tag;
        // A hidden button's action is still the screen's: press it through its action.
        if (button->isVisibleTo(s.view()))
            button->tap();
        else
            s.btnClick(button);
    }

    std::shared_ptr<kit::DatePicker> picker() const {
        return std::dynamic_pointer_cast<kit::DatePicker>(m_navigation->presentedViewController());
    }
    // Opens the picker of tag (106 date, 107 time), turns its wheels and confirms.
    void pick(KJSettingsViewController& s, int tag, std::vector<std::pair<Wheel, int>> turns) {
        press(s, tag);
        auto p = picker();
        ASSERT_TRUE(p);
        for (const auto& [wheel, value] : turns)
            ASSERT_TRUE(p->setValue(wheel, value)) << int(wheel) << " " << value;
        p->confirm();
        ASSERT_FALSE(picker());
    }
    // Books at the level of tag (100 high, 101 low) through the popup's second row.
    void book(KJSettingsViewController& s, int tag) {
        press(s, tag);
        ASSERT_TRUE(s.heatmgrTable());
        s.heatmgrTable()->selectRow({0, 1});
    }

    static QByteArray command(const char* kind) {
        return servicePath(QByteArray("smsctrl/v1/") + kind + "/u1/");
    }
    // The commands of that kind the server received, in order.
    std::vector<testing_support::RecordedRequest> commands(const char* kind) {
        std::vector<testing_support::RecordedRequest> out;
        for (const auto& request : server().requests())
            if (request.path.startsWith(command(kind)))
                out.push_back(request);
        return out;
    }

    std::shared_ptr<kit::NavigationController> m_navigation;
};

// "cpright" as its hexadecimal text's first two characters say: "1f", "1e" and "39" hide the
// date, time and level buttons and show the tip. A value of 1 to 15 has one hexadecimal digit
// and keeps the buttons.
TEST_F(SettingsScreenTest, VehicleTypes) {
    struct Case {
        kit::Value cpright;
        bool carType;
        QString hex;
    };
    const Case cases[] = {
        {qint64(31), true, "1f"},
        {qint64(500), true, "1f4"},
        {qint64(7936), true, "1f00"},
        {qint64(57), true, "39"},
        {"7936", true, "1f00"},
        {qint64(480), true, "1e0"},
        {qint64(255), false, "ff"},
        {qint64(-1), false, "ffffffffffffffff"},
        {qint64(0), false, ""},
        {kit::Value(), false, ""},
        {"", false, ""},
        {qint64(15), false, "f"},
        {qint64(1), false, "1"},
        {"31.9", true, "1f"},
        {"abc", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpright.description().toStdString());
        KJUTilePrject::saveDataToUserDefaulter(c.cpright, KJPreferenceKey::cpright);
        auto s = instantiate<KJSettingsViewController>(QStringLiteral("KJSettingsViewController"));
        s->view();
        EXPECT_EQ(s->isCarType(), c.carType);
        EXPECT_EQ(s->hexString(), c.hex);
        EXPECT_EQ(s->chageLbl()->isHidden(), c.carType);
        EXPECT_FALSE(s->img()->isHidden());
        for (QWidget* control :
             {static_cast<QWidget*>(s->year()), static_cast<QWidget*>(s->time()),
              static_cast<QWidget*>(s->hightStall()), static_cast<QWidget*>(s->lowStall())})
            EXPECT_EQ(control->isHidden(), c.carType) << control->objectName().toStdString();
        EXPECT_EQ(s->TipLable()->isHidden(), !c.carType);
        // A press shows chageLbl again.
        press(*s, KJSettingsViewController::kLaterTag);
        EXPECT_FALSE(s->chageLbl()->isHidden());
    }
}

// Load: panels, fields, the label's font and the time now on the label and both buttons; the
// half-hour steps forward and back, never below the count of steps taken since load.
TEST_F(SettingsScreenTest, LoadAndTheShownTime) {
    clock().advance(5 * kHour + 7 * 60); // 13:07
    auto s = showSettings();
    EXPECT_EQ(panels(*s), (Panels{true, false, false}));
    EXPECT_TRUE(s->isHighControl());
    EXPECT_EQ(s->number(), 0);
    EXPECT_FALSE(s->SMSCharge());
    EXPECT_EQ(s->heatmgrArray(),
              (QStringList{QStringLiteral("取消操作"), QStringLiteral("立即开启预约")}));
    EXPECT_EQ(s->labeltime()->font().pixelSize(), 16);
    EXPECT_TRUE(s->labeltime()->font().bold());
    EXPECT_EQ(s->labeltime()->text(), QStringLiteral("2026年01月01日13:07"));
    EXPECT_EQ(s->year()->title(), QStringLiteral("2026年01月01日"));
    EXPECT_EQ(s->time()->title(), QStringLiteral("13:07"));
    EXPECT_TRUE(s->stringIntyear().isEmpty());

    press(*s, KJSettingsViewController::kEarlierTag); // number 0: nothing
    EXPECT_EQ(s->labeltime()->text(), QStringLiteral("2026年01月01日13:07"));
    press(*s, KJSettingsViewController::kLaterTag);
    press(*s, KJSettingsViewController::kLaterTag);
    EXPECT_EQ(s->number(), 2);
    EXPECT_EQ(s->labeltime()->text(), QStringLiteral("2026年01月01日14:07"));
    EXPECT_EQ(s->time()->title(), QStringLiteral("13:07")); // the buttons do not follow

    // A pick resets the shown time to now; the count stays, so two steps back go below now.
    clock().advance(11 * kHour); // 2026-01-02 00:07
    pick(*s, KJSettingsViewController::kTimeTag, {});
    EXPECT_EQ(s->labeltime()->text(), QStringLiteral("2026年01月02日00:07"));
    EXPECT_EQ(s->number(), 2);
    press(*s, KJSettingsViewController::kEarlierTag);
    press(*s, KJSettingsViewController::kEarlierTag);
    EXPECT_EQ(s->labeltime()->text(), QStringLiteral("2026年01月01日23:07"));
    press(*s, KJSettingsViewController::kEarlierTag);
    EXPECT_EQ(s->number(), 0);
    EXPECT_EQ(s->labeltime()->text(), QStringLiteral("2026年01月01日23:07"));
}

// A pick stores all five fields from the picker's report and shows them unpadded: a date pick
// carries the time of the moment the picker opened, a time pick that moment's date.
TEST_F(SettingsScreenTest, DateAndTimePicks) {
    clock().advance(5 * 60); // 08:05
    auto s = showSettings();
    press(*s, KJSettingsViewController::kDateTag);
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->title(), QStringLiteral("设置时间"));
    EXPECT_TRUE(picker()->showsShade());
    EXPECT_EQ(picker()->mode(), kit::DatePicker::Mode::Date);
    picker()->cancel();
    EXPECT_TRUE(s->stringIntyear().isEmpty());
    EXPECT_EQ(s->year()->title(), QStringLiteral("2026年01月01日"));

    pick(*s, KJSettingsViewController::kDateTag, {{Wheel::Month, 3}, {Wheel::Day, 5}});
    EXPECT_EQ(s->year()->title(), QStringLiteral("2026年3月5日"));
    EXPECT_EQ(s->time()->title(), QStringLiteral("8:05"));
    EXPECT_EQ((QStringList{s->stringIntyear(), s->stringIntmonth(), s->stringIntday(),
                           s->stringInthour(), s->stringIntmin()}),
              (QStringList{"2026", "3", "5", "8", "5"}));

    clock().advance(kDay + 2 * kHour); // 2026-01-02 10:05
    press(*s, KJSettingsViewController::kTimeTag);
    ASSERT_TRUE(picker());
    EXPECT_EQ(picker()->mode(), kit::DatePicker::Mode::Time);
    clock().advance(60); // the date and time are those of the opening
    picker()->setValue(Wheel::Hour, 22);
    picker()->setValue(Wheel::Minute, 17);
    picker()->confirm();
    EXPECT_EQ(s->year()->title(), QStringLiteral("2026年1月2日"));
    EXPECT_EQ(s->time()->title(), QStringLiteral("22:17"));
    EXPECT_EQ((QStringList{s->stringIntyear(), s->stringIntmonth(), s->stringIntday(),
                           s->stringInthour(), s->stringIntmin()}),
              (QStringList{"2026", "1", "2", "22", "17"}));
    EXPECT_EQ(s->labeltime()->text(), QStringLiteral("2026年01月02日10:06"));

    // titleHandler: date wheels, no shade, the picker's own name as title.
    s->titleHandler();
    ASSERT_TRUE(picker());
    EXPECT_FALSE(picker()->showsShade());
    EXPECT_EQ(picker()->mode(), kit::DatePicker::Mode::Date);
    EXPECT_EQ(picker()->title(), QStringLiteral("DatePicker"));
    picker()->cancel();
}

// The 24-hour rule on its own: the delay of the picked fields from now in seconds, in signed
// 32-bit arithmetic; another year or month with anything picked, or more than 86400 s, refuses.
TEST_F(SettingsScreenTest, TwentyFourHourRule) {
    using P = KJSettingsViewController::Picked;
    struct Case {
        const char* what;
        P picked;
        P now;
        std::optional<qint32> delay;
    };
    const P now{2026, 1, 1, 8, 0};
    const Case cases[] = {
        {"nothing picked", {0, 0, 0, 0, 0}, now, -(1 * 86400 + 8 * 3600)},
        {"earlier today", {2026, 1, 1, 7, 0}, now, -3600},
        {"exactly a day ahead", {2026, 1, 2, 8, 0}, now, 86400},
        {"a minute more", {2026, 1, 2, 8, 1}, now, std::nullopt},
        {"two days ahead", {2026, 1, 3, 8, 0}, now, std::nullopt},
        {"next month, hours ahead", {2026, 2, 1, 6, 0}, {2026, 1, 31, 22, 0}, std::nullopt},
        {"next year", {2027, 1, 1, 6, 0}, {2026, 12, 31, 22, 0}, std::nullopt},
        {"only a year picked", {2027, 0, 0, 0, 0}, now, std::nullopt},
        {"last month, earlier", {2025, 12, 31, 9, 0}, now, std::nullopt},
        {"a day so far ahead that the seconds wrap below zero",
         {2026, 1, 24857, 8, 0},
         now,
         qint32(-2147408896)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KJSettingsViewController::bookingDelay(c.picked, c.now), c.delay);
    }
}

// The booking through the popup for picks on the manual clock: sent with its fixed texts, or
// refused with the alert; the choice's own steps run either way.
TEST_F(SettingsScreenTest, BookingSentOrRefused) {
    struct Case {
        const char* what;
        double at; // seconds from the test's start at which the screen is made
        int level; // tag 100 or 101
        std::vector<std::pair<int, std::vector<std::pair<Wheel, int>>>> picks;
        bool sent;
    };
    const Case cases[] = {
        {"nothing picked", 0, KJSettingsViewController::kHighTag, {}, true},
        {"earlier today",
         0,
         KJSettingsViewController::kLowTag,
         {{KJSettingsViewController::kTimeTag, {{Wheel::Hour, 7}}}},
         true},
        {"exactly a day ahead",
         0,
         KJSettingsViewController::kHighTag,
         {{KJSettingsViewController::kDateTag, {{Wheel::Day, 2}}}},
         true},
        {"two days ahead",
         0,
         KJSettingsViewController::kHighTag,
         {{KJSettingsViewController::kDateTag, {{Wheel::Day, 3}}}},
         false},
        {"two days ahead, then a time pick: today's date",
         0,
         KJSettingsViewController::kHighTag,
         {{KJSettingsViewController::kDateTag, {{Wheel::Day, 3}}},
          {KJSettingsViewController::kTimeTag, {{Wheel::Hour, 9}}}},
         true},
        {"next month, exactly a day ahead",
         30 * kDay + 14 * kHour,
         KJSettingsViewController::kLowTag,
         {{KJSettingsViewController::kDateTag, {{Wheel::Month, 2}, {Wheel::Day, 1}}}},
         false},
        {"next month, then a time pick: today's date",
         30 * kDay + 14 * kHour,
         KJSettingsViewController::kLowTag,
         {{KJSettingsViewController::kDateTag, {{Wheel::Month, 2}, {Wheel::Day, 1}}},
          {KJSettingsViewController::kTimeTag, {{Wheel::Hour, 6}}}},
         true},
    };
    server().setDefault(ScriptedResponse::json(kAccepted));
    const QDateTime start = clock().now();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clock().advance(c.at - double(start.secsTo(clock().now())));
        auto s = showSettings();
        for (const auto& [tag, turns] : c.picks)
            pick(*s, tag, turns);
        clearAlerts();
        const std::size_t before = commands("bookheatmgr").size();
        book(*s, c.level);
        EXPECT_FALSE(kit::ModalPopup::shared().isShowing());
        EXPECT_EQ(s->isLabelStart()->text(), kStarted);
        EXPECT_EQ(s->chagestatus(), QStringLiteral("0")); // "1" toggled
        EXPECT_EQ(s->canelORyes(), QStringLiteral("0"));
        EXPECT_EQ(s->isHighControl(), c.level == KJSettingsViewController::kHighTag);
        if (c.sent) {
            ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
            ASSERT_EQ(commands("bookheatmgr").size(), before + 1);
            const kit::Value body = kit::Value::fromJson(commands("bookheatmgr").back().body);
            const bool high = c.level == KJSettingsViewController::kHighTag;
            EXPECT_EQ(body["delaySeconds"], kit::Value(high ? "9" : "20"));
            EXPECT_EQ(body["level"], kit::Value(high ? "h" : "l"));
            EXPECT_EQ(alertMessages(), QStringList{high ? QStringLiteral("热管理高档预约开启！")
                                                        : QStringLiteral("热管理低档预约开启！")});
        } else {
            EXPECT_EQ(alertMessages(), QStringList{kTooLate});
            EXPECT_TRUE(waitUntil(testing_support::engineIdle));
            EXPECT_EQ(commands("bookheatmgr").size(), before);
        }
        kit::AlertView::dismissAll();
    }
}

// Row 0 of the popup only closes it; the popup's title and rows.
TEST_F(SettingsScreenTest, PopupRowZeroOnlyCloses) {
    auto s = showSettings();
    s->isLabelStart()->setText(QStringLiteral("x"));
    s->setCanelORyes(QStringLiteral("1"));
    press(*s, KJSettingsViewController::kLowTag);
    ASSERT_TRUE(kit::ModalPopup::shared().isShowing());
    EXPECT_FALSE(s->isHighControl());
    EXPECT_EQ(kit::ModalPopup::shared().content()->size(), QSize(280, 150));
    auto* title =
        kit::ModalPopup::shared().content()->findChild<kit::Label*>(QStringLiteral("choiceTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("您确定要开始冬季预热预约吗？"));
    EXPECT_EQ(s->heatmgrTable()->cellForRow({0, 1})->textLabel()->text(),
              QStringLiteral("立即开启预约"));
    s->heatmgrTable()->selectRow({0, 0});
    EXPECT_FALSE(kit::ModalPopup::shared().isShowing());
    EXPECT_TRUE(waitUntil(testing_support::engineIdle));
    EXPECT_EQ(server().requestCount(), 0);
    EXPECT_EQ(s->isLabelStart()->text(), QStringLiteral("x"));
    EXPECT_EQ(s->chagestatus(), QStringLiteral("1"));
    EXPECT_EQ(s->canelORyes(), QStringLiteral("1"));
}

// The booking and cancel on the wire: method, path with the stored user and six digits, and
// exactly the record's keys.
TEST_F(SettingsScreenTest, BookingAndCancelOnTheWire) {
    server().setDefault(ScriptedResponse::json(kAccepted));
    auto s = showSettings();
    // One after the other: two calls in flight may be answered in either order.
    book(*s, KJSettingsViewController::kLowTag);
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 1; }));
    press(*s, KJSettingsViewController::kCancelTag);
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 2; }));
    EXPECT_EQ(alertMessages(), (QStringList{QStringLiteral("热管理低档预约开启！"),
                                            QStringLiteral("热管理已经关闭！")}));

    struct Case {
        const char* kind;
        QStringList keys;
    };
    const Case cases[] = {
        {"bookheatmgr",
         {"autoId", "date", "delaySeconds", "devicePID", "deviceType", "level", "requestApi",
          "requetType", "userId"}},
        {"cancelheatmgr",
         {"autoId", "date", "devicePID", "deviceType", "requestApi", "requetType", "userId"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const auto requests = commands(c.kind);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_TRUE(QRegularExpression(
                        QStringLiteral("^%1[0-9]{6}$").arg(QString::fromLatin1(command(c.kind))))
                        .match(QString::fromLatin1(requests[0].path))
                        .hasMatch())
            << requests[0].path.toStdString();
        const kit::Value body = kit::Value::fromJson(requests[0].body);
        QStringList keys;
        for (const auto& [key, value] : body.dictionary())
            keys << key;
        keys.sort();
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(body["devicePID"], kit::Value("T-1"));
        EXPECT_EQ(body["autoId"], kit::Value(2001));
        EXPECT_EQ(body["userId"], kit::Value("u1"));
        EXPECT_EQ(body["requetType"], kit::Value("POST"));
    }
}

// The booking's answers at both levels: a refusal goes to the fallback, which switches to view3
// with the picture just before the composer; a failed transfer adds "无法进行远程控制！" to the
// dispatcher's alert at the high level only.
TEST_F(SettingsScreenTest, BookingAnswers) {
    struct Case {
        const char* what;
        int level;
        ScriptedResponse answer;
        const char* connectType;
        QStringList alerts;
        bool composer;
        Panels after;
    };
    const Panels unchanged{true, false, false};
    const QString network = QStringLiteral("车辆当前网络环境差，无法进行远程控制！");
    const Case cases[] = {
        {"high, refused, poor network",
         KJSettingsViewController::kHighTag,
         ScriptedResponse::json(kRefused),
         "2",
         {network},
         false,
         unchanged},
        {"low, refused, reachable",
         KJSettingsViewController::kLowTag,
         ScriptedResponse::json(kRefused),
         "3",
         {},
         true,
         {false, false, true}},
        {"high, not JSON, reachable",
         KJSettingsViewController::kHighTag,
         ScriptedResponse::text("oops"),
         "1",
         {},
         true,
         {false, false, true}},
        {"high, failed transfer",
         KJSettingsViewController::kHighTag,
         ScriptedResponse::json("{}", 500),
         "1",
         {QStringLiteral("无法进行远程控制！"), ""},
         false,
         unchanged},
        {"low, failed transfer",
         KJSettingsViewController::kLowTag,
         ScriptedResponse::json("{}", 500),
         "1",
         {""},
         false,
         unchanged},
    };
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("1064800001"), KJPreferenceKey::simCode);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KJUTilePrject::saveDataToUserDefaulter(QString::fromLatin1(c.connectType),
                                               KJPreferenceKey::connectType);
        auto s = showSettings();
        s->img()->hide();
        clearAlerts();
        server().setDefault(c.answer); // the path ends in random digits
        book(*s, c.level);
        if (c.composer) {
            ASSERT_TRUE(waitUntil([&] { return composerOf(*s) != nullptr; }));
            EXPECT_FALSE(s->img()->isHidden());
            EXPECT_EQ(composerOf(*s)->recipients(), QStringList{QStringLiteral("1064800001")});
        } else {
            ASSERT_TRUE(waitUntil([&] { return int(alerts().size()) == int(c.alerts.size()); }));
            EXPECT_TRUE(waitUntil(testing_support::engineIdle));
            ASSERT_EQ(alerts().size(), std::size_t(c.alerts.size()));
            for (int i = 0; i < c.alerts.size(); ++i) {
                if (c.alerts[i].isEmpty()) {
                    EXPECT_EQ(alerts()[std::size_t(i)].title, QStringLiteral("提示"));
                } else {
                    EXPECT_EQ(alerts()[std::size_t(i)].title, QStringLiteral("温馨提示"));
                    EXPECT_EQ(alerts()[std::size_t(i)].message, c.alerts[i]);
                }
            }
            EXPECT_FALSE(composerOf(*s));
        }
        EXPECT_EQ(panels(*s), c.after);
        kit::AlertView::dismissAll();
    }
}

// The cancel shows only view3 with "冬季预热预约已经结束" at once, and keeps it when the service
// refuses (the fallback's alert) or accepts ("热管理已经关闭！").
TEST_F(SettingsScreenTest, Cancel) {
    struct Case {
        const char* hotMrgModeState;
        QByteArray answer;
        QString alert;
    };
    const Case cases[] = {
        {"1", kAccepted, QStringLiteral("热管理已经关闭！")},
        {"0", kRefused, QStringLiteral("车辆当前网络环境差，无法进行远程控制！")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hotMrgModeState);
        auto s = showSettings(c.hotMrgModeState);
        clearAlerts();
        server().setDefault(ScriptedResponse::json(c.answer)); // the path ends in random digits
        press(*s, KJSettingsViewController::kCancelTag);
        EXPECT_EQ(panels(*s), (Panels{false, false, true}));
        EXPECT_EQ(s->isLabelStart()->text(), kEnded);
        EXPECT_FALSE(s->isLabelStart()->isHidden());
        EXPECT_FALSE(s->SMSCharge());
        ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
        EXPECT_EQ(alertMessages(), QStringList{c.alert});
        EXPECT_EQ(panels(*s), (Panels{false, false, true}));
        kit::AlertView::dismissAll();
    }
}

// The composer's result on this screen: sent with mainCheck "1" sets SMSCharge (mainCheck
// becomes "0"), flips "chargingStep" and shows view3 alone, so the return button then shows
// view2; sent with mainCheck "0" clears it, and the return button shows view1. Cancelled sets
// chagestatus "0" and flips canelORyes, the panels stay.
TEST_F(SettingsScreenTest, ComposerResult) {
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("1064800001"), KJPreferenceKey::simCode);
    struct Case {
        const char* mainCheck;
        const char* chargingStep;
        bool smsCharge;
        const char* storedAfter;
        Panels afterReturn;
    };
    const Case cases[] = {
        {"1", "1", true, "0", {false, true, false}},
        {"0", "2", false, "1", {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainCheck);
        KJUTilePrject::saveDataToUserDefaulter(QString::fromLatin1(c.chargingStep),
                                               KJPreferenceKey::chargingStep);
        auto s = showSettings();
        s->setMainCheck(QString::fromLatin1(c.mainCheck));
        s->sendSMS(QString());
        settle();
        ASSERT_TRUE(composerOf(*s));
        s->messageComposeViewController(*composerOf(*s), kit::MessageComposeResult::Sent);
        settle();
        EXPECT_EQ(s->SMSCharge(), c.smsCharge);
        EXPECT_EQ(s->mainCheck(), QStringLiteral("0"));
        EXPECT_EQ(KJUTilePrject::receiveValueForKey(KJPreferenceKey::chargingStep),
                  kit::Value(c.storedAfter));
        EXPECT_EQ(s->chagestatus(), QString::fromLatin1(c.storedAfter));
        EXPECT_EQ(panels(*s), (Panels{false, false, true}));
        EXPECT_TRUE(s->isPolling());
        press(*s, KJSettingsViewController::kPanelTag);
        EXPECT_EQ(panels(*s), c.afterReturn);
        s->invalidTimer();
        ASSERT_TRUE(waitUntil([&] { return server().requestCount() >= 1; }));
    }

    auto s = showSettings();
    s->setCanelORyes(QStringLiteral("0"));
    s->sendSMS(QString());
    settle();
    ASSERT_TRUE(composerOf(*s));
    s->view3()->move(0, 10);
    composerOf(*s)->cancel();
    settle();
    EXPECT_EQ(s->chagestatus(), QStringLiteral("0"));
    EXPECT_EQ(s->canelORyes(), QStringLiteral("1"));
    EXPECT_EQ(s->view3()->geometry().topLeft(), QPoint(0, 115));
    EXPECT_EQ(panels(*s), (Panels{true, false, false}));
}

} // namespace
