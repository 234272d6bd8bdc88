/*
 * Runs timed callbacks off the kit clock, keeping each live animation in a static map keyed by a
 * counter id; presence in that map means "running". start() records the start time and schedules
 * the first tick(). Each tick works out the time left, then either calls step with eased progress
 * and schedules the next tick, or erases the entry and delivers the final step and completion.
 * frame() and opacity() wrap start() with closures that interpolate a widget's geometry or
 * opacity, first cancelling an earlier animation of the same kind on that widget. cancel() erases
 * the entry and reports completion(false).
 */
#include "kit/ui/Animation.h"

#include "kit/foundation/Clock.h"
#include "kit/foundation/ScheduledTask.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

#include <map>

namespace kit {

namespace {

// The last frame is scheduled this much early, so that advancing a manual clock by exactly the
// duration reaches it despite rounding; the animation counts as finished within it.
constexpr double kEndTolerance = 1e-6;

// Kind lets cancelFor() find a view's frame or opacity animation; Plain animations have no view,
// so tick() skips the view check for them.
enum class Kind { Plain, Frame, Opacity };

struct Running {
    double start = 0;
    double duration = 0;
    std::function<void(double)> step;
    std::function<void(bool)> completion;
    QEasingCurve curve;
    Kind kind = Kind::Plain;
    QPointer<QWidget> view;
    ScheduledTask task; // the next frame, cancelled when the animation ends or is cancelled
};

std::map<Animation::Id, Running>& running() {
    static std::map<Animation::Id, Running> r;
    return r;
}

// Ids start at 1, so the 0 that frame() and opacity() return for a null view never names an
// animation.
Animation::Id nextId() {
    static Animation::Id id = 0;
    return ++id;
}

void scheduleTick(Animation::Id id);

void tick(Animation::Id id) {
    auto it = running().find(id);
    if (it == running().end())
        return;
    Running& a = it->second;
    // A view-bound animation whose widget has been destroyed (the QPointer is null) is dropped
    // with no final step and no completion.
    if (a.kind != Kind::Plain && !a.view) {
        running().erase(it);
        return;
    }
    const double remaining = a.start + a.duration - Clock::current().monotonic();
    if (remaining <= kEndTolerance) {
        // Callbacks are moved out and the entry erased before they run. A completion that starts
        // or cancels animations therefore never touches this entry, and a cancel(id) from inside
        // one finds nothing.
        auto step = std::move(a.step);
        auto completion = std::move(a.completion);
        running().erase(it);
        if (step)
            step(1.0);
        if (completion)
            completion(true);
        return;
    }
    // Progress is the elapsed fraction passed through the curve. For example, duration 1 with 0.25
    // left gives 0.75, which the standard InOutQuad turns into 0.875.
    if (a.step)
        a.step(a.curve.valueForProgress(1.0 - remaining / a.duration));
    scheduleTick(id);
}

void scheduleTick(Animation::Id id) {
    Running& a = running().at(id);
    const double remaining = a.start + a.duration - Clock::current().monotonic();
    // A full frame interval is waited unless less than a frame is left. Then the wait is the time
    // left minus half the tolerance, so the tick lands inside kEndTolerance and finishes. For
    // example, 0.01 left gives a delay of 0.0099995, and the tick then sees 0.0000005 ≤ 1e-6.
    const double delay = remaining <= Animation::kFrameInterval
                             ? std::max(0.0, remaining - kEndTolerance / 2)
                             : Animation::kFrameInterval;
    a.task = ScheduledTask::after(delay, [id] { tick(id); });
}

void cancelFor(const QWidget* view, Kind kind) {
    // cancel() erases from the map being iterated, so the loop returns right after it. Only one
    // match is expected, because frame() and opacity() cancel before starting.
    for (auto& [id, a] : running()) {
        if (a.kind == kind && a.view == view) {
            Animation::cancel(id);
            return;
        }
    }
}

Animation::Id start(double seconds, std::function<void(double)> step,
                    std::function<void(bool)> completion, const QEasingCurve& curve, Kind kind,
                    QWidget* view) {
    const Animation::Id id = nextId();
    // A non-positive duration runs synchronously and stores nothing, yet still uses up an id;
    // cancel() on that id does nothing.
    if (seconds <= 0) {
        if (step)
            step(1.0);
        if (completion)
            completion(true);
        return id;
    }
    Running a;
    a.start = Clock::current().monotonic();
    a.duration = seconds;
    a.step = std::move(step);
    a.completion = std::move(completion);
    a.curve = curve;
    a.kind = kind;
    a.view = view;
    running().emplace(id, std::move(a));
    scheduleTick(id);
    return id;
}

QRect interpolate(const QRect& from, const QRect& to, double p) {
    // Each component is mixed linearly and rounded. For example, x going from 0 to 100 at p =
    // 0.875 gives 87.5, which becomes 88.
    auto mix = [p](int a, int b) { return int(std::lround(a + (b - a) * p)); };
    return QRect(mix(from.x(), to.x()), mix(from.y(), to.y()), mix(from.width(), to.width()),
                 mix(from.height(), to.height()));
}

} // namespace

Animation::Id Animation::run(double seconds, std::function<void(double)> step,
                             std::function<void(bool)> completion, const QEasingCurve& curve) {
    return start(seconds, std::move(step), std::move(completion), curve, Kind::Plain, nullptr);
}

void Animation::cancel(Id id) {
    auto it = running().find(id);
    if (it == running().end())
        return;
    // The completion is taken out before the erase and called after it, so it may start new
    // animations safely.
    auto completion = std::move(it->second.completion);
    running().erase(it);
    if (completion)
        completion(false);
}

Animation::Id Animation::frame(QWidget* view, QRect to, double seconds,
                               std::function<void(bool)> completion) {
    if (!view)
        return 0;
    cancelFor(view, Kind::Frame);
    const QRect from = view->geometry();
    QPointer<QWidget> guard(view);
    return start(
        seconds,
        [guard, from, to](double p) {
            if (guard)
                guard->setGeometry(interpolate(from, to, p));
        },
        std::move(completion), kStandardCurve, Kind::Frame, view);
}

Animation::Id Animation::opacity(QWidget* view, double target, double seconds,
                                 std::function<void(bool)> completion) {
    if (!view)
        return 0;
    cancelFor(view, Kind::Opacity);
    // Starting from the current opacity lets a fade that interrupts another continue from where
    // that one stopped.
    const double from = opacityOf(view);
    QPointer<QWidget> guard(view);
    return start(
        seconds,
        [guard, from, target](double p) {
            if (guard)
                setOpacity(guard, from + (target - from) * p);
        },
        std::move(completion), kStandardCurve, Kind::Opacity, view);
}

double Animation::opacityOf(const QWidget* view) {
    if (!view)
        return 1;
    // Opacity is only known through a QGraphicsOpacityEffect; any other effect, or none, reads as
    // 1.
    if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect()))
        return effect->opacity();
    return 1;
}

void Animation::setOpacity(QWidget* view, double value) {
    if (!view)
        return;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    // At 1 or above the effect is removed rather than kept at full opacity, so opacityOf() reads 1
    // again.
    if (value >= 1) {
        if (effect)
            view->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        // The effect is parented to the view, and setGraphicsEffect hands it to that view.
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    // Values below 0 are clamped to 0; values between 0 and 1 pass through.
    effect->setOpacity(std::max(0.0, value));
}

std::size_t Animation::runningCount() {
    return running().size();
}

} // namespace kit
