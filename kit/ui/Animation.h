#pragma once

#include <QEasingCurve>
#include <QRect>

#include <cstdint>
#include <functional>

class QWidget;

namespace kit {

enum class Animated { No, Yes };

// View animations driven by the kit clock: every frame is a task on Clock::current(), so a test
// on the manual clock sees the end state once it has advanced by the duration. Main thread only.
class Animation {
public:
    using Id = std::uint64_t;
    static constexpr double kFrameInterval = 1.0 / 60;

    // The curve of every animation that names none: slow in and out.
    static constexpr QEasingCurve::Type kStandardCurve = QEasingCurve::InOutQuad;

    // Calls step with the progress (0 to 1) eased by curve on every frame for seconds, the last
    // call with exactly 1, then completion(true); a cancelled animation calls completion(false)
    // at once. A duration of 0 or less runs the last step and the completion before returning.
    static Id run(double seconds, std::function<void(double progress)> step,
                  std::function<void(bool finished)> completion = {},
                  const QEasingCurve& curve = kStandardCurve);
    static void cancel(Id id);

    // Moves and resizes view to frame (in its parent's points). A new frame animation of the same
    // view replaces a running one, whose completion gets false. A view deleted on the way ends
    // the animation without a completion.
    static Id frame(QWidget* view, QRect frame, double seconds,
                    std::function<void(bool finished)> completion = {});
    // Fades view to opacity (0 to 1); as frame() otherwise.
    static Id opacity(QWidget* view, double opacity, double seconds,
                      std::function<void(bool finished)> completion = {});

    // The opacity last given to view by opacity() or setOpacity() (1 when none).
    static double opacityOf(const QWidget* view);
    static void setOpacity(QWidget* view, double opacity);

    static std::size_t runningCount();
};

} // namespace kit
