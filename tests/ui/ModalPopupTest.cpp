/*
 * Tests the shared modal popup: where its card sits in the window, when its layer appears and
 * fades in, which taps close it, and what becomes of the content views it holds. Each test hands a
 * new content widget to the one shared popup, drives the fixture's manual clock, and checks
 * geometry, visibility and QPointer guards. The fixture hides the popup after every test, so no
 * popup carries over into the next test.
 */
#include "tests/ui/UiFixture.h"

#include "kit/components/ModalPopup.h"
#include "kit/ui/View.h"

#include <QMouseEvent>

using kit::Animated;
using kit::ModalPopup;

class ModalPopupTest : public UiFixture {
protected:
    void TearDown() override {
        // The popup is one shared object, so it is hidden without animation here to leave no layer
        // or content behind for the next test.
        ModalPopup::shared().hide(Animated::No);
        UiFixture::TearDown();
    }
};

// The container is the content plus 17 on each side, centred in 320×568: 280×300 becomes 314×334
// at ((320 − 314) / 2, (568 − 334) / 2) = (3, 117), and 280×150 becomes 314×184 at y = (568 − 184)
// / 2 = 192.
TEST_F(ModalPopupTest, ContainerIsSeventeenPointsLargerOnEverySideAndCentred) {
    struct Case {
        QSize content;
        QRect container; // in the 320×568 window
    };
    const Case cases[] = {
        {{280, 300}, {3, 117, 314, 334}},
        {{281, 301}, {3, 117, 315, 335}}, // 2.5 and 116.5 round away from zero
        {{280, 150}, {3, 192, 314, 184}},
    };
    for (const Case& c : cases) {
        auto* content = new QWidget;
        content->resize(c.content);
        // Each round shows new content while the last is still up, so the geometry checked is
        // always that of the newest card.
        ModalPopup::shared().show(content, Animated::Yes);
        ASSERT_NE(ModalPopup::shared().container(), nullptr);
        EXPECT_EQ(ModalPopup::shared().container()->geometry(), c.container) << c.content.width();
        EXPECT_EQ(content->geometry(), QRect(QPoint(17, 17), c.content));
        EXPECT_EQ(ModalPopup::shared().layer()->geometry(), window().rect());
    }
}

TEST_F(ModalPopupTest, BecomesVisibleOnTheNextTurnSoTheCallerCanFinishTheContent) {
    auto* content = new QWidget;
    content->resize(280, 300);
    ModalPopup::shared().show(content, Animated::Yes);
    window().show();
    EXPECT_FALSE(ModalPopup::shared().layer()->isVisible());
    // show only queues the layer's appearance, and running the pending work makes it visible;
    // after kAnimationDuration the fade-in has reached full opacity.
    clock().runPending();
    EXPECT_TRUE(ModalPopup::shared().layer()->isVisible());
    clock().advance(ModalPopup::kAnimationDuration);
    EXPECT_DOUBLE_EQ(kit::Animation::opacityOf(ModalPopup::shared().layer()), 1.0);
}

TEST_F(ModalPopupTest, TapOutsideDismissesAndATapOnTheContentDoesNot) {
    auto* content = new QWidget;
    content->resize(280, 300);
    ModalPopup::shared().show(content, Animated::Yes);
    window().show();
    clock().advance(1);
    QWidget* layer = ModalPopup::shared().layer();

    // A tap is a press and then a release at the same point, with the global position mapped from
    // the target, as a finger would make them.
    auto click = [](QWidget* target, QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(QPointF(at)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    };
    // (5, 5) lies inside the 17-point margin, outside the content, which starts at (17, 17).
    click(ModalPopup::shared().container(), QPoint(5, 5)); // on the card's margin
    EXPECT_TRUE(ModalPopup::shared().isShowing());

    QPointer<QWidget> content_(content);
    // The card's top is at y = 117 in the layer, so (10, 20) misses it.
    click(layer, QPoint(10, 20)); // above the card
    EXPECT_FALSE(ModalPopup::shared().isShowing());
    clock().advance(1);
    EXPECT_TRUE(content_.isNull()); // the content went with its layer
}

TEST_F(ModalPopupTest, AContentViewWithAStrongReferenceOutlivesItsLayer) {
    // ViewRef keeps the table alive on its own. Each round moves it into new content, and the
    // second show replaces the first layer; after the hide and a clock turn the table still exists
    // and has no parent, so taking down a layer detaches such a view instead of deleting it.
    kit::ViewRef<QWidget> table(new QWidget);
    for (int show = 0; show < 2; ++show) {
        auto* content = new QWidget;
        content->resize(280, 300);
        table->setParent(content);
        ModalPopup::shared().show(content, Animated::No);
        clock().runPending();
    }
    ModalPopup::shared().hide(Animated::No);
    clock().advance(1);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->parentWidget(), nullptr);
}

TEST_F(ModalPopupTest, ShowingTheShownContentAgainMovesItToTheNewLayer) {
    auto* content = new QWidget;
    content->resize(280, 300);
    QPointer<QWidget> guard(content);
    ModalPopup::shared().show(content, Animated::No);
    clock().runPending();
    QPointer<QWidget> firstLayer = ModalPopup::shared().layer();

    // The same content is shown again: it moves into the new container before the old layer goes,
    // so the guard stays set while the first layer is deleted.
    ModalPopup::shared().show(content, Animated::No);
    clock().runPending();
    ASSERT_TRUE(guard);
    EXPECT_TRUE(firstLayer.isNull());
    EXPECT_EQ(content->parentWidget(), ModalPopup::shared().container());
}
