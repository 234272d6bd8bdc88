// The date picker: what it reports on confirmation (the fields off its wheels from the moment it
// opened), cancel and the shade, one report per picker, the wheels' drag, fling, tap and snap,
// and the day wheel following the month.

#include "tests/ui/UiFixture.h"

#include "kit/components/DatePicker.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/ViewController.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <optional>
#include <vector>

using kit::Animated;
using kit::DateComponents;
using kit::DatePicker;
using Wheel = kit::DatePicker::Wheel;

namespace kit {
inline void PrintTo(const DateComponents& c, std::ostream* os) {
    *os << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute;
}
} // namespace kit

namespace {

class DatePickerTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        m_screen = std::make_shared<kit::ViewController>();
        window().setRootViewController(m_screen);
        window().show();
        clock().runPending();
    }

    // A picker of mode with the title "设置时间" and the shade, presented over the screen; every
    // report lands in reports().
    std::shared_ptr<DatePicker> open(DatePicker::Mode mode) {
        auto picker = DatePicker::make(mode);
        picker->setTitle(QStringLiteral("设置时间"));
        picker->setShowsShade(true);
        picker->setOnSelect(
            [this](DatePicker&, const DateComponents& picked) { m_reports.push_back(picked); });
        m_screen->presentViewController(picker, Animated::No);
        clock().runPending();
        return picker;
    }

    QWidget* named(const QString& name) { return visible<QWidget>(name); }
    kit::Button* button(const QString& name) { return visible<kit::Button>(name); }

    static void send(QWidget* target, QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    // Drags the wheel from its middle by dy points in ten steps over seconds on the manual
    // clock, holds the pointer still for hold seconds, and lets go.
    void drag(QWidget* wheel, double dy, double seconds, double hold = 0) {
        const QPointF start(wheel->width() / 2.0, wheel->height() / 2.0);
        const QPointF end = start + QPointF(0, dy);
        send(wheel, QEvent::MouseButtonPress, start);
        for (int i = 1; i <= 10; ++i) {
            clock().advance(seconds / 10);
            send(wheel, QEvent::MouseMove, start + QPointF(0, dy * i / 10));
        }
        if (hold > 0) {
            clock().advance(hold);
            send(wheel, QEvent::MouseMove, end);
        }
        send(wheel, QEvent::MouseButtonRelease, end);
    }

    const std::vector<DateComponents>& reports() const { return m_reports; }
    bool pickerShown() const { return m_screen->presentedViewController() != nullptr; }

    std::shared_ptr<kit::ViewController> m_screen;
    std::vector<DateComponents> m_reports;
};

// The clock starts at 2026-01-01 08:00; the first picker opens at 09:05, each report comes two
// hours after its picker opened and the next picker opens then: the fields off the wheels are
// those of the opening, not of the report.
TEST_F(DatePickerTest, ConfirmReportsTheWheelsAndTheOpeningMomentOnceThenCloses) {
    struct Case {
        DatePicker::Mode mode;
        std::vector<std::pair<Wheel, int>> turns;
        DateComponents expected;
    };
    const Case cases[] = {
        {DatePicker::Mode::Date,
         {{Wheel::Year, 2027}, {Wheel::Month, 3}, {Wheel::Day, 5}},
         {2027, 3, 5, 9, 5}},
        {DatePicker::Mode::Date, {}, {2026, 1, 1, 11, 5}},
        {DatePicker::Mode::Time, {{Wheel::Hour, 22}, {Wheel::Minute, 7}}, {2026, 1, 1, 22, 7}},
        {DatePicker::Mode::Time, {{Wheel::Hour, 0}, {Wheel::Minute, 59}}, {2026, 1, 1, 0, 59}},
    };
    clock().advance(3600 + 300);
    for (const Case& c : cases) {
        m_reports.clear();
        auto picker = open(c.mode);
        ASSERT_TRUE(pickerShown());
        EXPECT_EQ(picker->openedAt(), clock().now());
        for (const auto& [wheel, value] : c.turns)
            ASSERT_TRUE(picker->setValue(wheel, value));
        clock().advance(7200);
        ASSERT_TRUE(button(QStringLiteral("datePickerConfirm")));
        button(QStringLiteral("datePickerConfirm"))->tap();
        ASSERT_EQ(reports().size(), 1u);
        EXPECT_EQ(reports()[0], c.expected);
        EXPECT_FALSE(pickerShown());
        picker->confirm(); // a closed picker reports nothing more
        EXPECT_EQ(reports().size(), 1u);
    }
}

TEST_F(DatePickerTest, WheelsTitleAndShadeOfEachMode) {
    auto date = open(DatePicker::Mode::Date);
    EXPECT_EQ(date->wheels(), (std::vector{Wheel::Year, Wheel::Month, Wheel::Day}));
    EXPECT_EQ(visible<kit::Label>(QStringLiteral("datePickerTitle"))->text(),
              QStringLiteral("设置时间"));
    EXPECT_TRUE(named(QStringLiteral("yearWheel")));
    EXPECT_FALSE(named(QStringLiteral("hourWheel")));
    EXPECT_EQ(date->value(Wheel::Hour), 0);
    EXPECT_FALSE(date->setValue(Wheel::Hour, 3));
    EXPECT_FALSE(date->setValue(Wheel::Month, 13));
    EXPECT_TRUE(date->setValue(Wheel::Year, 2026 + DatePicker::kYearsAround));
    EXPECT_FALSE(date->setValue(Wheel::Year, 2027 + DatePicker::kYearsAround));
    // The sheet lies along the bottom of the window, under the shade.
    QWidget* sheet = named(QStringLiteral("datePickerSheet"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->geometry(), QRect(0, window().height() - DatePicker::kSheetHeight,
                                       window().width(), DatePicker::kSheetHeight));
    date->cancel();

    auto time = open(DatePicker::Mode::Time);
    EXPECT_EQ(time->wheels(), (std::vector{Wheel::Hour, Wheel::Minute}));
    EXPECT_EQ(time->value(Wheel::Hour), 8);
    EXPECT_EQ(time->value(Wheel::Minute), 0);
    EXPECT_FALSE(named(QStringLiteral("dayWheel")));
}

TEST_F(DatePickerTest, CancelAndATapOnTheShadeCloseWithoutAReport) {
    auto picker = open(DatePicker::Mode::Date);
    picker->setValue(Wheel::Day, 9);
    button(QStringLiteral("datePickerCancel"))->tap();
    EXPECT_FALSE(pickerShown());
    picker->confirm();
    EXPECT_TRUE(reports().empty());

    open(DatePicker::Mode::Time);
    QWidget* shade = named(QStringLiteral("datePickerShade"));
    ASSERT_TRUE(shade);
    send(shade, QEvent::MouseButtonPress, QPointF(100, 50));
    send(shade, QEvent::MouseButtonRelease, QPointF(100, 50));
    EXPECT_FALSE(pickerShown());

    // A tap on the sheet outside the buttons and wheels closes nothing.
    open(DatePicker::Mode::Time);
    QWidget* sheet = named(QStringLiteral("datePickerSheet"));
    send(sheet, QEvent::MouseButtonPress, QPointF(160, 20));
    send(sheet, QEvent::MouseButtonRelease, QPointF(160, 20));
    EXPECT_TRUE(pickerShown());
    EXPECT_TRUE(reports().empty());
}

// A slow drag turns the wheel by the rows dragged and snaps to the nearest one; a fling carries
// it further; a tap turns the tapped row to the middle; a mouse-wheel notch turns one row. The
// wheel always rests on a whole row, within its ends.
TEST_F(DatePickerTest, WheelsDragFlingTapAndSnap) {
    auto picker = open(DatePicker::Mode::Time);
    QWidget* minutes = named(QStringLiteral("minuteWheel"));
    ASSERT_TRUE(minutes);
    const double row = DatePicker::kRowHeight;

    struct Case {
        const char* what;
        std::function<void()> gesture;
        int expected;
    };
    const Case cases[] = {
        {"slow drag up 3.4 rows, held", [&] { drag(minutes, -3.4 * row, 2.0, 0.5); }, 3},
        {"slow drag down 1.6 rows, held", [&] { drag(minutes, 1.6 * row, 2.0, 0.5); }, 1},
        {"fling up 2 rows in 0.1 s", [&] { drag(minutes, -2 * row, 0.1); }, 1 + 2 + 6},
        {"drag far past the start", [&] { drag(minutes, 30 * row, 3.0, 0.5); }, 0},
        {"tap one row below the middle",
         [&] {
             const QPointF below(minutes->width() / 2.0, minutes->height() / 2.0 + row);
             send(minutes, QEvent::MouseButtonPress, below);
             send(minutes, QEvent::MouseButtonRelease, below);
         },
         1},
        {"two notches of the mouse wheel down",
         [&] {
             QWheelEvent wheel(QPointF(10, 10), minutes->mapToGlobal(QPointF(10, 10)), QPoint(),
                               QPoint(0, -240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                               false);
             QApplication::sendEvent(minutes, &wheel);
         },
         3},
        {"fling far past the end", [&] { drag(minutes, -40 * row, 0.05); }, 59},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.gesture();
        clock().advance(2);
        EXPECT_EQ(picker->value(Wheel::Minute), c.expected);
    }
    picker->confirm();
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].minute, 59);
    EXPECT_EQ(reports()[0].hour, 8);
}

// The day wheel holds the days of the picked month: 31 January becomes 28 February, 29 in a
// leap year; a report taken while the day wheel has not caught up keeps the day in the month.
TEST_F(DatePickerTest, DayWheelFollowsTheMonth) {
    clock().advance(30 * 86400); // 2026-01-31
    auto picker = open(DatePicker::Mode::Date);
    EXPECT_EQ(picker->value(Wheel::Day), 31);
    picker->setValue(Wheel::Month, 2);
    EXPECT_EQ(picker->value(Wheel::Day), 28);
    picker->setValue(Wheel::Year, 2028);
    EXPECT_FALSE(picker->setValue(Wheel::Day, 30));
    EXPECT_TRUE(picker->setValue(Wheel::Day, 29));

    picker->setValue(Wheel::Month, 4, Animated::Yes);
    picker->setValue(Wheel::Month, 2, Animated::Yes);
    EXPECT_EQ(picker->components(), (DateComponents{2028, 2, 29, 8, 0}));
    clock().advance(2);
    picker->setValue(Wheel::Year, 2027);
    EXPECT_EQ(picker->components(), (DateComponents{2027, 2, 28, 8, 0}));
}

} // namespace
