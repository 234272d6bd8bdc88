#include "kit/components/DatePicker.h"

#include "kit/foundation/Clock.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"

#include <QDate>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

namespace kit {

namespace {

const QColor kInk(0x1f, 0x29, 0x33);
const QColor kGrey(0x8e, 0x95, 0x9e);
const QColor kAccent(0x19, 0xc3, 0x7d);
const QColor kBand(0xee, 0xf1, 0xf4);
const QColor kHairline(0xe3, 0xe7, 0xeb);
const QColor kShade(0, 0, 0, 100);

constexpr int kWheelAreaHeight = DatePicker::kSheetHeight - DatePicker::kToolbarHeight;
constexpr int kSideMargin = 10;
constexpr int kToolbarButtonWidth = 64;
constexpr int kColonWidth = 16;
// A drag shorter than this (points) is a tap on a row.
constexpr int kTapSlop = 4;
// How far a fling carries: its speed (rows per second) times this, in seconds.
constexpr double kFlingCarry = 0.3;
// Only the pointer's movement in the last kVelocityWindow seconds counts for a fling's speed.
constexpr double kVelocityWindow = 0.1;
// Beyond the first or last row, a drag moves the wheel this fraction of the pointer's way.
constexpr double kRubberBand = 0.35;
constexpr double kMinSnapDuration = 0.2;
constexpr double kMaxSnapDuration = 1.0;
constexpr double kSnapSecondsPerRow = 0.06;
constexpr double kSnapBaseSeconds = 0.15;
constexpr double kQuarterTurn = std::numbers::pi / 2;

// The kit's animations run on an in-and-out curve; a wheel slows down like a phone's instead.
double decelerating(double easedProgress) {
    const double p = std::clamp(easedProgress, 0.0, 1.0);
    const double t = p < 0.5 ? std::sqrt(p / 2) : 1 - std::sqrt((1 - p) / 2);
    static const QEasingCurve out(QEasingCurve::OutCubic);
    return out.valueForProgress(t);
}

// The full-window view: the shade (or a clear layer) that cancels the picker when tapped.
class ShadeView : public QWidget {
public:
    std::function<void()> onTap;
    std::function<void()> onResize;
    bool shaded = false;

protected:
    void paintEvent(QPaintEvent*) override {
        if (shaded)
            QPainter(this).fillRect(rect(), kShade);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (onTap)
            onTap();
    }
    void resizeEvent(QResizeEvent*) override {
        if (onResize)
            onResize();
    }
};

// The white sheet: takes every touch on it, so none reaches the shade.
class SheetView : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 12), 12, 12);
        p.fillPath(path, Qt::white);
        p.fillRect(QRect(0, DatePicker::kToolbarHeight, width(), 1), kHairline);
        // The selection band behind the wheels' middle row.
        const int middle = DatePicker::kToolbarHeight + 1 + kWheelAreaHeight / 2;
        QPainterPath band;
        band.addRoundedRect(
            QRectF(8, middle - DatePicker::kRowHeight / 2.0, width() - 16, DatePicker::kRowHeight),
            8, 8);
        p.fillPath(band, kBand);
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }
};

} // namespace

// One wheel: its rows lie on a drum seen from the front; the row under the middle band is its
// value. A drag turns it, a fling carries it on and slows down, and it always comes to rest on a
// row; a tap on a row turns that row to the middle; a mouse wheel turns it a row per notch.
class PickerWheel : public QWidget {
public:
    using Format = std::function<QString(int value)>;

    PickerWheel(QWidget* parent, Format format) : QWidget(parent), m_format(std::move(format)) {
        setFont(systemFont(20));
    }
    ~PickerWheel() override { Animation::cancel(m_motion); }

    // Values first to last; the value shown stays when still on the wheel, else the nearest end.
    void setRange(int first, int last) {
        const int keep = m_count > 0 ? value() : first;
        m_first = first;
        m_count = std::max(0, last - first + 1);
        stop();
        m_offset = std::clamp(keep - m_first, 0, std::max(0, m_count - 1));
        update();
    }
    int first() const { return m_first; }
    int last() const { return m_first + m_count - 1; }
    int value() const { return m_first + nearestRow(); }
    bool isMoving() const { return m_motion != 0 || m_dragging; }

    bool setValue(int value, Animated animated) {
        if (value < m_first || value > last())
            return false;
        if (animated == Animated::Yes) {
            turnTo(value - m_first);
        } else {
            stop();
            m_offset = value - m_first;
            update();
            settled();
        }
        return true;
    }

    // Runs once the wheel has come to rest on a row after moving.
    std::function<void()> onSettle;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const double radius = height() / 2.0;
        const double rowAngle = DatePicker::kRowHeight / radius;
        const int firstShown = int(std::floor(m_offset - kQuarterTurn / rowAngle));
        const int lastShown = int(std::ceil(m_offset + kQuarterTurn / rowAngle));
        for (int row = std::max(0, firstShown); row <= std::min(m_count - 1, lastShown); ++row) {
            const double angle = (row - m_offset) * rowAngle;
            if (std::abs(angle) >= kQuarterTurn)
                continue;
            const double depth = std::cos(angle);
            const bool middle = std::abs(row - m_offset) < 0.5;
            QColor colour = middle ? kInk : kGrey;
            colour.setAlphaF(float(middle ? 1.0 : std::pow(depth, 2.5)));
            p.save();
            p.translate(width() / 2.0, radius + radius * std::sin(angle));
            p.scale(1.0, depth);
            p.setPen(colour);
            QFont font = this->font();
            font.setBold(middle);
            p.setFont(font);
            p.drawText(QRectF(-width() / 2.0, -DatePicker::kRowHeight / 2.0, width(),
                              DatePicker::kRowHeight),
                       Qt::AlignCenter, m_format(m_first + row));
            p.restore();
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        stop();
        m_dragging = true;
        m_moved = false;
        m_pressY = event->position().y();
        m_pressOffset = m_offset;
        m_samples.clear();
        sample(m_pressY);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        event->accept();
        if (!m_dragging)
            return;
        const double y = event->position().y();
        if (std::abs(y - m_pressY) > kTapSlop)
            m_moved = true;
        if (!m_moved)
            return;
        sample(y);
        const double raw = m_pressOffset - (y - m_pressY) / DatePicker::kRowHeight;
        const double end = std::max(0, m_count - 1);
        if (raw < 0)
            m_offset = raw * kRubberBand;
        else if (raw > end)
            m_offset = end + (raw - end) * kRubberBand;
        else
            m_offset = raw;
        update();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        if (!m_dragging)
            return;
        m_dragging = false;
        const double y = event->position().y();
        if (!m_moved) {
            // A tap turns the row under it to the middle.
            const double radius = height() / 2.0;
            const double angle = std::asin(std::clamp((y - radius) / radius, -1.0, 1.0));
            turnTo(int(std::lround(m_offset + angle / (DatePicker::kRowHeight / radius))));
            return;
        }
        sample(y);
        // Rows per second, from the pointer's last stretch of movement.
        double speed = 0;
        const auto& [t0, y0] = m_samples.front();
        const auto& [t1, y1] = m_samples.back();
        if (t1 - t0 > 1e-3)
            speed = -(y1 - y0) / (t1 - t0) / DatePicker::kRowHeight;
        turnTo(int(std::lround(m_offset + speed * kFlingCarry)));
    }

    void wheelEvent(QWheelEvent* event) override {
        event->accept();
        const int notches = event->angleDelta().y() / 120;
        if (notches != 0)
            turnTo(nearestRow() - notches);
    }

private:
    int nearestRow() const {
        return std::clamp(int(std::lround(m_offset)), 0, std::max(0, m_count - 1));
    }

    void sample(double y) {
        const double now = Clock::current().monotonic();
        m_samples.emplace_back(now, y);
        while (m_samples.size() > 2 && now - m_samples.front().first > kVelocityWindow)
            m_samples.pop_front();
    }

    void stop() {
        if (m_motion) {
            Animation::cancel(m_motion);
            m_motion = 0;
        }
    }

    // Turns the wheel to row (kept on the wheel) and lets it rest there.
    void turnTo(int row) {
        stop();
        const double from = m_offset;
        const double to = std::clamp(row, 0, std::max(0, m_count - 1));
        const double seconds =
            std::clamp(std::abs(to - from) * kSnapSecondsPerRow + kSnapBaseSeconds,
                       kMinSnapDuration, kMaxSnapDuration);
        QPointer<PickerWheel> self(this);
        m_motion = Animation::run(
            seconds,
            [self, from, to](double progress) {
                if (!self)
                    return;
                self->m_offset = from + (to - from) * decelerating(progress);
                self->update();
            },
            [self](bool finished) {
                if (!self || !finished)
                    return;
                self->m_motion = 0;
                self->settled();
            });
    }

    void settled() {
        if (onSettle)
            onSettle();
    }

    Format m_format;
    int m_first = 0;
    int m_count = 0;
    double m_offset = 0; // the row at the middle band, fractional while moving
    bool m_dragging = false;
    bool m_moved = false;
    double m_pressY = 0;
    double m_pressOffset = 0;
    std::deque<std::pair<double, double>> m_samples; // (monotonic seconds, y)
    Animation::Id m_motion = 0;
};

DateComponents DateComponents::from(const QDateTime& moment) {
    const QDate date = moment.date();
    const QTime time = moment.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute()};
}

std::shared_ptr<DatePicker> DatePicker::make(Mode mode) {
    auto picker = std::shared_ptr<DatePicker>(new DatePicker(mode));
    picker->setModalPresentationStyle(PresentationStyle::OverCurrentContext);
    return picker;
}

DatePicker::DatePicker(Mode mode) : m_mode(mode) {}

DatePicker::~DatePicker() = default;

void DatePicker::setShowsShade(bool shows) {
    m_showsShade = shows;
    if (auto* shade = static_cast<ShadeView*>(m_shade.data())) {
        shade->shaded = shows;
        shade->update();
    }
}

std::vector<DatePicker::Wheel> DatePicker::wheels() const {
    std::vector<Wheel> out;
    for (const auto& [kind, w] : m_wheels)
        out.push_back(kind);
    if (out.empty()) // before the view loaded
        return m_mode == Mode::Date ? std::vector{Wheel::Year, Wheel::Month, Wheel::Day}
                                    : std::vector{Wheel::Hour, Wheel::Minute};
    return out;
}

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

bool DatePicker::setValue(Wheel kind, int value, Animated animated) {
    PickerWheel* w = wheel(kind);
    return w && w->setValue(value, animated);
}

DateComponents DatePicker::components() const {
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
    m_finished = true;
    const auto keep = shared_from_this(); // the handler may drop the last outside reference
    const DateComponents picked = components();
    if (m_onSelect)
        m_onSelect(*this, picked);
    close();
}

void DatePicker::cancel() {
    if (m_finished)
        return;
    m_finished = true;
    close();
}

void DatePicker::close() {
    if (presentingViewController())
        dismissViewController(Animated::No);
}

void DatePicker::loadView() {
    m_openedAt = Clock::current().now();
    const DateComponents now = DateComponents::from(m_openedAt);

    auto* shade = new ShadeView;
    shade->setObjectName(QStringLiteral("datePickerShade"));
    shade->shaded = m_showsShade;
    m_shade = shade;
    setView(shade);

    auto* sheet = new SheetView;
    sheet->setParent(shade);
    sheet->setObjectName(QStringLiteral("datePickerSheet"));
    m_sheet = sheet;

    auto* cancelButton = new Button(sheet);
    cancelButton->setObjectName(QStringLiteral("datePickerCancel"));
    cancelButton->setTitle(QStringLiteral("取消"));
    cancelButton->setTitleColor(kGrey);
    cancelButton->setFont(systemFont(16));
    auto* confirmButton = new Button(sheet);
    confirmButton->setObjectName(QStringLiteral("datePickerConfirm"));
    confirmButton->setTitle(QStringLiteral("确定"));
    confirmButton->setTitleColor(kAccent);
    confirmButton->setFont(boldSystemFont(16));
    m_titleLabel = new Label(title(), sheet);
    m_titleLabel->setObjectName(QStringLiteral("datePickerTitle"));
    m_titleLabel->setFont(boldSystemFont(16));
    m_titleLabel->setTextColor(kInk);
    m_titleLabel->setAlignment(Qt::AlignCenter);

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
        int first;
        int last;
        int value;
        PickerWheel::Format format;
    };
    const auto suffixed = [](const QString& suffix) {
        return [suffix](int v) { return QString::number(v) + suffix; };
    };
    const auto twoDigits = [](int v) {
        return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    std::vector<WheelSpec> specs;
    if (m_mode == Mode::Date) {
        specs = {{Wheel::Year, "yearWheel", 120, now.year - kYearsAround, now.year + kYearsAround,
                  now.year, suffixed(QStringLiteral("年"))},
                 {Wheel::Month, "monthWheel", 90, 1, 12, now.month, suffixed(QStringLiteral("月"))},
                 {Wheel::Day, "dayWheel", 90, 1, QDate(now.year, now.month, 1).daysInMonth(),
                  now.day, suffixed(QStringLiteral("日"))}};
    } else {
        specs = {{Wheel::Hour, "hourWheel", 100, 0, 23, now.hour, twoDigits},
                 {Wheel::Minute, "minuteWheel", 100, 0, 59, now.minute, twoDigits}};
    }
    for (const WheelSpec& spec : specs) {
        auto* w = new PickerWheel(sheet, spec.format);
        w->setObjectName(QString::fromLatin1(spec.name));
        w->resize(spec.width, kWheelAreaHeight);
        w->setRange(spec.first, spec.last);
        w->setValue(spec.value, Animated::No);
        m_wheels.emplace_back(spec.kind, w);
    }
    if (m_mode == Mode::Date) {
        for (Wheel kind : {Wheel::Year, Wheel::Month})
            wheel(kind)->onSettle = weakCallback(&DatePicker::updateDays);
    }
    Label* colon = nullptr;
    if (m_mode == Mode::Time) {
        colon = new Label(QStringLiteral(":"), sheet);
        colon->setFont(boldSystemFont(20));
        colon->setTextColor(kInk);
        colon->setAlignment(Qt::AlignCenter);
    }

    m_colon = colon;
    m_cancelButton = cancelButton;
    m_confirmButton = confirmButton;
    shade->onResize = weakCallback(&DatePicker::layoutSheet);
}

// The sheet along the bottom of the view, the toolbar across its top, the wheels centred below.
void DatePicker::layoutSheet() {
    if (!m_shade || !m_sheet)
        return;
    const int width = m_shade->width();
    m_sheet->setGeometry(0, m_shade->height() - kSheetHeight, width, kSheetHeight);
    m_cancelButton->setGeometry(kSideMargin, 0, kToolbarButtonWidth, kToolbarHeight);
    m_confirmButton->setGeometry(width - kSideMargin - kToolbarButtonWidth, 0, kToolbarButtonWidth,
                                 kToolbarHeight);
    m_titleLabel->setGeometry(kSideMargin + kToolbarButtonWidth, 0,
                              width - 2 * (kSideMargin + kToolbarButtonWidth), kToolbarHeight);
    const int colonWidth = m_colon ? kColonWidth : 0;
    int total = colonWidth;
    for (const auto& [kind, w] : m_wheels)
        total += w ? w->width() : 0;
    int x = (width - total) / 2;
    for (std::size_t i = 0; i < m_wheels.size(); ++i) {
        PickerWheel* w = m_wheels[i].second;
        if (!w)
            continue;
        w->move(x, kToolbarHeight + 1);
        x += w->width();
        if (i == 0 && m_colon) {
            m_colon->setGeometry(x, kToolbarHeight + 1 + (kWheelAreaHeight - kRowHeight) / 2,
                                 colonWidth, kRowHeight);
            x += colonWidth;
        }
    }
}

void DatePicker::viewWillAppear(Animated animated) {
    ViewController::viewWillAppear(animated);
    if (m_titleLabel)
        m_titleLabel->setText(title());
    layoutSheet();
}

void DatePicker::updateDays() {
    PickerWheel* day = wheel(Wheel::Day);
    if (!day)
        return;
    const int days = QDate(value(Wheel::Year), value(Wheel::Month), 1).daysInMonth();
    if (day->last() != days)
        day->setRange(1, days);
}

} // namespace kit
