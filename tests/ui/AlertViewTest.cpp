#include "tests/ui/UiFixture.h"

#include "kit/ui/AlertView.h"

#include <QLabel>
#include <QMouseEvent>

using kit::AlertView;

class AlertViewTest : public UiFixture {};

TEST_F(AlertViewTest, AlertsQueueOneAtATime) {
    std::vector<QString> shown;
    AlertView::setShowObserver([&](const AlertView& a) { shown.push_back(a.message()); });
    std::vector<std::pair<QString, int>> pressed;
    auto first = AlertView::make("温馨提示", "one", {"确定"}, [&](int i) {
        pressed.push_back({"one", i});
    });
    auto second = AlertView::make("提示", "two", {"取消", "好的"}, [&](int i) {
        pressed.push_back({"two", i});
    });
    first->show();
    second->show();
    second->show(); // a second show of a queued alert changes nothing

    EXPECT_EQ(shown, (std::vector<QString>{"one", "two"}));
    ASSERT_EQ(AlertView::visibleAlert(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());

    second->press(1); // not visible yet: ignored
    EXPECT_TRUE(pressed.empty());

    first->press(0);
    EXPECT_FALSE(first->isVisible());
    ASSERT_EQ(AlertView::visibleAlert(), second);
    second->press(1);
    EXPECT_EQ(pressed, (std::vector<std::pair<QString, int>>{{"one", 0}, {"two", 1}}));
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

TEST_F(AlertViewTest, AlertShownFromAButtonCallbackWaitsBehindQueuedOnes) {
    std::vector<QString> order;
    auto third = AlertView::make("t", "third", {"OK"});
    auto first = AlertView::make("t", "first", {"OK"}, [&](int) { third->show(); });
    auto second = AlertView::make("t", "second", {"OK"});
    AlertView::setShowObserver([&](const AlertView& a) { order.push_back(a.message()); });
    first->show();
    second->show();
    first->press(0);
    EXPECT_EQ(AlertView::visibleAlert(), second);
    second->press(0);
    EXPECT_EQ(AlertView::visibleAlert(), third);
}

TEST_F(AlertViewTest, TheVisibleAlertIsOnTheWindowAndATapOnItsButtonPressesIt) {
    int pressedIndex = -1;
    auto alert =
        AlertView::make("温馨提示", "用户名密码错误", {"确定"}, [&](int i) { pressedIndex = i; });
    alert->show();
    QWidget* widget = visible("AlertView");
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), window().rect());

    const QPoint centre = widget->rect().center();
    // Scan down from the centre until a release lands on the button.
    for (int y = centre.y(); y < widget->height() && pressedIndex < 0; y += 4) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(centre.x(), y),
                          widget->mapToGlobal(QPointF(centre.x(), y)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(centre.x(), y),
                            widget->mapToGlobal(QPointF(centre.x(), y)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &release);
    }
    EXPECT_EQ(pressedIndex, 0);
    EXPECT_EQ(AlertView::visibleAlert(), nullptr);
}

// The card hides the screen behind it whole: over a dark screen full of text and over a plain
// light one, the card looks the same.
TEST_F(AlertViewTest, TheCardIsOpaque) {
    auto* screen = new QWidget;
    window().addLayer(screen, kit::Window::Level::Normal);
    auto* behind = new QLabel(screen);
    behind->setGeometry(screen->rect());
    behind->setWordWrap(true);
    behind->setText(QString("demo 13800138000 ").repeated(80));
    AlertView::make("温馨提示", "用户名密码错误", {"确定"})->show();

    auto cardWith = [&](const QString& style) {
        behind->setStyleSheet(style);
        const QRect card(window().rect().center() - QPoint(120, 40), QSize(240, 80));
        return window().snapshot(2).copy(QRect(card.topLeft() * 2, card.size() * 2));
    };
    const QImage overDark = cardWith("background: #1f2933; color: white; font-size: 20px;");
    const QImage overLight = cardWith("background: white; color: white;");
    EXPECT_TRUE(overDark == overLight);
}
