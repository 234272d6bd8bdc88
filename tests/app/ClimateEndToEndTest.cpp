// Scripted sessions of the climate and winter pre-heat tabs against a freshly started
// evremote-sim (on a free port, reached through the dispatcher's test seam), in this process and
// on the system clock: log in with the demo account (the login script), then, on the tabs of the
// tab container, switch the air conditioning on and off on the demo vehicle (reachable over its
// data link) and book a pre-heating for a time picked on the date picker's wheels and cancel it,
// checking each command's effect through the vehicle's next report. Screenshots of both screens,
// the low-charge warning, the confirmation popup and the date picker are written per screen mode
// under the build folder.

#include "tests/app/EndToEndSupport.h"

#include "app/KJClimateViewController.h"
#include "app/KJMainViewController.h"
#include "app/KJSettingsViewController.h"

#include "kit/components/DatePicker.h"
#include "kit/components/PickerWheel.h"
#include "kit/foundation/Preferences.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Window.h"
#include "service/KJUTilePrject.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

namespace {

using namespace std::chrono_literals;

class ClimateEndToEndTest : public testing_support::EndToEndTest {
protected:
    // Taps homeTab, so the dashboard asks for the latest report, and waits until the stored key
    // reads value.
    static bool reportShows(QLatin1String key, const char* value) {
        if (!runSteps(QStringLiteral("tap homeTab\n"), "refresh"))
            return false;
        return testing_support::pumpUntil(
            [&] {
                return KJUTilePrject::receiveValueForKey(key).description() == QLatin1String(value);
            },
            20s);
    }

    // Drags a wheel of the picker by rows rows (positive turns to later values) the way a finger
    // does, and waits until it rests.
    static void dragWheel(kit::PickerWheel* wheel, int rows) {
        const QPointF start(wheel->width() / 2.0, wheel->height() / 2.0);
        const auto send = [wheel](QEvent::Type type, QPointF at) {
            QMouseEvent event(type, at, wheel->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(wheel, &event);
        };
        const double dy = -rows * kit::DatePicker::kRowHeight;
        send(QEvent::MouseButtonPress, start);
        for (int i = 1; i <= 12; ++i) {
            testing_support::pumpFor(25ms);
            send(QEvent::MouseMove, start + QPointF(0, dy * i / 12));
        }
        testing_support::pumpFor(200ms); // held still: no fling
        send(QEvent::MouseMove, start + QPointF(0, dy));
        send(QEvent::MouseButtonRelease, start + QPointF(0, dy));
        EXPECT_TRUE(testing_support::pumpUntil([wheel] { return !wheel->isMoving(); }));
    }
};

TEST_P(ClimateEndToEndTest, AirConditioningAndPreHeating) {
    ASSERT_NO_FATAL_FAILURE(launch("climate-"));
    ASSERT_TRUE(runScript("login_session.txt"));
    ASSERT_EQ(KJUTilePrject::receiveValueForKey(KJPreferenceKey::autoID).description(), "2001");
    const auto main = container();
    ASSERT_TRUE(main);
    ASSERT_TRUE(reportShows(KJPreferenceKey::airControllerStatus, "0"));

    // The air conditioning on: the popup, the command, the accepted answer, and the vehicle's
    // next report says it runs.
    ASSERT_TRUE(runSteps(QStringLiteral(R"(
tap climateTab
expect 打开空调
screenshot climate.png
tap btn
expect 请选择启动空调温度
wait 0.5
screenshot climate-popup.png
row 1
expect 数据上报成功！
wait 0.5
screenshot climate-on.png
alert 确定
expect 空调指令已发送
wait 0.5
screenshot climate-sent.png
)"),
                         "climate on"));
    ASSERT_TRUE(reportShows(KJPreferenceKey::airControllerStatus, "1"));

    // The tab shows it running; the button switches it off at once.
    ASSERT_TRUE(runSteps(QStringLiteral(R"(
tap climateTab
expect 关闭空调
wait 0.3
screenshot climate-running.png
tap btn
expect 空调已经关闭！
alert 确定
tap backButton
expect 打开空调
)"),
                         "climate off"));
    EXPECT_EQ(main->climateVC()->climatestatus(), QStringLiteral("1"));
    EXPECT_FALSE(main->climateVC()->img()->isHidden());
    ASSERT_TRUE(reportShows(KJPreferenceKey::airControllerStatus, "0"));

    // The low-charge warning over the popup (a state of charge of 12 %), then "取消操作". No
    // report is on its way that could store another state of charge meanwhile.
    ASSERT_TRUE(testing_support::pumpUntil(testing_support::engineIdle));
    kit::Preferences::standard().setObject(QStringLiteral("24"), KJPreferenceKey::soc);
    ASSERT_TRUE(runSteps(QStringLiteral(R"(
tap climateTab
tap btn
expect 车辆SOC低于15%建议您不要打开空调
wait 0.4
screenshot climate-warning.png
row 0
wait 0.5
)"),
                         "climate warning"));

    // Pre-heating: the date picker, a time picked on the hour wheel, the booking at the high
    // level, then the vehicle's report shows it booked.
    ASSERT_TRUE(runSteps(QStringLiteral(R"(
tap preheatTab
expect 预热时间
screenshot preheat.png
tap year
expect 设置时间
wait 0.3
screenshot preheat-date-picker.png
tap datePickerCancel
tap time
expect 设置时间
wait 0.3
)"),
                         "pre-heat picker"));
    auto picker =
        std::dynamic_pointer_cast<kit::DatePicker>(main->settingVC()->presentedViewController());
    ASSERT_TRUE(picker);
    kit::PickerWheel* hours = nullptr;
    for (auto* w : kit::Window::main().findChildren<QWidget*>(QStringLiteral("hourWheel")))
        hours = dynamic_cast<kit::PickerWheel*>(w);
    ASSERT_TRUE(hours);
    const int openedHour = picker->value(kit::DatePicker::Wheel::Hour);
    const int rows = openedHour <= 20 ? 3 : -3;
    dragWheel(hours, rows);
    const int pickedHour = picker->value(kit::DatePicker::Wheel::Hour);
    EXPECT_EQ(pickedHour, openedHour + rows);
    const int pickedMinute = picker->value(kit::DatePicker::Wheel::Minute);
    kit::Window::main().writeSnapshot(QStringLiteral("preheat-time-picker.png"),
                                      kit::Screen::scale());

    ASSERT_TRUE(runSteps(QStringLiteral(R"(
tap datePickerConfirm
tap hightStall
expect 您确定要开始冬季预热预约吗？
wait 0.5
screenshot preheat-popup.png
row 1
expect 热管理高档预约开启！
wait 0.5
screenshot preheat-booked.png
alert 确定
)"),
                         "pre-heat booking"));
    auto settings = main->settingVC();
    EXPECT_EQ(settings->time()->title(),
              QStringLiteral("%1:%2").arg(pickedHour).arg(pickedMinute, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(settings->stringInthour(), QString::number(pickedHour));
    EXPECT_EQ(settings->isLabelStart()->text(), QStringLiteral("冬季预热预约已经开始"));
    ASSERT_TRUE(reportShows(KJPreferenceKey::hotMrgModeState, "1"));

    // The tab now shows the running booking; cancel it.
    ASSERT_TRUE(runSteps(QStringLiteral(R"(
tap preheatTab
expect 冬季预热预约中
screenshot preheat-running.png
tap cancelButton
expect 冬季预热预约已经结束
expect 热管理已经关闭！
wait 0.3
screenshot preheat-cancelled.png
alert 确定
)"),
                         "pre-heat cancel"));
    EXPECT_TRUE(settings->view3()->isVisibleTo(settings->view()));
    ASSERT_TRUE(reportShows(KJPreferenceKey::hotMrgModeState, "0"));

    expectScreenshots({"climate.png", "climate-popup.png", "climate-running.png",
                       "climate-warning.png", "preheat.png", "preheat-date-picker.png",
                       "preheat-time-picker.png", "preheat-popup.png", "preheat-running.png",
                       "preheat-cancelled.png"});
}

INSTANTIATE_TEST_SUITE_P(ScreenModes, ClimateEndToEndTest, ClimateEndToEndTest::modes(),
                         ClimateEndToEndTest::modeName);

} // namespace
