/*
 * Builds and runs a modal date or time picker. loadView records the opening moment from the kit
 * clock and builds a shade view holding a sheet with a cancel button, a confirm button, a title
 * label and one PickerWheel per field, kept left to right in m_wheels. In Date mode the year and
 * month wheels call updateDays when they settle, which resizes the day wheel's range. The shade's
 * resize and viewWillAppear both run layoutSheet. components() lays the wheel values over the
 * opening moment, and confirm or cancel finish at most once, guarded by m_finished, before close
 * dismisses the presented picker.
 */
#include "kit/components/DatePicker.h"

#include "kit/components/DatePickerStyle.h"
#include "kit/components/PickerWheel.h"
#include "kit/components/ShadeView.h"
#include "kit/components/SheetView.h"
#include "kit/foundation/Clock.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"

#include <QDate>

#include <algorithm>

namespace kit {

namespace {

// Horizontal inset of the cancel and confirm buttons from the sheet's edges, in points.
constexpr int kSideMargin = 10;
constexpr int kToolbarButtonWidth = 64;
// Width of the colon between the hour and minute wheels, in Time mode only.
constexpr int kColonWidth = 16;

} // namespace

// Splits the moment's own date and time into fields; seconds and milliseconds are dropped.
DateComponents DateComponents::from(const QDateTime& moment) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute()};
}

std::shared_ptr<DatePicker> DatePicker::make(Mode mode) {
    // Built with new because the constructor is private and std::make_shared cannot reach it;
    // confirm's shared_from_this needs the picker to be owned by a shared_ptr.
    auto picker = std::shared_ptr<DatePicker>(new DatePicker(mode));
    picker->setModalPresentationStyle(PresentationStyle::OverCurrentContext);
    return picker;
}

DatePicker::DatePicker(Mode mode) : m_mode(mode) {}

DatePicker::~DatePicker() = default;

void DatePicker::setShowsShade(bool shows) {
    m_showsShade = shows;
    if (m_shade)
        m_shade->setShaded(shows);
}

std::vector<DatePicker::Wheel> DatePicker::wheels() const {
    std::vector<Wheel> out;
    for (const auto& [kind, w] : m_wheels)
        out.push_back(kind);
    // Before loadView fills m_wheels, reports the wheels the mode will build, in the same
    // left-to-right order loadView uses.
    if (out.empty()) // before the view loaded
        return m_mode == Mode::Date ? std::vector{Wheel::Year, Wheel::Month, Wheel::Day}
                                    : std::vector{Wheel::Hour, Wheel::Minute};
    return out;
}

// Linear search over at most three entries. Returns null before the view loads, or once the wheel
// widget is deleted, since the QPointer then reads as null.
PickerWheel* DatePicker::wheel(Wheel kind) const {
    for (const auto& [k, w] : m_wheels)
        if (k == kind)
            return w;
    return nullptr;
}

int DatePicker::value(Wheel kind) const {
    const PickerWheel* w = wheel(kind);
    return w ? w->value() : 0;
}

// False without any change when the picker lacks the wheel; otherwise the wheel decides, and it
// refuses values outside its range.
bool DatePicker::setValue(Wheel kind, int value, Animated animated) {
    PickerWheel* w = wheel(kind);
    return w && w->setValue(value, animated);
}

DateComponents DatePicker::components() const {
    // Starts from the opening moment, or the clock's current time if the view never loaded, so
    // fields without a wheel (hour and minute in Date mode) keep that moment's values.
    DateComponents picked =
        DateComponents::from(m_openedAt.isValid() ? m_openedAt : Clock::current().now());
    for (const auto& [kind, w] : m_wheels) {
        if (!w)
            continue;
        switch (kind) {
        case Wheel::Year:
            picked.year = w->value();
            break;
        case Wheel::Month:
            picked.month = w->value();
            break;
        case Wheel::Day:
            picked.day = w->value();
            break;
        case Wheel::Hour:
            picked.hour = w->value();
            break;
        case Wheel::Minute:
            picked.minute = w->value();
            break;
        }
    }
    // A day wheel still turning after a change of month may stand beyond the month's end.
    picked.day = std::min(picked.day, QDate(picked.year, picked.month, 1).daysInMonth());
    return picked;
}

void DatePicker::confirm() {
    if (m_finished)
        return;
    // Set before the handler runs, so a second tap or a confirm from inside the handler returns
    // early instead of reporting twice.
    m_finished = true;
    const auto keep = shared_from_this(); // the handler may drop the last outside reference
    const DateComponents picked = components();
    if (m_onSelect)
        m_onSelect(*this, picked);
    // Dismissal comes after the handler, so the handler still sees the picker presented.
    close();
}

// Like confirm but never calls the select handler; once either has run, both do nothing.
void DatePicker::cancel() {
    if (m_finished)
        return;
    m_finished = true;
    close();
}

void DatePicker::close() {
    // A picker never presented, or already dismissed, has no presenting screen and is left alone.
    if (presentingViewController())
        dismissViewController(Animated::No);
}

void DatePicker::loadView() {
    // Read once here; it supplies the wheels' starting values and the base for components().
    m_openedAt = Clock::current().now();
    const DateComponents now = DateComponents::from(m_openedAt);

    auto* shade = new ShadeView;
    shade->setObjectName(QStringLiteral("datePickerShade"));
    shade->setShaded(m_showsShade);
    m_shade = shade;
    // The shade becomes the controller's root view; everything else is built inside the sheet it
    // holds.
    setView(shade);

    auto* sheet = new SheetView;
    sheet->setParent(shade);
    sheet->setObjectName(QStringLiteral("datePickerSheet"));
    m_sheet = sheet;

    auto* cancelButton = new Button(sheet);
    cancelButton->setObjectName(QStringLiteral("datePickerCancel"));
    cancelButton->setTitle(QStringLiteral("取消"));
    cancelButton->setTitleColor(datePickerStyle::kGrey);
    cancelButton->setFont(systemFont(16));
    auto* confirmButton = new Button(sheet);
    confirmButton->setObjectName(QStringLiteral("datePickerConfirm"));
    confirmButton->setTitle(QStringLiteral("确定"));
    confirmButton->setTitleColor(datePickerStyle::kAccent);
    confirmButton->setFont(boldSystemFont(16));
    m_titleLabel = new Label(title(), sheet);
    m_titleLabel->setObjectName(QStringLiteral("datePickerTitle"));
    m_titleLabel->setFont(boldSystemFont(16));
    m_titleLabel->setTextColor(datePickerStyle::kInk);
    m_titleLabel->setAlignment(Qt::AlignCenter);

    // Each button is the connection's context, so the connection ends when that button is
    // destroyed.
    QObject::connect(confirmButton, &Button::touchUpInside, confirmButton,
                     weakCallback(&DatePicker::confirm));
    QObject::connect(cancelButton, &Button::touchUpInside, cancelButton,
                     weakCallback(&DatePicker::cancel));
    shade->onTap = weakCallback(&DatePicker::cancel);

    // The wheels and their widths, left to right.
    struct WheelSpec {
        Wheel kind;
        const char* name;
        int width;
        // first and last are inclusive row values; value is the starting row.
        int first;
        int last;
        int value;
        // Turns a row value into its displayed text.
        PickerWheel::Format format;
    };
    // Builds a formatter that appends suffix to the plain number, so 7 shows as "7" followed by
    // the suffix.
    const auto suffixed = [](const QString& suffix) {
        return [suffix](int v) { return QString::number(v) + suffix; };
    };
    // Zero-pads to two digits: 7 becomes 07, 23 stays 23.
    const auto twoDigits = [](int v) {
        return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    std::vector<WheelSpec> specs;
    if (m_mode == Mode::Date) {
        // With kYearsAround at 10 the year wheel has 21 rows. The day wheel starts with the
        // opening month's length; updateDays changes it later.
        specs = {{Wheel::Year, "yearWheel", 120, now.year - kYearsAround, now.year + kYearsAround,
                  now.year, suffixed(QStringLiteral("年"))},
                 {Wheel::Month, "monthWheel", 90, 1, 12, now.month, suffixed(QStringLiteral("月"))},
                 {Wheel::Day, "dayWheel", 90, 1, QDate(now.year, now.month, 1).daysInMonth(),
                  now.day, suffixed(QStringLiteral("日"))}};
    } else {
        specs = {{Wheel::Hour, "hourWheel", 100, 0, 23, now.hour, twoDigits},
                 {Wheel::Minute, "minuteWheel", 100, 0, 59, now.minute, twoDigits}};
    }
    // Each wheel gets its range before its value, since setValue refuses values outside the
    // current range.
    for (const WheelSpec& spec : specs) {
        auto* w = new PickerWheel(sheet, spec.format);
        w->setObjectName(QString::fromLatin1(spec.name));
        w->resize(spec.width, datePickerStyle::kWheelAreaHeight);
        w->setRange(spec.first, spec.last);
        w->setValue(spec.value, Animated::No);
        // Insertion order is the on-screen order that layoutSheet and wheels() rely on.
        m_wheels.emplace_back(spec.kind, w);
    }
    // Wired only after every wheel holds its starting value, so the unanimated setValue calls
    // above, which fire onSettle, do not reach updateDays.
    if (m_mode == Mode::Date) {
        for (Wheel kind : {Wheel::Year, Wheel::Month})
            wheel(kind)->onSettle = weakCallback(&DatePicker::updateDays);
    }
    Label* colon = nullptr;
    if (m_mode == Mode::Time) {
        colon = new Label(QStringLiteral(":"), sheet);
        colon->setFont(boldSystemFont(20));
        colon->setTextColor(datePickerStyle::kInk);
        colon->setAlignment(Qt::AlignCenter);
    }

    m_colon = colon;
    m_cancelButton = cancelButton;
    m_confirmButton = confirmButton;
    // Every resize of the shade lays the sheet out again, so the sheet follows the view's size.
    shade->onResize = weakCallback(&DatePicker::layoutSheet);
}

// The sheet along the bottom of the view, the toolbar across its top, the wheels centred below.
void DatePicker::layoutSheet() {
    // Returns until loadView has built the views, or once they are deleted.
    if (!m_shade || !m_sheet)
        return;
    const int width = m_shade->width();
    // The sheet keeps the fixed height kSheetHeight and sits flush with the shade's bottom edge.
    m_sheet->setGeometry(0, m_shade->height() - kSheetHeight, width, kSheetHeight);
    m_cancelButton->setGeometry(kSideMargin, 0, kToolbarButtonWidth, kToolbarHeight);
    m_confirmButton->setGeometry(width - kSideMargin - kToolbarButtonWidth, 0, kToolbarButtonWidth,
                                 kToolbarHeight);
    // The title fills the width between the two buttons: on a 375-point shade it starts at 74 and
    // is 227 wide.
    m_titleLabel->setGeometry(kSideMargin + kToolbarButtonWidth, 0,
                              width - 2 * (kSideMargin + kToolbarButtonWidth), kToolbarHeight);
    const int colonWidth = m_colon ? kColonWidth : 0;
    int total = colonWidth;
    for (const auto& [kind, w] : m_wheels)
        total += w ? w->width() : 0;
    // Centres the wheels and colon as one group: Time mode on 375 points gives a total of 216 and
    // a start x of 79.
    int x = (width - total) / 2;
    for (std::size_t i = 0; i < m_wheels.size(); ++i) {
        PickerWheel* w = m_wheels[i].second;
        if (!w)
            continue;
        w->move(x, kToolbarHeight + 1);
        x += w->width();
        // In Time mode the colon follows the first (hour) wheel, centred vertically on the wheel
        // area's middle row.
        if (i == 0 && m_colon) {
            m_colon->setGeometry(
                x, kToolbarHeight + 1 + (datePickerStyle::kWheelAreaHeight - kRowHeight) / 2,
                colonWidth, kRowHeight);
            x += colonWidth;
        }
    }
}

void DatePicker::viewWillAppear(Animated animated) {
    ViewController::viewWillAppear(animated);
    // The title is read again here, since it may be set after loadView built the label.
    if (m_titleLabel)
        m_titleLabel->setText(title());
    layoutSheet();
}

void DatePicker::updateDays() {
    PickerWheel* day = wheel(Wheel::Day);
    if (!day)
        return;
    // For example, a leap year with month 2 gives 29 days; setRange then clamps a day of 30 or 31
    // down to 29.
    const int days = QDate(value(Wheel::Year), value(Wheel::Month), 1).daysInMonth();
    // An unchanged range skips setRange, whose stop would otherwise halt a day wheel that is still
    // turning.
    if (day->last() != days)
        day->setRange(1, days);
}

} // namespace kit
