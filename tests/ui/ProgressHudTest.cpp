#include "tests/ui/UiFixture.h"

#include "kit/components/Banner.h"
#include "kit/components/ProgressHud.h"
#include "kit/ui/Font.h"

using kit::Animated;
using kit::Banner;
using kit::ProgressHud;

class OverlayTest : public UiFixture {
protected:
    void TearDown() override {
        Banner::dismissAll();
        UiFixture::TearDown();
    }
};

TEST_F(OverlayTest, TextOverlayHidesItselfAfterThreeSeconds) {
    QWidget view(&window());
    view.resize(280, 300);
    QPointer<ProgressHud> hud = new ProgressHud(&view);
    hud->setMode(ProgressHud::Mode::Text);
    hud->setLabelText("车辆SOC低于15%建议您不要打开空调");
    hud->setLabelFont(kit::systemFont(11));
    hud->show(Animated::Yes);
    hud->hide(Animated::Yes, 3);
    EXPECT_EQ(hud->geometry(), view.rect());
    EXPECT_EQ(ProgressHud::hudForView(&view), hud);

    clock().advance(2.9);
    ASSERT_TRUE(hud);
    EXPECT_TRUE(hud->isShowing());
    clock().advance(0.1 + ProgressHud::kAnimationDuration);
    clock().runPending();
    EXPECT_TRUE(hud.isNull());
    EXPECT_EQ(ProgressHud::hudForView(&view), nullptr);
}

TEST_F(OverlayTest, StayingBannerStaysUntilTappedAndATransientOneGoesByItself) {
    int taps = 0;
    QPointer<Banner> staying = Banner::showStaying("回复&已执行", [&](Banner& b) {
        ++taps;
        b.dismiss();
    });
    QPointer<Banner> transient = Banner::show("通知");
    ASSERT_TRUE(staying && transient);
    EXPECT_EQ(Banner::visibleBanners(), (std::vector<Banner*>{transient, staying}));

    clock().advance(60);
    EXPECT_TRUE(transient.isNull());
    ASSERT_TRUE(staying);
    EXPECT_EQ(Banner::visibleBanners(), std::vector<Banner*>{staying});
    EXPECT_EQ(staying->geometry().top(), 0); // moved up in place of the one that went

    staying->tap();
    EXPECT_EQ(taps, 1);
    EXPECT_TRUE(Banner::visibleBanners().empty());
    clock().advance(1);
    EXPECT_TRUE(staying.isNull());
}

TEST_F(OverlayTest, EmptyTextShowsNoBanner) {
    EXPECT_EQ(Banner::show(""), nullptr);
    EXPECT_EQ(Banner::showStaying("", {}), nullptr);
    EXPECT_TRUE(Banner::visibleBanners().empty());
}
