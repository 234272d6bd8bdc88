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

// An alert that reads like one up or waiting (title, message and buttons) is not shown again
// until that one is closed; one that differs in any of them, or carries an action of its own,
// is queued.
TEST_F(AlertViewTest, AnAlertLikeOneUpOrWaitingIsNotShownAgain) {
    std::vector<QString> shown;
    AlertView::setShowObserver([&](const AlertView& a) { shown.push_back(a.message()); });
    const auto alert = [](const QString& title, const QString& message,
                          const QStringList& buttons = {"好的"}) {
        AlertView::make(title, message, buttons)->show();
    };
    alert("提示", "服务器错误");
    alert("提示", "服务器错误"); // like the one up
    alert("提示", "网络超时");
    alert("提示", "网络超时");             // like one waiting
    alert("提示", "服务器错误");           // like the one up
    alert("温馨提示", "服务器错误");       // another title
    alert("提示", "服务器错误", {"确定"}); // other buttons
    int actions = 0;
    AlertView::make("提示", "网络超时", {"好的"}, [&](int) { ++actions; })->show();
    EXPECT_EQ(shown, (std::vector<QString>{"服务器错误", "网络超时", "服务器错误", "服务器错误",
                                           "网络超时"}));

    AlertView::visibleAlert()->press(0); // the first "服务器错误" goes
    alert("提示", "服务器错误");
    EXPECT_EQ(shown.size(), 6u) << "may show again once the one like it was closed";
    alert("提示", "网络超时");
    EXPECT_EQ(shown.size(), 6u) << "still waiting";
    while (auto visible = AlertView::visibleAlert())
        visible->press(0);
    EXPECT_EQ(actions, 1);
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
