// The climate screen: the on/off and return buttons, the choice popup with the low-charge
// warning over it, the on and off commands on the wire, their answers (a refused off command
// opens the composer at once, a refused on command never does), hiddenOrShowKT and the composer
// result of this member of the text-message family.

#include "tests/app/CommandScreenFixture.h"

#include "app/ChoicePopup.h"
#include "app/KJClimateViewController.h"

#include "kit/components/GifView.h"
#include "kit/components/ModalPopup.h"
#include "kit/components/ProgressHud.h"
#include "kit/foundation/Preferences.h"
#include "kit/messaging/MessageComposer.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "service/KJUTilePrject.h"

#include <QImage>

#include <optional>

namespace {

using testing_support::ScriptedResponse;

const QString kTitle = QStringLiteral("温馨提示");
const QString kWarning = QStringLiteral("车辆SOC低于15%建议您不要打开空调");
const QString kTurnOn = QStringLiteral("打开空调");
const QString kTurnOff = QStringLiteral("关闭空调");
const QByteArray kAccepted = R"({"statusCode":"200","responseCode":1})";
const QByteArray kRefused = R"({"statusCode":"503","responseCode":0})";

// What the screen shows: the visible panel, the visible picture, the button's title and
// climatestatus.
struct Shown {
    bool view1;
    bool view2;
    bool still;
    bool animated;
    QString title;
    QString status;
    bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{view1 " << s.view1 << ", view2 " << s.view2 << ", still " << s.still << ", animated "
        << s.animated << ", \"" << s.title.toStdString() << "\", \"" << s.status.toStdString()
        << "\"}";
}
Shown shown(KJClimateViewController& climate) {
    return {climate.view1()->isVisibleTo(climate.view()),
            climate.view2()->isVisibleTo(climate.view()),
            !climate.img()->isHidden(),
            !climate.imageView()->isHidden(),
            climate.btn()->title(),
            climate.climatestatus()};
}

// The bounding box of the pixels a view paints, its background left out.
QRect paintedBox(QWidget& view) {
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

class ClimateScreenTest : public testing_support::CommandScreenFixture {
protected:
    // The climate screen, loaded in a navigation stack on the window and shown as the tab
    // container shows it for the stored "airControllerStatus".
    std::shared_ptr<KJClimateViewController> showClimate() {
        auto climate =
            instantiate<KJClimateViewController>(QStringLiteral("KJClimateViewController"));
        EXPECT_TRUE(climate);
        m_navigation = showInNavigation(climate);
        showTab(*climate);
        return climate;
    }
    static void showTab(KJClimateViewController& climate) {
        climate.view2()->hide();
        climate.view1()->show();
        const bool on =
            KJUTilePrject::receiveValueForKey(KJPreferenceKey::airControllerStatus).description() ==
            u"1";
        climate.img()->setVisible(!on);
        climate.imageView()->setVisible(on);
        climate.btn()->setTitle(on ? kTurnOff : kTurnOn);
        climate.setClimatestatus(on ? QStringLiteral("2") : QStringLiteral("1"));
    }

    static kit::Button* button(KJClimateViewController& climate, int tag) {
        return kit::viewWithTag<kit::Button>(climate.view(), tag);
    }
    static QByteArray command(const char* kind) {
        return servicePath(QByteArray("smsctrl/v1/") + kind + "/u1/123");
    }
    std::shared_ptr<kit::NavigationController> m_navigation;
};

// Load: view1 with the still picture; the animated one made hidden in view1 at its frame.
TEST_F(ClimateScreenTest, LoadsWithTheStillPictureAndTheAnimatedOneMadeInView1) {
    auto climate = instantiate<KJClimateViewController>(QStringLiteral("KJClimateViewController"));
    ASSERT_TRUE(climate);
    climate->view();
    EXPECT_TRUE(climate->climatestatus().isNull());
    EXPECT_EQ(climate->climateArray(),
              (QStringList{QStringLiteral("取消操作"), QStringLiteral("立即开启预约")}));
    EXPECT_FALSE(climate->view1()->isHidden());
    EXPECT_TRUE(climate->view2()->isHidden());
    ASSERT_TRUE(climate->imageView());
    EXPECT_EQ(climate->imageView()->parentWidget(), climate->view1());
    EXPECT_EQ(climate->imageView()->geometry(), QRect(145, 69, 53, 44));
    EXPECT_EQ(climate->imageView()->gifName(), QStringLiteral("climate_flas.gif"));
    EXPECT_GT(climate->imageView()->frameCount(), 1);
    EXPECT_TRUE(climate->imageView()->isHidden());
    // The square animated picture keeps its shape, centred in its wider frame; stretched, it
    // would be wider than tall.
    climate->imageView()->show();
    const QRect fitted = paintedBox(*climate->imageView());
    ASSERT_FALSE(fitted.isEmpty());
    EXPECT_LE(std::abs(fitted.width() - fitted.height()), 2);
    EXPECT_TRUE(QRect(4, 0, 45, 44).contains(fitted)) << fitted.x() << "," << fitted.width();
    climate->imageView()->setContentMode(kit::GifView::ContentMode::ScaleToFill);
    const QRect stretched = paintedBox(*climate->imageView());
    EXPECT_GT(stretched.width(), stretched.height() + 3);
    EXPECT_EQ(button(*climate, KJClimateViewController::kOnOffTag), climate->btn());
    EXPECT_TRUE(button(*climate, KJClimateViewController::kReturnTag));
}

// The raw state of charge that switching on warns for: 30 and below, no value, and text that
// does not start with a number.
TEST_F(ClimateScreenTest, LowChargeTestInSinglePrecision) {
    struct Case {
        kit::Value soc;
        bool warns;
    };
    const Case cases[] = {
        {"30", true},         {"31", false},   {"255", true},   {"65535", true},
        {kit::Value(), true}, {"200", false},  {"0", true},     {"abc", true},
        {" 31", false},       {"30.5", false}, {"29.99", true}, {qint64(30), true},
        {qint64(31), false},  {"254", false},  {"-5", true},    {"1e3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soc.description().toStdString());
        EXPECT_EQ(KJClimateViewController::isLowCharge(c.soc), c.warns);
    }
}

// The warning lies over the popup's content, text only, for 3 seconds; the popup stays open.
TEST_F(ClimateScreenTest, WarningOverTheOpenPopupGoesAfterThreeSeconds) {
    struct Case {
        std::optional<const char*> soc;
        bool warns;
    };
    const Case cases[] = {{"30", true},    {"31", false},        {"255", true},
                          {"65535", true}, {std::nullopt, true}, {"200", false}};
    auto climate = showClimate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.soc.value_or("absent"));
        kit::Preferences::standard().setObject(
            c.soc ? kit::Value(QString::fromLatin1(*c.soc)) : kit::Value(), KJPreferenceKey::soc);
        climate->setClimatestatus(QStringLiteral("1"));
        button(*climate, KJClimateViewController::kOnOffTag)->tap();
        ASSERT_TRUE(kit::ModalPopup::shared().isShowing());
        ASSERT_TRUE(climate->climateTable());
        QWidget* content = kit::ModalPopup::shared().content();
        EXPECT_EQ(content->size(), QSize(280, 150));
        EXPECT_EQ(climate->climateTable()->numberOfRows(), 2);
        settle(0.5);

        kit::ProgressHud* hud = kit::ProgressHud::hudForView(content);
        EXPECT_EQ(hud != nullptr, c.warns);
        if (hud) {
            EXPECT_EQ(climate->HUD(), hud);
            EXPECT_TRUE(hud->isShowing());
            EXPECT_EQ(hud->mode(), kit::ProgressHud::Mode::Text);
            EXPECT_EQ(hud->labelText(), kWarning);
            EXPECT_EQ(hud->labelFont().pointSizeF(), kit::systemFont(11).pointSizeF());
            EXPECT_EQ(hud->geometry(), content->rect());
            settle(2.0); // 2.5 s after the popup opened
            EXPECT_TRUE(hud->isShowing());
            settle(1.0);
            EXPECT_FALSE(kit::ProgressHud::hudForView(content) &&
                         kit::ProgressHud::hudForView(content)->isShowing());
        }
        EXPECT_TRUE(kit::ModalPopup::shared().isShowing());
        kit::ModalPopup::shared().hide(kit::Animated::No);
        settle();
    }
}

// With climatestatus "2" or nothing the button sends the off command at once; with "1" it opens
// the popup. The popup's "立即开启预约" sends the on command for 18 degrees; "取消操作" sends
// nothing; both close the popup. Each command on the wire, with exactly its keys.
TEST_F(ClimateScreenTest, OnOffButtonAndPopupPicksOnTheWire) {
    server().on(command("stpac"), ScriptedResponse::json(kAccepted));
    server().on(command("ac"), ScriptedResponse::json(kAccepted));
    auto climate = showClimate();
    const auto keysOf = [](const kit::Value& body) {
        QStringList keys;
        for (const auto& [key, value] : body.dictionary())
            keys << key;
        keys.sort();
        return keys;
    };

    for (const QString& status : {QStringLiteral("2"), QString()}) {
        const int before = server().requestCount();
        const std::size_t alertsBefore = alerts().size();
        climate->setClimatestatus(status);
        button(*climate, KJClimateViewController::kOnOffTag)->tap();
        EXPECT_FALSE(kit::ModalPopup::shared().isShowing());
        ASSERT_TRUE(waitUntil([&] { return server().requestCount() == before + 1; }));
        const auto request = server().lastRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, command("stpac"));
        const kit::Value body = kit::Value::fromJson(request.body);
        EXPECT_EQ(keysOf(body), (QStringList{"autoId", "date", "devicePID", "deviceType",
                                             "requestApi", "requetType", "userId"}));
        EXPECT_EQ(body["devicePID"], kit::Value("T-1"));
        // The answer's alert, closed: the next answer's, which reads the same, shows again.
        ASSERT_TRUE(waitUntil([&] { return alerts().size() > alertsBefore; }));
        kit::AlertView::dismissAll();
    }

    climate->setClimatestatus(QStringLiteral("1"));
    button(*climate, KJClimateViewController::kOnOffTag)->tap();
    ASSERT_TRUE(kit::ModalPopup::shared().isShowing());
    auto* title =
        kit::ModalPopup::shared().content()->findChild<kit::Label*>(QStringLiteral("choiceTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("请选择启动空调温度"));
    EXPECT_EQ(climate->climateTable()->cellForRow({0, 0})->textLabel()->text(),
              QStringLiteral("取消操作"));
    EXPECT_EQ(climate->climateTable()->cellForRow({0, 1})->textLabel()->text(),
              QStringLiteral("立即开启预约"));

    const int before = server().requestCount();
    climate->climateTable()->selectRow({0, 0});
    EXPECT_FALSE(kit::ModalPopup::shared().isShowing());
    clock().runPending();
    EXPECT_TRUE(waitUntil(testing_support::engineIdle));
    EXPECT_EQ(server().requestCount(), before);

    button(*climate, KJClimateViewController::kOnOffTag)->tap();
    climate->climateTable()->selectRow({0, 1});
    EXPECT_FALSE(kit::ModalPopup::shared().isShowing());
    ASSERT_TRUE(waitUntil([&] { return server().requestCount() == before + 1; }));
    const auto request = server().lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, command("ac"));
    const kit::Value body = kit::Value::fromJson(request.body);
    EXPECT_EQ(keysOf(body), (QStringList{"autoId", "date", "devicePID", "deviceType", "requestApi",
                                         "requetType", "temperature", "userId"}));
    EXPECT_EQ(body["temperature"], kit::Value("18"));
    EXPECT_EQ(body["devicePID"], kit::Value("T-1"));
    EXPECT_EQ(body["userId"], kit::Value("u1"));
    EXPECT_EQ(body["autoId"], kit::Value(2001));
    EXPECT_EQ(climate->climatestatus(), QStringLiteral("1")); // sending changes nothing
    // Every answer handled before the server goes.
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 3; }));
}

// The on command's answers: accepted, and refused with each outcome of the fallback's first two
// tests. A vehicle that a text message would reach gets "数据上报失败！" and the screen takes
// the air conditioning as on; the composer never opens.
TEST_F(ClimateScreenTest, OnAnswers) {
    struct Case {
        const char* what;
        QByteArray answer;
        std::optional<const char*> connectType;
        std::optional<const char*> simCode;
        QString alert;
        Shown after;
    };
    const Shown unchanged{true, false, true, false, kTurnOn, QStringLiteral("1")};
    const Case cases[] = {
        {"accepted",
         kAccepted,
         "2",
         "1064800001",
         QStringLiteral("数据上报成功！"),
         {false, true, true, false, kTurnOn, QStringLiteral("2")}},
        {"accepted as a number",
         R"({"statusCode":200})",
         std::nullopt,
         std::nullopt,
         QStringLiteral("数据上报成功！"),
         {false, true, true, false, kTurnOn, QStringLiteral("2")}},
        {"refused, poor network", kRefused, "2", "1064800001",
         QStringLiteral("车辆当前网络环境差，无法进行远程控制！"), unchanged},
        {"refused, no link type", kRefused, std::nullopt, "1064800001",
         QStringLiteral("车辆当前网络环境差，无法进行远程控制！"), unchanged},
        {"refused, empty SIM", kRefused, "3", "", QStringLiteral("该车辆没有关联SIM卡号！"),
         unchanged},
        {"refused, reachable",
         kRefused,
         "1",
         "1064800001",
         QStringLiteral("数据上报失败！"),
         {true, false, true, false, kTurnOff, QStringLiteral("2")}},
        {"refused, no SIM stored",
         kRefused,
         "3",
         std::nullopt,
         QStringLiteral("数据上报失败！"),
         {true, false, true, false, kTurnOff, QStringLiteral("2")}},
        {"not JSON",
         "<html>",
         "1",
         "1064800001",
         QStringLiteral("数据上报失败！"),
         {true, false, true, false, kTurnOff, QStringLiteral("2")}},
    };
    auto climate = showClimate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KJUTilePrject::saveDataToUserDefaulter(c.connectType ? kit::Value(*c.connectType)
                                                             : kit::Value(),
                                               KJPreferenceKey::connectType);
        KJUTilePrject::saveDataToUserDefaulter(c.simCode ? kit::Value(*c.simCode) : kit::Value(),
                                               KJPreferenceKey::simCode);
        showTab(*climate);
        clearAlerts();
        server().once(command("ac"), ScriptedResponse::json(c.answer));
        climate->makeVehicleAirConditionTemperature(QStringLiteral("立即"));
        ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
        EXPECT_EQ(alerts()[0].title, kTitle);
        EXPECT_EQ(alertMessages(), QStringList{c.alert});
        EXPECT_EQ(shown(*climate), c.after);
        EXPECT_FALSE(composerOf(*climate));
        kit::AlertView::dismissAll();
    }
    // The next tap of the button after a refused but reachable on command sends the off command.
    const int before = server().requestCount();
    button(*climate, KJClimateViewController::kOnOffTag)->tap();
    ASSERT_TRUE(waitUntil([&] { return composerOf(*climate) != nullptr; }));
    EXPECT_EQ(server().requestCount(), before + 1);
    EXPECT_EQ(server().lastRequest().path, command("stpac"));
}

// The off command's answers: accepted, or refused, which opens the composer at once without the
// fallback's tests (also with link type "2"), after showing view2 with "1".
TEST_F(ClimateScreenTest, OffAnswers) {
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("1"),
                                           KJPreferenceKey::airControllerStatus);
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("2"), KJPreferenceKey::connectType);
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("1064800001"), KJPreferenceKey::simCode);
    auto climate = showClimate();
    ASSERT_EQ(shown(*climate), (Shown{true, false, false, true, kTurnOff, QStringLiteral("2")}));

    server().once(command("stpac"), ScriptedResponse::json(kAccepted));
    climate->closeClimate();
    ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
    EXPECT_EQ(alertMessages(), QStringList{QStringLiteral("空调已经关闭！")});
    EXPECT_EQ(shown(*climate), (Shown{false, true, false, true, kTurnOff, QStringLiteral("1")}));
    kit::AlertView::dismissAll();
    clearAlerts();

    showTab(*climate);
    server().once(command("stpac"), ScriptedResponse::json(kRefused));
    climate->closeClimate();
    ASSERT_TRUE(waitUntil([&] { return composerOf(*climate) != nullptr; }));
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(shown(*climate), (Shown{false, true, false, true, kTurnOn, QStringLiteral("1")}));
    EXPECT_EQ(composerOf(*climate)->recipients(), QStringList{QStringLiteral("1064800001")});
    EXPECT_TRUE(composerOf(*climate)->body().isEmpty());

    // Without a stored SIM number the composer cannot open: the screen stays as the switch set it.
    composerOf(*climate)->cancel();
    settle();
    KJUTilePrject::saveDataToUserDefaulter(kit::Value(), KJPreferenceKey::simCode);
    showTab(*climate);
    server().once(command("stpac"), ScriptedResponse::json("not json"));
    climate->closeClimate();
    ASSERT_TRUE(waitUntil([&] { return climate->climatestatus() == u"1"; }));
    settle();
    EXPECT_FALSE(composerOf(*climate));
    EXPECT_TRUE(alerts().empty());
    EXPECT_EQ(shown(*climate), (Shown{false, true, false, true, kTurnOn, QStringLiteral("1")}));
}

// The return button: "1" stays "1" with the still picture; "2" or nothing becomes "2" with the
// animated one. view1 shown, view2 hidden either way.
TEST_F(ClimateScreenTest, ReturnButton) {
    struct Case {
        QString status;
        Shown after;
    };
    const Case cases[] = {
        {QStringLiteral("1"), {true, false, true, false, kTurnOn, QStringLiteral("1")}},
        {QStringLiteral("2"), {true, false, false, true, kTurnOff, QStringLiteral("2")}},
        {QString(), {true, false, false, true, kTurnOff, QStringLiteral("2")}},
        {QStringLiteral("x"), {true, false, false, true, kTurnOff, QStringLiteral("2")}},
    };
    auto climate = showClimate();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        climate->hiddenOrShowKT(false); // view2 on top, the opposite pictures
        climate->setClimatestatus(c.status);
        button(*climate, KJClimateViewController::kReturnTag)->tap();
        EXPECT_EQ(shown(*climate), c.after);
    }
}

// hiddenOrShowKT's two ways: the still picture goes with "2" and "关闭空调".
TEST_F(ClimateScreenTest, HiddenOrShowKT) {
    auto climate = showClimate();
    climate->hiddenOrShowKT(true);
    EXPECT_EQ(shown(*climate), (Shown{true, false, true, false, kTurnOff, QStringLiteral("2")}));
    climate->hiddenOrShowKT(false);
    EXPECT_EQ(shown(*climate), (Shown{false, true, false, true, kTurnOn, QStringLiteral("1")}));
}

// The composer's result on this screen: sent shows view2 alone, leaves "chargingStep" and
// climatestatus alone and starts the reply poll; cancelled only resets the panels' frames.
TEST_F(ClimateScreenTest, ComposerResult) {
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("1064800001"), KJPreferenceKey::simCode);
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("2"), KJPreferenceKey::chargingStep);
    server().on(servicePath("getRemoteControlResponse.do"),
                ScriptedResponse::json(R"({"resultTypper":{"objectType":5,"typedObject":)"
                                       R"({"resultList":[{"responseString":"空调已开启"}]}}})"));
    auto climate = showClimate();

    climate->sendSMS(QString());
    settle();
    ASSERT_TRUE(composerOf(*climate));
    climate->view1()->move(0, 40);
    composerOf(*climate)->cancel();
    settle();
    EXPECT_FALSE(composerOf(*climate));
    EXPECT_EQ(climate->view1()->geometry().topLeft(), QPoint(0, 115));
    EXPECT_EQ(shown(*climate), (Shown{true, false, true, false, kTurnOn, QStringLiteral("1")}));
    EXPECT_FALSE(climate->isPolling());

    climate->sendSMS(QString());
    settle();
    ASSERT_TRUE(composerOf(*climate));
    climate->messageComposeViewController(*composerOf(*climate), kit::MessageComposeResult::Sent);
    settle();
    EXPECT_EQ(shown(*climate), (Shown{false, true, true, false, kTurnOn, QStringLiteral("1")}));
    EXPECT_EQ(KJUTilePrject::receiveValueForKey(KJPreferenceKey::chargingStep), kit::Value("2"));
    EXPECT_TRUE(climate->isPolling());
    // The poll went out at once; its reply reaches the staying banner.
    ASSERT_TRUE(waitUntil([&] { return !kit::Banner::visibleBanners().empty(); }));
    EXPECT_EQ(kit::Banner::visibleBanners()[0]->text(), QStringLiteral("空调已开启"));
    EXPECT_EQ(server().lastRequest().path, servicePath("getRemoteControlResponse.do"));
    climate->invalidTimer();
}

} // namespace
