// The popup show operations: the about box's version text and button, the password screen over
// the popup, list contents shown unchanged.

#include "tests/support/AppFixture.h"

#include "app/PopupShow.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/View.h"

#include <QLabel>
#include <QPointer>

namespace {

using testing_support::AppFixture;

class PopupShowTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The password screen's stand-in: counts how often the scene is made.
        kit::Storyboard::main().registerScene(QStringLiteral("KJUpdatePasswordViewController"),
                                              [this] {
                                                  ++passwordScreensMade;
                                                  return std::make_shared<kit::ViewController>();
                                              });
    }

    void TearDown() override {
        // Restores the shared popup's close-button switch, because one test turns it off and the
        // popup is shared by every test that follows.
        kit::ModalPopup::shared().setShowsCloseButton(true);
        AppFixture::TearDown();
    }

    // Loads a fresh about box and shows it with one of the two show operations. It settles before
    // returning, so animations have finished by the time callers inspect what the popup holds.
    QWidget* showAbout(bool withButton) {
        QWidget* about = PopupShow::loadAboutBox();
        if (withButton)
            PopupShow::showWithContentView(about, kit::Animated::Yes);
        else
            PopupShow::showWithNoBtnContentView(about, kit::Animated::Yes);
        settle();
        return about;
    }
    static QString versionText(QWidget* about) {
        auto* label = kit::viewWithTag<QLabel>(about, PopupShow::kVersionLabelTag);
        // A missing version label yields a marker text, so the comparison fails with a readable
        // value instead of dereferencing null.
        return label ? label->text() : QStringLiteral("<no label>");
    }
    static kit::Button* changePasswordButton(QWidget* about) {
        return kit::viewWithTag<kit::Button>(about, PopupShow::kChangePasswordButtonTag);
    }

    int passwordScreensMade = 0;
};

TEST_F(PopupShowTest, VersionTextAndButtonByShowOperation) {
    struct Case {
        const char* name;
        bool withButton;
        QString version; // a null text: the bundle has no short version
        QString expected;
    };
    // A null version shows as "(null)" after the prefix, while an empty version leaves the prefix
    // alone.
    const Case cases[] = {
        {"with button", true, QStringLiteral("2.3.1"), QStringLiteral("版本号：2.3.1")},
        {"without button", false, QStringLiteral("2.3.1"), QStringLiteral("版本号：2.3.1")},
        {"no version", true, QString(), QStringLiteral("版本号：(null)")},
        {"empty version", false, QStringLiteral(""), QStringLiteral("版本号：")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString version = c.version;
        // Installed before showAbout loads the box, so each iteration's box reads this case's
        // version. Every other key answers a null text.
        PopupShow::setBundleInfoSource([version](const QString& key) {
            return key == QLatin1String("CFBundleShortVersionString") ? version : QString();
        });
        QWidget* about = showAbout(c.withButton);
        ASSERT_TRUE(kit::ModalPopup::shared().isShowing());
        EXPECT_EQ(kit::ModalPopup::shared().content(), about);
        EXPECT_EQ(versionText(about), c.expected);
        ASSERT_NE(changePasswordButton(about), nullptr);
        // Both operations keep the button in the box. Only its visibility differs: it is visible
        // with showWithContentView and hidden with showWithNoBtnContentView.
        EXPECT_EQ(changePasswordButton(about)->isVisibleTo(about), c.withButton);
        // Hidden without animation, so the next case starts with no popup showing.
        kit::ModalPopup::shared().hide(kit::Animated::No);
    }
}

TEST_F(PopupShowTest, ButtonIsHiddenWhileThePopupsCloseButtonSwitchIsOff) {
    // With the switch off, even the with-button operation leaves the button hidden.
    kit::ModalPopup::shared().setShowsCloseButton(false);
    QWidget* about = showAbout(true);
    EXPECT_TRUE(changePasswordButton(about)->isHidden());
}

// The button presents the password screen over the popup; once it closes, the about box is
// there again until a tap outside.
TEST_F(PopupShowTest, ButtonPresentsThePasswordScreenOverThePopup) {
    auto& popup = kit::ModalPopup::shared();
    QWidget* about = showAbout(true);

    changePasswordButton(about)->tap();
    settle();

    ASSERT_EQ(passwordScreensMade, 1);
    // The password screen is presented from the popup's root controller rather than replacing the
    // popup, so the popup still reports showing.
    auto presented = popup.rootViewController()->presentedViewController();
    ASSERT_NE(presented, nullptr);
    EXPECT_TRUE(popup.isShowing());

    presented->dismissViewController(kit::Animated::Yes);
    settle();
    EXPECT_EQ(popup.rootViewController()->presentedViewController(), nullptr);
    EXPECT_TRUE(popup.isShowing());
    EXPECT_EQ(popup.content(), about);

    // Only the outside tap closes the popup once the password screen is gone.
    popup.tapOutside();
    settle();
    EXPECT_FALSE(popup.isShowing());
}

// Showing the same content again does not wire its button a second time.
TEST_F(PopupShowTest, ShowingTheSameContentAgainWiresTheButtonOnce) {
    QPointer<QWidget> about = PopupShow::loadAboutBox();
    // Holds the box so it survives both shows. The QPointer then confirms the second show did not
    // delete it.
    kit::ViewRef<QWidget> keep(about.data());
    PopupShow::showWithContentView(about, kit::Animated::No);
    settle();
    PopupShow::showWithContentView(about, kit::Animated::No);
    settle();
    ASSERT_FALSE(about.isNull());

    changePasswordButton(about)->tap();
    // One tap makes exactly one scene; a second wiring of the button would make two.
    EXPECT_EQ(passwordScreensMade, 1);
}

TEST_F(PopupShowTest, ContentIsCentredInAContainerGrownBySeventeenPoints) {
    auto* content = new QWidget;
    content->resize(280, 300);
    PopupShow::showWithContentView(content, kit::Animated::No);
    settle();

    QWidget* container = kit::ModalPopup::shared().container();
    ASSERT_NE(container, nullptr);
    // The container adds 17 on every side: 280 + 2×17 = 314 and 300 + 2×17 = 334. It is centred on
    // a 320 by 568 screen at ((320−314)/2, (568−334)/2) = (3, 117), with the content inset at (17,
    // 17).
    EXPECT_EQ(container->size(), QSize(314, 334));
    EXPECT_EQ(container->pos(), QPoint((320 - 314) / 2, (568 - 334) / 2));
    EXPECT_EQ(content->geometry(), QRect(17, 17, 280, 300));
}

// A list popup's content has no views tagged 500 or 501: nothing of it changes.
TEST_F(PopupShowTest, ListContentIsShownUnchanged) {
    for (bool withButton : {true, false}) {
        SCOPED_TRACE(withButton);
        auto* content = new QWidget;
        content->resize(260, 200);
        auto* title = new kit::Label(QStringLiteral("选择充电时间"), content);
        auto* row = new kit::Button(content);
        row->setTitle(QStringLiteral("30分钟"));
        // Tag 3 matches neither about-box tag, so the row must not be taken for the password
        // button.
        kit::setTag(row, 3);
        if (withButton)
            PopupShow::showWithContentView(content, kit::Animated::Yes);
        else
            PopupShow::showWithNoBtnContentView(content, kit::Animated::Yes);
        settle();

        EXPECT_EQ(kit::ModalPopup::shared().content(), content);
        EXPECT_EQ(title->text(), QStringLiteral("选择充电时间"));
        EXPECT_FALSE(row->isHidden());
        row->tap();
        // Tapping the row must not reach the password scene.
        EXPECT_EQ(passwordScreensMade, 0);
        kit::ModalPopup::shared().hide(kit::Animated::No);
        settle();
    }
}

TEST_F(PopupShowTest, CloseActionWithoutThePasswordSceneDoesNothing) {
    // With the password scene removed, the tap finds nothing to present, so no screen appears and
    // the popup stays up.
    kit::Storyboard::main().clear();
    QWidget* about = showAbout(true);
    changePasswordButton(about)->tap();
    settle();
    EXPECT_EQ(kit::ModalPopup::shared().rootViewController()->presentedViewController(), nullptr);
    EXPECT_TRUE(kit::ModalPopup::shared().isShowing());
}

} // namespace
