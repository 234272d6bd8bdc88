// The controls the phone's scripts name (the table in the README), each tried in a scripted
// session of the whole application against a freshly started evremote-sim, in this process:
// tests/app/scripts/controls_session.txt and demo_controls_session.txt tap the ones no other
// session taps.

#include "tests/app/EndToEndSupport.h"

#include "app/KJMainViewController.h"

#include "kit/ui/Application.h"
#include "kit/ui/TableView.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace {

class ScriptControlsEndToEndTest : public testing_support::EndToEndTest {
protected:
    void TearDown() override {
        kit::Application::setOpenUrlHandler({});
        EndToEndTest::TearDown();
    }
};

TEST_P(ScriptControlsEndToEndTest, EveryNamedControlAnswersAScript) {
    ASSERT_NO_FATAL_FAILURE(launch("controls-", {.textMessages = true}));
    // The real-name check opens its page in the browser: recorded instead.
    QList<QUrl> opened;
    kit::Application::setOpenUrlHandler([&](const QUrl& address) {
        opened << address;
        return true;
    });
    ASSERT_TRUE(runScript("controls_session.txt"));

    auto main = container();
    ASSERT_TRUE(main);
    // Both pages of the list; the last pick was the third vehicle.
    EXPECT_EQ(main->carList().size(), 13u);
    EXPECT_EQ(main->outlets().vehicleBtn->title(), QStringLiteral("粤BD20033"));
    EXPECT_EQ(opened.size(), 1);
}

TEST_P(ScriptControlsEndToEndTest, EveryNamedDemonstrationControlAnswersAScript) {
    ASSERT_NO_FATAL_FAILURE(launch("demo-controls-"));
    ASSERT_TRUE(runScript("demo_controls_session.txt"));
}

INSTANTIATE_TEST_SUITE_P(ScreenMode, ScriptControlsEndToEndTest,
                         ::testing::Values(testing_support::ScreenMode{{640, 1136}}),
                         ScriptControlsEndToEndTest::modeName);

} // namespace
