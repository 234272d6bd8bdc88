/*
 * Tests of kit::Animation driven by the fixture's manual clock. Frame animations land on their
 * target exactly when the clock has advanced by the duration. A newer frame animation on the same
 * view ends the older one with false, and deleting the view ends it without a callback. Run steps
 * follow the given easing curve, or the standard one by default. Each test ends by checking that
 * no animation is still running.
 */
#include "tests/ui/UiFixture.h"

#include "kit/foundation/Clock.h"
#include "kit/ui/Animation.h"

#include <QEasingCurve>

#include <optional>

using kit::Animation;

class AnimationTest : public UiFixture {};

TEST_F(AnimationTest, EndFrameAfterTheClockAdvancedByTheDuration) {
    struct Case {
        double duration;
        QRect to;
    };
    // Only x changes in the first case, the second grows the rect, and the third goes to a
    // negative x, so each kind of frame change must arrive whole.
    const Case cases[] = {
        {0.8, {175, 49, 11, 43}}, {1.8, {0, 115, 320, 200}}, {0.2, {-10, 0, 5, 5}}};
    for (const Case& c : cases) {
        // The view lives on the stack for one case; its animation has finished before the view is
        // destroyed.
        QWidget view(&window());
        view.setGeometry(60, 49, 11, 43);
        bool finished = false;
        Animation::frame(&view, c.to, c.duration, [&](bool f) { finished = f; });
        clock().advance(c.duration / 2);
        EXPECT_NE(view.geometry(), c.to);
        EXPECT_FALSE(finished);
        clock().advance(c.duration / 2);
        EXPECT_EQ(view.geometry(), c.to) << c.duration;
        EXPECT_TRUE(finished);
    }
    EXPECT_EQ(Animation::runningCount(), 0u);
}

TEST_F(AnimationTest, ANewFrameAnimationReplacesTheRunningOneAndADeletedViewEndsIt) {
    auto* view = new QWidget(&window());
    view->setGeometry(0, 0, 10, 10);
    std::vector<bool> completions;
    Animation::frame(view, QRect(100, 0, 10, 10), 1, [&](bool f) { completions.push_back(f); });
    clock().advance(0.5);
    Animation::frame(view, QRect(0, 100, 10, 10), 1, [&](bool f) { completions.push_back(f); });
    // Only the replaced animation reports, with false; the newer one stays silent because its view
    // is deleted.
    EXPECT_EQ(completions, std::vector<bool>{false});
    delete view;
    clock().advance(2);
    EXPECT_EQ(completions, std::vector<bool>{false}); // no completion for a deleted view
    EXPECT_EQ(Animation::runningCount(), 0u);
}

TEST_F(AnimationTest, RunStepsAlongTheCurveItIsGivenAndTheStandardOneByDefault) {
    struct Case {
        std::optional<QEasingCurve::Type> given;
        QEasingCurve::Type expected;
    };
    // The nullopt case calls the overload without a curve, which must behave like kStandardCurve.
    const Case cases[] = {{std::nullopt, Animation::kStandardCurve},
                          {QEasingCurve::OutCubic, QEasingCurve::OutCubic},
                          {QEasingCurve::Linear, QEasingCurve::Linear}};
    constexpr double kSeconds = 0.5;
    for (const Case& c : cases) {
        const QEasingCurve curve(c.expected);
        const double start = kit::Clock::current().monotonic();
        std::vector<std::pair<double, double>> steps; // (elapsed fraction, progress)
        const auto step = [&](double progress) {
            steps.emplace_back((kit::Clock::current().monotonic() - start) / kSeconds, progress);
        };
        bool finished = false;
        const auto done = [&](bool f) { finished = f; };
        if (c.given)
            Animation::run(kSeconds, step, done, *c.given);
        else
            Animation::run(kSeconds, step, done);
        clock().advance(kSeconds);
        // More than two steps means at least one step lies strictly between the start and the end.
        ASSERT_GT(steps.size(), 2u) << c.expected;
        EXPECT_TRUE(finished);
        EXPECT_EQ(steps.back().second, 1.0);
        // The last step is left out here because it was checked to be exactly 1.0. Each earlier
        // step must equal the curve at its elapsed fraction; for Linear, a step at 0.25 s gives
        // 0.5.
        for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
            const auto [elapsed, progress] = steps[i];
            EXPECT_NEAR(progress, curve.valueForProgress(elapsed), 1e-9)
                << c.expected << " at " << elapsed;
        }
    }
    EXPECT_EQ(Animation::runningCount(), 0u);
}
