/*
 * Tests the progress overlay and the banners: when they hide themselves, how wide the overlay's
 * box is, that nothing is drawn outside the box, and how a new overlay over the same view treats
 * an older one. Overlays are found per view through hudForView, and QPointer guards show when an
 * overlay or banner has deleted itself. Banners are shared across the window and stack newest
 * first, and the fixture dismisses them all after each test. Time passes only through the
 * fixture's manual clock.
 */
#include "tests/ui/UiFixture.h"

#include "kit/components/Banner.h"
#include "kit/components/ProgressHud.h"
#include "kit/ui/Font.h"

#include <QImage>
#include <QPointer>

using kit::Animated;
using kit::Banner;
using kit::ProgressHud;

class OverlayTest : public UiFixture {
protected:
    void TearDown() override {
        // Banners outlive the views of a test, so they are dismissed here to keep them out of the
        // next test's list of visible banners.
        Banner::dismissAll();
        UiFixture::TearDown();
    }
};

TEST_F(OverlayTest, TextOverlayHidesItselfAfterThreeSeconds) {
    QWidget view(&window());
    view.resize(280, 300);
    // The overlay deletes itself once hidden; the QPointer turns null when it does.
    QPointer<ProgressHud> hud = new ProgressHud(&view);
    hud->setMode(ProgressHud::Mode::Text);
    hud->setLabelText("车辆SOC低于15%建议您不要打开空调");
    hud->setLabelFont(kit::systemFont(11));
    hud->show(Animated::Yes);
    // The second argument delays the hide by 3 seconds.
    hud->hide(Animated::Yes, 3);
    EXPECT_EQ(hud->geometry(), view.rect());
    EXPECT_EQ(ProgressHud::hudForView(&view), hud);

    // At 2.9 s the delay has not run out. The next 0.1 s reaches 3 s, the fade then takes
    // kAnimationDuration, and running the pending work lets the deletion happen.
    clock().advance(2.9);
    ASSERT_TRUE(hud);
    EXPECT_TRUE(hud->isShowing());
    clock().advance(0.1 + ProgressHud::kAnimationDuration);
    clock().runPending();
    EXPECT_TRUE(hud.isNull());
    EXPECT_EQ(ProgressHud::hudForView(&view), nullptr);
}

// The box keeps one width while the text changes, the same for the usual texts of either mode,
// wider only for a text that needs it, and not narrower again while the overlay is up.
TEST_F(OverlayTest, TheBoxKeepsOneWidthWhileItsTextChanges) {
    QWidget view(&window());
    view.resize(320, 460);
    for (ProgressHud::Mode mode : {ProgressHud::Mode::Indeterminate, ProgressHud::Mode::Text}) {
        // showHUDAddedTo makes an overlay on the view and shows it; the pointer it returns is used
        // to set the mode and the text.
        auto* hud = ProgressHud::showHUDAddedTo(&view, Animated::No);
        hud->setMode(mode);
        // The empty string is included: an empty label must not shrink the box below kBoxWidth
        // either.
        for (const char* text : {"正在登录...", "正在获取车辆信息...", "正在发送...", ""}) {
            hud->setLabelText(text);
            EXPECT_EQ(hud->boxRect().width(), ProgressHud::kBoxWidth) << text;
        }
        hud->setLabelText("车辆SOC低于15%建议您不要打开空调，以免影响续航里程");
        const int wide = hud->boxRect().width();
        EXPECT_GT(wide, ProgressHud::kBoxWidth);
        // The wider box still ends inside the view.
        EXPECT_LE(hud->boxRect().right(), view.width());
        hud->setLabelText("正在发送...");
        // A short text after the long one keeps the wider width while this overlay is up.
        EXPECT_EQ(hud->boxRect().width(), wide);

        hud->hide(Animated::No);
        // Runs the clock past the hide before the next overlay is shown on the same view.
        clock().advance(1);
        auto* next = ProgressHud::showHUDAddedTo(&view, Animated::No);
        next->setMode(mode);
        next->setLabelText("正在登录...");
        // A new overlay starts again at kBoxWidth, whatever width the previous one grew to.
        EXPECT_EQ(next->boxRect().width(), ProgressHud::kBoxWidth);
        next->hide(Animated::No);
        clock().advance(1);
    }
}

// Over a bright view, whatever the overlay draws (the text above all) lies inside its box, for
// short texts, texts that wrap and narrow views.
TEST_F(OverlayTest, NothingIsDrawnOutsideTheBox) {
    struct Case {
        const char* text;
        ProgressHud::Mode mode;
        int fontSize;
        int viewWidth;
    };
    const Case cases[] = {
        {"正在获取车辆信息...", ProgressHud::Mode::Indeterminate, 16, 320},
        {"车辆SOC低于15%建议您不要打开空调", ProgressHud::Mode::Text, 11, 320},
        {"车辆SOC低于15%建议您不要打开空调", ProgressHud::Mode::Indeterminate, 16, 280},
        {"正在登录...", ProgressHud::Mode::Indeterminate, 16, 180},
        {"a long text in a narrow view wraps over several lines", ProgressHud::Mode::Text, 17, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QWidget view(&window());
        view.resize(c.viewWidth, 400);
        // A solid blue fill makes any pixel the overlay paints outside its box differ from the
        // background.
        view.setStyleSheet("background: #0000ff;");
        view.setAutoFillBackground(true);
        auto* hud = new ProgressHud(&view);
        hud->setMode(c.mode);
        hud->setLabelFont(kit::boldSystemFont(c.fontSize));
        hud->setLabelText(c.text);
        hud->show(Animated::No);
        const QRect box = hud->boxRect();
        EXPECT_TRUE(view.rect().contains(box));

        // Rendering at a device pixel ratio of 2 catches bleed of half a point; each image pixel
        // maps back to a point by halving, so pixel (301, 41) is checked against the point (150,
        // 20).
        QImage image(view.size() * 2, QImage::Format_RGB32);
        image.setDevicePixelRatio(2);
        view.render(&image);
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!box.contains(x / 2, y / 2) && image.pixel(x, y) != qRgb(0, 0, 255))
                    ++outside;
        EXPECT_EQ(outside, 0);
    }
}

// A new overlay over a view takes the place of one still fading out of it at once; one that is
// still up stays under it.
TEST_F(OverlayTest, ANewOverlayReplacesOneFadingOut) {
    QWidget view(&window());
    view.resize(320, 460);
    QPointer<ProgressHud> login = ProgressHud::showHUDAddedTo(&view, Animated::Yes);
    login->setLabelText("正在登录...");
    clock().advance(1);
    login->hide(Animated::Yes);
    // Halfway through the fade the old overlay is still on screen and not yet hidden.
    clock().advance(ProgressHud::kAnimationDuration / 2);
    ASSERT_TRUE(login && !login->isHidden());

    QPointer<ProgressHud> lookup = ProgressHud::showHUDAddedTo(&view, Animated::Yes);
    lookup->setLabelText("正在获取车辆信息...");
    // The fading overlay has either been deleted already or is no longer visible in the view.
    EXPECT_TRUE(!login || !login->isVisibleTo(&view));
    EXPECT_EQ(ProgressHud::hudForView(&view), lookup);

    // The third overlay arrives while lookup is still up, not fading, so lookup stays visible
    // beneath it while hudForView now returns the newest one.
    QPointer<ProgressHud> third = ProgressHud::showHUDAddedTo(&view, Animated::No);
    EXPECT_TRUE(lookup->isVisibleTo(&view) && lookup->isShowing());
    EXPECT_EQ(ProgressHud::hudForView(&view), third);
    clock().advance(1);
    EXPECT_TRUE(lookup && lookup->isShowing());
}

TEST_F(OverlayTest, StayingBannerStaysUntilTappedAndATransientOneGoesByItself) {
    int taps = 0;
    // The handler counts the tap and then dismisses the banner it was given.
    QPointer<Banner> staying = Banner::showStaying("回复&已执行", [&](Banner& b) {
        ++taps;
        b.dismiss();
    });
    QPointer<Banner> transient = Banner::show("通知");
    ASSERT_TRUE(staying && transient);
    // The newest banner comes first in the list.
    EXPECT_EQ(Banner::visibleBanners(), (std::vector<Banner*>{transient, staying}));

    // Sixty seconds is enough for the transient banner to go by itself; the staying one remains.
    clock().advance(60);
    EXPECT_TRUE(transient.isNull());
    ASSERT_TRUE(staying);
    EXPECT_EQ(Banner::visibleBanners(), std::vector<Banner*>{staying});
    EXPECT_EQ(staying->geometry().top(), 0); // moved up in place of the one that went

    staying->tap();
    EXPECT_EQ(taps, 1);
    // Dismissing removes the banner from the visible list at once; the widget is deleted only
    // after the next clock turn.
    EXPECT_TRUE(Banner::visibleBanners().empty());
    clock().advance(1);
    EXPECT_TRUE(staying.isNull());
}

TEST_F(OverlayTest, EmptyTextShowsNoBanner) {
    // Both kinds of banner return nullptr for empty text and add nothing to the visible list.
    EXPECT_EQ(Banner::show(""), nullptr);
    EXPECT_EQ(Banner::showStaying("", {}), nullptr);
    EXPECT_TRUE(Banner::visibleBanners().empty());
}
