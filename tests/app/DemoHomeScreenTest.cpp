// The demonstration home: the reveal of the state-of-charge picture tick by tick on the kit
// timer, the range indicator's end frames, and the two buttons with their fixed values.

#include "tests/support/AppFixture.h"

#include "app/demo/KJDemoHomeViewController.h"
#include "kit/foundation/Preferences.h"
#include "kit/ui/View.h"

#include <QRect>

namespace {

constexpr double kTick = KJDemoHomeViewController::kRevealInterval;

class DemoHomeScreenTest : public testing_support::AppFixture {
protected:
    std::shared_ptr<KJDemoHomeViewController> loadHome() {
        auto home =
            instantiate<KJDemoHomeViewController>(QStringLiteral("KJDemoHomeViewController"));
        EXPECT_TRUE(home);
        if (home)
            home->view();
        return home;
    }

    // The tags of the segments shown, in tag order.
    static std::vector<int> shownTags(KJDemoHomeViewController& home) {
        std::vector<int> tags;
        for (int number = 1; number <= KJDemoHomeViewController::kSegmentCount; ++number)
            if (!home.img(number)->isHidden())
                tags.push_back(kit::tag(home.img(number)));
        return tags;
    }

    // Steps the reveal one tick at a time and records what each tick shows, until it stops.
    std::vector<std::vector<int>> runReveal(KJDemoHomeViewController& home) {
        std::vector<std::vector<int>> ticks;
        for (int i = 0; i < 20 && home.isRevealRunning(); ++i) {
            clock().advance(kTick);
            ticks.push_back(shownTags(home));
        }
        return ticks;
    }
};

TEST_F(DemoHomeScreenTest, LoadingRevealsThreeSegmentsAndSlidesTheIndicatorTo172) {
    auto home = loadHome();
    ASSERT_TRUE(home);
    EXPECT_EQ(home->socSum(), 3);
    EXPECT_TRUE(shownTags(*home).empty());
    EXPECT_EQ(home->anitionImg()->geometry(), QRect(67, 49, 16, 43));
    EXPECT_TRUE(home->imageView()->isHidden());
    EXPECT_EQ(home->imageView()->geometry(), QRect(11, 63, 16, 16));
    EXPECT_EQ(home->imageView()->gifName(), QStringLiteral("climate_flas.gif"));
    // The labels keep the form's texts.
    EXPECT_EQ(home->distanceLeft()->text(), QStringLiteral("49"));
    EXPECT_EQ(home->hourLeft()->text(), QStringLiteral("13"));
    EXPECT_EQ(home->minLeft()->text(), QStringLiteral("0"));

    // 200, 201 and 202 at the first three ticks; the fourth stops the timer.
    const std::vector<std::vector<int>> expected = {{200}, {200, 201}, {200, 201, 202}};
    const auto ticks = runReveal(*home);
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_EQ(std::vector(ticks.begin(), ticks.begin() + 3), expected);
    EXPECT_EQ(ticks[3], expected.back());
    EXPECT_FALSE(home->isRevealRunning());
    // The 0.8-second slide is over by then.
    EXPECT_EQ(home->anitionImg()->geometry(), QRect(172, 49, 16, 43));
    // Nothing is stored.
    EXPECT_TRUE(kit::Preferences::standard().object(QStringLiteral("soc")).isNothing());
}

TEST_F(DemoHomeScreenTest, ClimateButtonSwitchesRangeSegmentsIndicatorAndPicture) {
    auto home = loadHome();
    ASSERT_TRUE(home);
    runReveal(*home);

    struct Step {
        bool selected;
        const char* range;
        int segments;
        int indicatorX;
        bool gifShown;
    };
    const Step steps[] = {
        {true, "35", 2, 142, true},
        {false, "49", 3, 172, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.range);
        home->climateButton()->tap();
        EXPECT_EQ(home->climateButton()->isSelected(), step.selected);
        EXPECT_EQ(home->distanceLeft()->text(), QString::fromLatin1(step.range));
        EXPECT_EQ(home->num(), -1);
        EXPECT_TRUE(shownTags(*home).empty());
        EXPECT_EQ(home->imageView()->isHidden(), !step.gifShown);
        EXPECT_EQ(home->climateImg()->isHidden(), step.gifShown);
        // The indicator starts over from x 67.
        EXPECT_EQ(home->anitionImg()->geometry(), QRect(67, 49, 16, 43));

        const auto ticks = runReveal(*home);
        // One tick that shows nothing (the view tagged 199), then a segment per tick, then the
        // tick that stops the reveal.
        ASSERT_EQ(ticks.size(), std::size_t(step.segments + 2));
        EXPECT_TRUE(ticks[0].empty());
        for (int k = 1; k <= step.segments; ++k)
            EXPECT_EQ(ticks[k].back(), 199 + k);
        EXPECT_EQ(ticks.back().size(), std::size_t(step.segments));
        EXPECT_EQ(home->anitionImg()->geometry(), QRect(step.indicatorX, 49, 16, 43));
    }
    // The button keeps the form's images; only its selection changed.
    EXPECT_FALSE(home->climateButton()->image().isNull());
}

TEST_F(DemoHomeScreenTest, ClimateButtonDuringARevealStartsOneNewRevealFromMinusOne) {
    auto home = loadHome();
    ASSERT_TRUE(home);
    clock().advance(kTick);
    ASSERT_EQ(shownTags(*home), std::vector<int>{200});

    home->climateButton()->tap();
    EXPECT_TRUE(shownTags(*home).empty());
    EXPECT_TRUE(home->isRevealRunning());
    // Were the first reveal still running, 201 would show at the next tick.
    clock().advance(kTick);
    EXPECT_TRUE(shownTags(*home).empty());
    clock().advance(kTick);
    EXPECT_EQ(shownTags(*home), std::vector<int>{200});
    clock().advance(kTick);
    EXPECT_EQ(shownTags(*home), (std::vector<int>{200, 201}));
    clock().advance(10 * kTick);
    EXPECT_EQ(shownTags(*home), (std::vector<int>{200, 201}));
    EXPECT_FALSE(home->isRevealRunning());
}

TEST_F(DemoHomeScreenTest, SpeedButtonAndOtherTags) {
    auto home = loadHome();
    ASSERT_TRUE(home);
    home->speedButton()->tap();
    EXPECT_TRUE(home->speedButton()->isSelected());
    EXPECT_EQ(home->hourLeft()->text(), QStringLiteral("4"));
    EXPECT_EQ(home->minLeft()->text(), QStringLiteral("30"));
    home->speedButton()->tap();
    EXPECT_EQ(home->hourLeft()->text(), QStringLiteral("13"));
    EXPECT_EQ(home->minLeft()->text(), QStringLiteral("0"));

    // Another tag: only the selection changes.
    kit::Button other;
    kit::setTag(&other, 300);
    home->btnClick(&other);
    EXPECT_TRUE(other.isSelected());
    EXPECT_EQ(home->distanceLeft()->text(), QStringLiteral("49"));
    EXPECT_EQ(home->hourLeft()->text(), QStringLiteral("13"));
    EXPECT_EQ(home->num(), 0);
}

TEST_F(DemoHomeScreenTest, RunningRevealKeepsTheScreenUntilItEnds) {
    std::weak_ptr<KJDemoHomeViewController> weak;
    {
        auto home = loadHome();
        ASSERT_TRUE(home);
        weak = home;
    }
    EXPECT_FALSE(weak.expired());
    clock().advance(4 * kTick);
    EXPECT_TRUE(weak.expired());
}

} // namespace
