// The tab container's vehicle list page by page against a freshly started evremote-sim, in this
// process on the system clock, with the simulator's faults shaping the order of the answers: the
// container appears again, which asks for page "1" anew, and a quick tap on the footer of the
// earlier list asks for page "2" while page "1" is on its way; page "1" answers first, then page
// "2" fails. Page "2" is still the footer's to ask for, and its rows come with the next tap.

#include "tests/app/EndToEndSupport.h"
#include "tests/support/SimProcess.h"

#include "app/KJMainViewController.h"

#include "kit/foundation/Preferences.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Application.h"
#include "kit/ui/Button.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/TableView.h"
#include "resources/Resources.h"
#include "service/VKRequest.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>

#include <chrono>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

const std::string kListAction = "queryAutoSummariesLikeLicense.do";

class VehicleListEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QApplication::setFont(kit::systemFont(17));
        evremoteInitResources();
    }

    void SetUp() override {
        m_screens.emplace();
        ASSERT_NO_FATAL_FAILURE(testing_support::startSession(m_sim, m_data, m_root, m_delegate));
        kit::AlertView::setShowObserver(
            [this](const kit::AlertView& alert) { m_alerts << alert.message(); });
    }

    void TearDown() override {
        testing_support::endSession(m_root, m_delegate);
        m_sim.reset();
        EXPECT_TRUE(m_screens->allEnded());
    }

    // The simulator's faults in force.
    std::string faults() const { return m_sim->request("GET", "/sim/admin/faults").body; }
    ::testing::AssertionResult addFault(const std::string& json) const {
        const auto added = m_sim->addFault(json);
        if (added.status == 200)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << added.status << " " << added.body;
    }

    std::shared_ptr<KJMainViewController> container() const {
        return std::dynamic_pointer_cast<KJMainViewController>(m_root->topViewController());
    }

    std::optional<testing_support::ScreenCount> m_screens;
    std::unique_ptr<testing_support::SimProcess> m_sim;
    QTemporaryDir m_data;
    std::shared_ptr<kit::ApplicationDelegate> m_delegate;
    std::shared_ptr<kit::NavigationController> m_root;
    QStringList m_alerts;
};

TEST_F(VehicleListEndToEndTest, APageFailedAfterAnotherPagesAnswerIsAskedForAgain) {
    const auto login = testing_support::runEndToEndSteps(QStringLiteral("expect 电动汽车远程控制\n"
                                                                        "tap loginButton\n"
                                                                        "expect 记住密码\n"
                                                                        "type nameField demo\n"
                                                                        "type passwordField "
                                                                        "demo1234\n"
                                                                        "type phoneTxt "
                                                                        "13800138000\n"
                                                                        "tap loginButton\n"),
                                                         QStringLiteral("login"));
    ASSERT_EQ(login.first, 0) << login.second.toStdString();
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return container() && container()->carList().size() == 10; }, 30s));
    const auto main = container();
    QPointer<kit::Button> footer = qobject_cast<kit::Button*>(main->carTable()->tableFooterView());
    ASSERT_TRUE(footer) << "the demo account has a second page";

    // Page "1" again answers after 1.5 s. Page "2" is sent on to an address whose answer (404)
    // comes 5 s later: well after page "1"'s.
    ASSERT_TRUE(addFault(R"({"path": ")" + kListAction +
                         R"(", "kind": "delay", "delayMs": 1500, "count": 1})"));
    ASSERT_TRUE(addFault(R"({"path": ")" + kListAction +
                         R"(", "kind": "redirect", "status": 302, )"
                         R"("location": "/sim/page-two-fails", "count": 1})"));
    ASSERT_TRUE(addFault(R"({"path": "/sim/page-two-fails", "kind": "delay", "delayMs": 5000, )"
                         R"("count": 1})"));

    m_root->pushViewController(std::make_shared<kit::ViewController>(), kit::Animated::No);
    m_root->popViewController(kit::Animated::No);
    // Page "1" has reached the simulator (its fault is taken) before the tap.
    ASSERT_TRUE(testing_support::pumpUntil(
        [&] { return faults().find(R"("delayMs":1500)") == std::string::npos; }, 30s));
    ASSERT_TRUE(main->carList().empty()) << "page \"1\" answered before the tap";
    ASSERT_EQ(main->carTable()->tableFooterView(), footer.data());
    footer->tap();

    ASSERT_TRUE(testing_support::pumpUntil([&] { return main->carList().size() == 10; }, 30s));
    ASSERT_TRUE(m_alerts.isEmpty()) << "page \"2\" failed before page \"1\" answered: "
                                    << m_alerts.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !m_alerts.isEmpty(); }, 30s))
        << "page \"2\" did not fail";
    ASSERT_TRUE(testing_support::pumpUntil(testing_support::engineIdle));
    kit::AlertView::dismissAll();
    EXPECT_EQ(main->pageIndex(), 1);
    EXPECT_EQ(main->carList().size(), 10u);
    ASSERT_EQ(main->carTable()->tableFooterView(), footer.data());
    EXPECT_EQ(footer->currentTitle(), QStringLiteral("点击加载更多"));

    // The retry asks for page "2" again, and its three rows come.
    footer->tap();
    ASSERT_TRUE(testing_support::pumpUntil([&] { return main->carList().size() == 13; }, 30s));
    EXPECT_EQ(main->pageIndex(), 2);
    EXPECT_FALSE(main->carTable()->tableFooterView());
}

} // namespace
