#pragma once

#include "kit/ui/Animation.h"
#include "kit/ui/ViewController.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kit {

class Button;
class Label;
class PickerWheel;
class ShadeView;
class SheetView;

// A full set of date components, in the phone's calendar and 24-hour clock.
struct DateComponents {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;

    static DateComponents from(const QDateTime& moment);
    bool operator==(const DateComponents&) const = default;
};

// A date picker presented modally over a screen: a sheet at the bottom of the window with a
// title, "取消" and "确定", and wheels (year, month and day, or hour and minute) that scroll and
// snap to a row like a phone's, over an optional shade. Present it over the context's screen
// (presentViewController, style OverCurrentContext); it closes itself.
//
// "确定" calls the select handler once with the components of the moment the picker was opened
// (its view loaded, read from the kit clock), with the fields on its wheels replaced by the
// picked values, and then dismisses the picker. "取消" and a tap on the shade dismiss it without
// a call. Main thread only.
class DatePicker : public ViewController {
public:
    enum class Mode { Date, Time };
    enum class Wheel { Year, Month, Day, Hour, Minute };
    using SelectHandler = std::function<void(DatePicker& picker, const DateComponents& picked)>;

    static constexpr int kSheetHeight = 260;
    static constexpr int kToolbarHeight = 44;
    static constexpr int kRowHeight = 36;
    // The year wheel runs this many years either side of the year it opened in.
    static constexpr int kYearsAround = 10;

    static std::shared_ptr<DatePicker> make(Mode mode);
    ~DatePicker() override;

    Mode mode() const { return m_mode; }
    // The title shown above the wheels is the screen's title().
    bool showsShade() const { return m_showsShade; }
    void setShowsShade(bool shows);
    // The delegate's selection callback; pass a weak callback into the screen.
    void setOnSelect(SelectHandler handler) { m_onSelect = std::move(handler); }

    // The moment the picker was opened; invalid before its view loaded.
    const QDateTime& openedAt() const { return m_openedAt; }
    // The wheels, left to right.
    std::vector<Wheel> wheels() const;
    // The value under the selection band (the row nearest to it while a wheel moves); 0 for a
    // wheel the picker does not have.
    int value(Wheel wheel) const;
    // Scrolls wheel to value; false when the picker has no such wheel or the value is not on it.
    bool setValue(Wheel wheel, int value, Animated animated = Animated::No);
    // What "确定" would report now.
    DateComponents components() const;

    // The actions of "确定" and "取消" (the phone's script and tests tap the buttons).
    void confirm();
    void cancel();

    void loadView() override;
    void viewWillAppear(Animated animated) override;

private:
    explicit DatePicker(Mode mode);
    PickerWheel* wheel(Wheel wheel) const;
    // Keeps the day wheel to the days of the picked month.
    void updateDays();
    void layoutSheet();
    void close();

    Mode m_mode;
    bool m_showsShade = false;
    bool m_finished = false;
    SelectHandler m_onSelect;
    QDateTime m_openedAt;
    QPointer<ShadeView> m_shade;
    QPointer<SheetView> m_sheet;
    QPointer<Label> m_titleLabel;
    QPointer<Label> m_colon;
    QPointer<Button> m_cancelButton;
    QPointer<Button> m_confirmButton;
    std::vector<std::pair<Wheel, QPointer<PickerWheel>>> m_wheels;
};

} // namespace kit
