// A scripted session of the password change against a freshly started evremote-sim (on a free
// port, through the dispatcher's test seam), in this process and on the system clock: log in
// with the demo account remembering the password, open the about box from the bar, cancel the
// password change back to the about box, change the password; then on the login screen the old
// password is refused and the new one logs in. The scripts are tests/app/scripts/
// password_session.txt and password_login_session.txt; screenshots per screen mode under the
// build folder.

#include "tests/app/EndToEndSupport.h"

#include "app/KJLoginViewController.h"
#include "app/KJMainViewController.h"

#include "kit/components/ModalPopup.h"
#include "kit/ui/NavigationController.h"
#include "service/KJUTilePrject.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class PasswordEndToEndTest : public testing_support::EndToEndTest {
protected:
    // How many tab containers the navigation holds.
    long containers() const {
        const auto stack = m_root->viewControllers();
        return std::count_if(stack.begin(), stack.end(), [](const auto& screen) {
            return bool(std::dynamic_pointer_cast<KJMainViewController>(screen));
        });
    }
};

TEST_P(PasswordEndToEndTest, ChangeFromTheAboutBoxThenOnlyTheNewPasswordLogsIn) {
    ASSERT_NO_FATAL_FAILURE(launch("password-"));

    ASSERT_TRUE(runScript("password_session.txt"));
    const std::weak_ptr<KJMainViewController> first = container();
    EXPECT_FALSE(first.expired());
    EXPECT_EQ(containers(), 1);
    // The remembered password is the new one.
    EXPECT_EQ(KJUTilePrject::receiveValueForKey(KJPreferenceKey::password).description(),
              QStringLiteral("fresh-pass-1"));

    // Back to the login screen.
    kit::ModalPopup::shared().hide(kit::Animated::No);
    m_root->popViewController(kit::Animated::No);
    ASSERT_TRUE(top<KJLoginViewController>());

    // The new password's login opens a new container.
    ASSERT_TRUE(runScript("password_login_session.txt"));
    const auto second = container();
    ASSERT_TRUE(second);
    EXPECT_NE(second.get(), first.lock().get());
    EXPECT_EQ(containers(), 1);
    expectScreenshots({"about.png", "password.png", "about-again.png", "password-check.png",
                       "password-filled.png", "password-changed.png", "about-after-change.png",
                       "old-password-refused.png", "new-password-accepted.png"});
}

INSTANTIATE_TEST_SUITE_P(ScreenModes, PasswordEndToEndTest, PasswordEndToEndTest::modes(),
                         PasswordEndToEndTest::modeName);

} // namespace
