// A scripted session of the password change against a freshly started evremote-sim (on a free
// port, through the dispatcher's test seam), in this process and on the system clock: log in
// with the demo account remembering the password, open the about box from the bar, cancel the
// password change back to the about box, change the password; then on the login screen the old
// password is refused and the new one logs in. The scripts are tests/app/scripts/
// password_session.txt and password_login_session.txt; screenshots per screen mode under the
// build folder.
//
// A stand-in takes the tab container's identifiers: a base screen that has built its load-more
// footer, as the container's vehicle list does, so that its about box shows the change-password
// button; its about button is named for the script.

#include "tests/app/EndToEndSupport.h"
#include "tests/support/SimProcess.h"

#include "app/AppEntry.h"
#include "app/DZBaseViewController.h"
#include "app/KJLoginViewController.h"

#include "kit/components/Banner.h"
#include "kit/components/ModalPopup.h"
#include "kit/foundation/Preferences.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"
#include "resources/Resources.h"
#include "service/KJUTilePrject.h"
#include "service/VKRequest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class StandInContainer : public DZBaseViewController {
public:
    static inline int made = 0;

    StandInContainer() { ++made; }

    void viewDidLoad() override {
        DZBaseViewController::viewDidLoad();
        setTitle(KJUTilePrject::receiveValueForKey(KJPreferenceKey::mobileAutoId).description());
        for (const kit::BarButtonItem& item : navigationItem().rightBarButtonItems())
            if (item.view() && kit::tag(item.view()) == kAboutButtonTag)
                item.view()->setObjectName(QStringLiteral("aboutButton"));
        loadMoreView();
        auto* label = new kit::Label(QStringLiteral("已登录"), view());
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(0, 200, view()->width(), 40);
    }
};

struct Mode {
    QSize pixels;
};

void PrintTo(const Mode& mode, std::ostream* out) {
    *out << mode.pixels.width() << 'x' << mode.pixels.height();
}

class PasswordEndToEndTest : public ::testing::TestWithParam<Mode> {
protected:
    static void SetUpTestSuite() {
        QApplication::setFont(kit::systemFont(17));
        evremoteInitResources();
    }
};

TEST_P(PasswordEndToEndTest, ChangeFromTheAboutBoxThenOnlyTheNewPasswordLogsIn) {
    const QSize mode = GetParam().pixels;
    std::string error;
    testing_support::SimProcess::Options simOptions;
    simOptions.binary = EVREMOTE_SIM_BINARY;
    auto sim = testing_support::SimProcess::start(simOptions, &error);
    ASSERT_TRUE(sim) << error;
    setVKServiceBaseURLForTesting(QString::fromStdString(sim->serviceUrl()));

    QTemporaryDir data;
    kit::Preferences::setDataDirectory(data.path());
    kit::Screen::setCurrentMode(mode);
    const QString output = QStringLiteral(EVREMOTE_SCREENSHOT_DIR "/password-%1x%2")
                               .arg(mode.width())
                               .arg(mode.height());
    QDir(output).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(output));
    QDir::setCurrent(output);

    kit::Storyboard::main().clear();
    auto delegate = makeApplicationDelegate();
    for (const char* identifier : {"KJMainViewController", "KJMainViewController4"})
        kit::Storyboard::main().registerScene(QString::fromLatin1(identifier),
                                              [] { return std::make_shared<StandInContainer>(); });
    StandInContainer::made = 0;
    kit::Application::shared().setDelegate(delegate);
    kit::Application::shared().finishLaunching();
    auto root = std::dynamic_pointer_cast<kit::NavigationController>(
        kit::Storyboard::main().instantiateInitialViewController());
    ASSERT_TRUE(root);
    kit::Window::main().setRootViewController(root);
    kit::Window::main().show();

    auto [status, message] = testing_support::runEndToEndScript("password_session.txt");
    ASSERT_EQ(status, 0) << message.toStdString();
    EXPECT_EQ(StandInContainer::made, 1);
    // The remembered password is still the one typed at login.
    EXPECT_EQ(KJUTilePrject::receiveValueForKey(KJPreferenceKey::password).description(),
              QStringLiteral("demo1234"));

    // Back to the login screen.
    kit::ModalPopup::shared().hide(kit::Animated::No);
    root->popViewController(kit::Animated::No);
    ASSERT_TRUE(std::dynamic_pointer_cast<KJLoginViewController>(root->topViewController()));

    std::tie(status, message) = testing_support::runEndToEndScript("password_login_session.txt");
    ASSERT_EQ(status, 0) << message.toStdString();
    EXPECT_EQ(StandInContainer::made, 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<StandInContainer>(root->topViewController()));
    for (const char* file :
         {"about.png", "password.png", "about-again.png", "password-check.png",
          "password-filled.png", "password-changed.png", "about-after-change.png",
          "old-password-refused.png", "new-password-accepted.png"})
        EXPECT_TRUE(QFile::exists(output + QLatin1Char('/') + QLatin1String(file))) << file;

    kit::AlertView::dismissAll();
    kit::Banner::dismissAll();
    kit::ModalPopup::shared().hide(kit::Animated::No);
    kit::Window::resetMain();
    kit::Application::shared().reset();
    kit::Storyboard::main().clear();
    setVKServiceBaseURLForTesting({});
}

INSTANTIATE_TEST_SUITE_P(ScreenModes, PasswordEndToEndTest,
                         ::testing::Values(Mode{{640, 1136}}, Mode{{640, 960}}),
                         [](const auto& info) {
                             return std::to_string(info.param.pixels.width()) + "x" +
                                    std::to_string(info.param.pixels.height());
                         });

} // namespace
