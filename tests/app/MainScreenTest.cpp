// The tab container: loading and its pause, the vehicle list on the wire and page by page, the
// list popup and its rows, the pick, the tab switch, the return to the dashboard, the report
// button, the find-car toggle, the report time, the navigation bar, back, and the lifetimes of
// the container, its observers and its tab screens.

#include "tests/support/AppFixture.h"

#include "app/AppNames.h"
#include "app/FindCarMap.h"
#include "app/KJChargeViewController.h"
#include "app/KJClimateViewController.h"
#include "app/KJContactViewController.h"
#include "app/KJHomeViewController.h"
#include "app/KJMainViewController.h"
#include "app/KJSettingsViewController.h"
#include "app/KJUpdateViewController.h"
#include "app/SmsFallbackViewController.h"

#include "kit/components/ModalPopup.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Preferences.h"
#include "kit/foundation/Timer.h"
#include "kit/map/MapView.h"
#include "kit/map/PointAnnotation.h"
#include "kit/messaging/MessageComposer.h"
#include "kit/messaging/MessageGateway.h"
#include "kit/ui/Button.h"
#include "kit/ui/Device.h"
#include "kit/ui/Image.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/View.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"

#include <QGraphicsDropShadowEffect>

#include <algorithm>
#include <optional>
#include <string>

namespace {

using testing_support::ScriptedResponse;

// A list answer: rows are JSON objects' insides; itemCount a JSON literal, or none.
QByteArray listAnswer(const std::vector<QByteArray>& rows,
                      std::optional<QByteArray> itemCount = std::nullopt) {
    QByteArray list;
    for (const QByteArray& row : rows)
        list += (list.isEmpty() ? "{" : ",{") + row + "}";
    QByteArray typed = R"("resultCode":1,"resultDetailsCode":4,"resultList":[)" + list + "]";
    if (itemCount)
        typed += R"(,"itemCount":)" + *itemCount;
    return R"({"resultTypper":{"objectType":5,"typedObject":{)" + typed + "}}}";
}

// count vehicle rows, numbered from first: plate "粤B<n>", SIM, unit and vehicle id.
std::vector<QByteArray> vehicles(int count, int first = 1) {
    std::vector<QByteArray> rows;
    for (int n = first; n < first + count; ++n) {
        const QByteArray id = QByteArray::number(2000 + n);
        rows.push_back(R"("autoLicense":"粤B)" + id + R"(","simCode":"10648)" + id +
                       R"(","terminalPID":"T-)" + id + R"(","autoID":)" + id);
    }
    return rows;
}

class MainScreenTest : public testing_support::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        KJUTilePrject::saveDataToUserDefaulter("粤B00001", KJPreferenceKey::mobileAutoId);
        kit::NotificationCenter::defaultCenter().addObserver(
            m_observer, NotificationName::RefreshDate,
            [this](const kit::Notification& n) { m_refreshes.push_back(n.object); });
    }

    // Answers still on their way reach their screens while the server stands.
    void TearDown() override {
        FindCarMap::reset();
        waitUntil(testing_support::engineIdle);
        m_navigation.reset();
        AppFixture::TearDown();
    }

    // The login screen's place: the root of a navigation stack, with the container pushed on
    // it (it loads, pauses on the manual clock and appears).
    std::shared_ptr<KJMainViewController> open(QSize mode = kTallScreenMode) {
        m_navigation = showInNavigation(std::make_shared<kit::ViewController>());
        auto main = instantiate<KJMainViewController>(
            sceneForScreenMode(SceneId::KJMainViewController, mode));
        EXPECT_TRUE(main);
        m_navigation->pushViewController(main, kit::Animated::No);
        settle();
        return main;
    }

    // The answer of a request for page.
    static void answer(KJMainViewController& main, const QByteArray& json, qint32 page = 1) {
        main.requestCarListSourceRequestFinish(page, kit::Value::fromJson(json));
    }

    // The page numbers the list requests asked for, in the order they arrived.
    QStringList pagesAsked() {
        QStringList pages;
        for (const auto& request : server().requests())
            if (request.path == servicePath("queryAutoSummariesLikeLicense.do"))
                pages << request.queryValue("vehicleCtxtInfo.pageArgument.pageNo");
        return pages;
    }

    // The views in the content area, in order.
    static std::vector<QWidget*> content(KJMainViewController& main) {
        auto list = main.outlets().contentView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        return {list.begin(), list.end()};
    }
    // The tags of the selected tab buttons.
    static std::vector<int> selectedTabs(KJMainViewController& main) {
        std::vector<int> tags;
        for (int tag = 100; tag <= 105; ++tag)
            if (main.tabButton(tag)->isSelected())
                tags.push_back(tag);
        return tags;
    }

    std::shared_ptr<kit::NavigationController> m_navigation;
    std::shared_ptr<int> m_observer = std::make_shared<int>();
    std::vector<kit::Value> m_refreshes;
};

// Both scenes: the same widgets, laid out for their screen; loading pauses 3 seconds on the
// clock, puts the tab bar under the navigation bar, builds the back and vehicle buttons and the
// table, and sends nothing until the container appears.
TEST_F(MainScreenTest, LoadingInBothScenes) {
    struct Case {
        QSize mode;
        KJMainViewController::Layout layout;
        QSize size;
    };
    const Case cases[] = {
        {{640, 1136}, KJMainViewController::Layout::Tall, {320, 568}},
        {{640, 960}, KJMainViewController::Layout::Short, {320, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.height());
        auto main = instantiate<KJMainViewController>(
            sceneForScreenMode(SceneId::KJMainViewController, c.mode));
        ASSERT_TRUE(main);
        EXPECT_EQ(main->layout(), c.layout);
        const double before = clock().monotonic();
        main->view();
        EXPECT_DOUBLE_EQ(clock().monotonic() - before, 3.0); // the pause, in seconds
        EXPECT_EQ(server().requestCount(), 0);

        const auto& ui = main->outlets();
        EXPECT_EQ(main->view()->size(), c.size);
        EXPECT_EQ(ui.btnView->y(), 64);
        EXPECT_EQ(ui.btnView->height(), 49);
        // Every tab screen is laid out for 320×367 points: the content area holds one.
        EXPECT_EQ(ui.contentView->geometry().top(), ui.btnView->geometry().bottom() + 1);
        EXPECT_EQ(ui.contentView->geometry().bottom() + 1, c.size.height());
        EXPECT_GE(ui.contentView->height(), 367);
        for (int tag = 100; tag <= 105; ++tag) {
            ASSERT_TRUE(main->tabButton(tag)) << tag;
            EXPECT_EQ(main->tabButton(tag)->parentWidget(), ui.btnView);
        }
        EXPECT_EQ(ui.btnView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 6);

        // The bar: the back button on the left, the vehicle button (tag 100) in the title view.
        const auto& left = main->navigationItem().leftBarButtonItems();
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].view()->size(), QSize(40, 24));
        auto* backButton = left[0].view()->findChild<kit::Button*>();
        ASSERT_TRUE(backButton);
        EXPECT_EQ(backButton->geometry(), QRect(0, 0, 40, 24));
        EXPECT_FALSE(backButton->backgroundImage().isNull());
        EXPECT_EQ(main->navigationItem().titleView(), ui.titleView);
        EXPECT_EQ(kit::viewWithTag(ui.titleView, 100), ui.vehicleBtn);
        EXPECT_EQ(ui.vehicleBtn->title(), QStringLiteral("粤B00001"));

        ASSERT_TRUE(main->carTable());
        EXPECT_FALSE(main->carTable()->parentWidget());
        EXPECT_TRUE(main->carList().empty());
        EXPECT_FALSE(main->homeVC());
        EXPECT_EQ(main->currentPage(), 0);
    }
}

// The list request as sent: its keys, the page numbers "1" then "2" of the same record, the
// session cookie; the footer while the account has more vehicles than the list holds, gone once
// the last page is in; the dashboard shown after the first answer.
TEST_F(MainScreenTest, VehicleListPageByPageOnTheWire) {
    const QByteArray path = servicePath("queryAutoSummariesLikeLicense.do");
    server().once(path, ScriptedResponse::json(listAnswer(vehicles(10), "11")));
    server().once(path, ScriptedResponse::json(listAnswer(vehicles(1, 11), "11")));
    appDelegate().setUserName(QStringLiteral("demo"));
    auto main = open();
    ASSERT_TRUE(waitUntil([&] { return main->carList().size() == 10; }));

    auto requests = server().requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& first = requests[0];
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.path, path);
    EXPECT_EQ(first.header("Cookie"), "username=demo");
    EXPECT_EQ(first.queryValue("vehicleCtxtInfo.pageArgument.isAutoCount"), "true");
    EXPECT_EQ(first.queryValue("vehicleCtxtInfo.pageArgument.pageSize"), "10");
    EXPECT_EQ(first.queryValue("vehicleCtxtInfo.pageArgument.pageNo"), "1");
    EXPECT_EQ(first.queryKeys(), (QStringList{"requetType", "requestApi", "deviceType", "date",
                                              "vehicleCtxtInfo.pageArgument.isAutoCount",
                                              "vehicleCtxtInfo.pageArgument.pageSize",
                                              "vehicleCtxtInfo.pageArgument.pageNo"}));
    EXPECT_EQ(first.queryValue("requestApi"), "queryAutoSummariesLikeLicense.do");

    // The footer; the about box now shows its change-password button.
    auto* footer = qobject_cast<kit::Button*>(main->carTable()->tableFooterView());
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer, main->loadMoreView());
    EXPECT_EQ(footer->currentTitle(), QStringLiteral("点击加载更多"));
    EXPECT_TRUE(main->isShow());
    ASSERT_TRUE(main->homeVC());
    EXPECT_EQ(content(*main), std::vector<QWidget*>{main->homeVC()->view()});

    const auto record = main->carListRequest();
    footer->tap();
    EXPECT_EQ(footer->currentTitle(), QStringLiteral("加载中..."));
    ASSERT_TRUE(waitUntil([&] { return main->carList().size() == 11; }));
    requests = server().requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].queryValue("vehicleCtxtInfo.pageArgument.pageNo"), "2");
    EXPECT_EQ(requests[1].queryValue("vehicleCtxtInfo.pageArgument.pageSize"), "10");
    EXPECT_EQ(requests[1].header("Cookie"), "username=demo");
    EXPECT_EQ(main->carListRequest(), record);
    EXPECT_EQ(main->pageIndex(), 2);
    EXPECT_EQ(main->carList()[10]["autoID"], kit::Value(2011));
    EXPECT_EQ(main->carTable()->numberOfRows(), 11);
    EXPECT_FALSE(main->carTable()->tableFooterView());
    // The dashboard is made once.
    EXPECT_EQ(content(*main).size(), 1u);
}

// A page counts once its answer has come: after a one-shot failure of page "2" the footer reads
// "点击加载更多" again and its next tap asks for page "2" again; a tap while the page is on its
// way asks for nothing more.
TEST_F(MainScreenTest, FailedPageIsAskedForAgain) {
    const QByteArray path = servicePath("queryAutoSummariesLikeLicense.do");
    server().once(path, ScriptedResponse::json(listAnswer(vehicles(10), "13")));
    server().once(path, ScriptedResponse::json("{}", 500));
    server().once(path, ScriptedResponse::json(listAnswer(vehicles(3, 11), "13")));
    auto main = open();
    ASSERT_TRUE(waitUntil([&] { return main->carList().size() == 10; }));
    QPointer<kit::Button> footer = qobject_cast<kit::Button*>(main->carTable()->tableFooterView());
    ASSERT_TRUE(footer);

    footer->tap();
    footer->tap();
    EXPECT_EQ(footer->currentTitle(), QStringLiteral("加载中..."));
    ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); })) << "the dispatcher's alert";
    ASSERT_TRUE(waitUntil(testing_support::engineIdle));
    EXPECT_EQ(requestsFor("queryAutoSummariesLikeLicense.do"), 2);
    EXPECT_EQ(footer->currentTitle(), QStringLiteral("点击加载更多"));
    EXPECT_EQ(main->carTable()->tableFooterView(), footer.data());
    EXPECT_EQ(main->carList().size(), 10u);
    EXPECT_EQ(main->pageIndex(), 1);

    footer->tap();
    ASSERT_TRUE(waitUntil([&] { return main->carList().size() == 13; }));
    EXPECT_EQ(pagesAsked(), (QStringList{"1", "2", "2"}));
    EXPECT_EQ(main->carList()[10]["autoID"], kit::Value(2011));
    EXPECT_EQ(main->pageIndex(), 2);
    EXPECT_FALSE(main->carTable()->tableFooterView());
}

// Rows appended and the footer by "itemCount" against the rows held, compared unsigned.
TEST_F(MainScreenTest, FooterByItemCount) {
    struct Case {
        int rows;
        std::optional<QByteArray> itemCount;
        bool footer;
    };
    const Case cases[] = {
        {0, std::nullopt, false}, {0, "0", false},  {10, "10", false},        {10, "11", true},
        {10, R"("11")", true},    {10, "-1", true}, {3, std::nullopt, false}, {3, "2", false},
    };
    auto main = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.itemCount.value_or("absent").toStdString() + " for " +
                     std::to_string(c.rows));
        main->viewWillAppear(kit::Animated::No);
        answer(*main, listAnswer(vehicles(c.rows), c.itemCount));
        EXPECT_EQ(main->carList().size(), std::size_t(c.rows));
        EXPECT_EQ(main->carTable()->numberOfRows(), c.rows);
        EXPECT_EQ(main->carTable()->tableFooterView() != nullptr, c.footer);
    }
    // An answer without "resultList" adds nothing and removes the footer.
    main->viewWillAppear(kit::Animated::No);
    answer(*main, listAnswer(vehicles(2), "5"));
    answer(*main, R"({"resultTypper":{"typedObject":{"resultCode":2}}})");
    EXPECT_EQ(main->carList().size(), 2u);
    EXPECT_FALSE(main->carTable()->tableFooterView());
}

// An appearance starts a new list and record at page "1"; an answer of the earlier list that
// arrives afterwards joins the new list.
TEST_F(MainScreenTest, AnswerAfterANewAppearance) {
    auto main = open();
    answer(*main, listAnswer(vehicles(10), "13"));
    main->dataGrow();
    const auto oldRecord = main->carListRequest();
    EXPECT_EQ(oldRecord->vehicleCtxtInfo_pageArgument_pageNo(), kit::Value("2"));

    m_navigation->pushViewController(std::make_shared<kit::ViewController>(), kit::Animated::No);
    settle();
    m_navigation->popViewController(kit::Animated::No);
    settle();
    EXPECT_TRUE(main->carList().empty());
    EXPECT_EQ(main->pageIndex(), 1);
    EXPECT_NE(main->carListRequest(), oldRecord);
    EXPECT_EQ(main->carListRequest()->vehicleCtxtInfo_pageArgument_pageNo(), kit::Value("1"));

    answer(*main, listAnswer(vehicles(3, 11), "13"), 2);
    ASSERT_EQ(main->carList().size(), 3u);
    EXPECT_EQ(main->carList()[0]["autoID"], kit::Value(2011));
}

// A quick tap on the footer of the earlier list after a new appearance: page "2" is asked for
// while the new list's page "1" is on its way, page "1" answers first and then page "2" fails.
// An answer counts only for the page its own request asked for: page "2" is still the footer's to
// ask for, and its rows come with the next tap.
TEST_F(MainScreenTest, AnAnswerCountsOnlyForThePageItsRequestAskedFor) {
    using namespace std::chrono_literals;
    const QByteArray path = servicePath("queryAutoSummariesLikeLicense.do");
    server().once(path, ScriptedResponse::json(listAnswer(vehicles(10), "13")));
    ScriptedResponse pageOneAgain = ScriptedResponse::json(listAnswer(vehicles(10), "13"));
    pageOneAgain.delay = 2s; // so that the tap below comes first
    server().once(path, pageOneAgain);
    ScriptedResponse pageTwoFails = ScriptedResponse::json("{}", 500);
    pageTwoFails.delay = 10min; // until released
    server().once(path, pageTwoFails);
    server().once(path, ScriptedResponse::json(listAnswer(vehicles(3, 11), "13")));
    auto main = open();
    ASSERT_TRUE(waitUntil([&] { return main->carList().size() == 10; }));
    QPointer<kit::Button> footer = qobject_cast<kit::Button*>(main->carTable()->tableFooterView());
    ASSERT_TRUE(footer);

    m_navigation->pushViewController(std::make_shared<kit::ViewController>(), kit::Animated::No);
    settle();
    m_navigation->popViewController(kit::Animated::No);
    ASSERT_TRUE(waitUntil([&] { return requestsFor("queryAutoSummariesLikeLicense.do") == 2; }));
    ASSERT_TRUE(main->carList().empty()) << "page \"1\" answered before the tap";
    ASSERT_EQ(main->carTable()->tableFooterView(), footer.data());
    footer->tap();
    ASSERT_TRUE(waitUntil([&] { return main->carList().size() == 10; }));
    ASSERT_TRUE(alerts().empty()) << "page \"2\" failed before page \"1\" answered";
    server().releaseDelays();
    ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); })) << "the dispatcher's alert";
    ASSERT_TRUE(waitUntil(testing_support::engineIdle));
    EXPECT_EQ(main->pageIndex(), 1);
    EXPECT_EQ(footer->currentTitle(), QStringLiteral("点击加载更多"));

    footer->tap();
    ASSERT_TRUE(waitUntil([&] { return main->carList().size() == 13; }));
    EXPECT_EQ(pagesAsked(), (QStringList{"1", "1", "2", "2"}));
    EXPECT_EQ(main->carList()[10]["autoID"], kit::Value(2011));
    EXPECT_EQ(main->pageIndex(), 2);
    EXPECT_FALSE(main->carTable()->tableFooterView());
}

// The popup: a 280×300 content view with its white bold title and the one table inset by 5
// points under it; an account without vehicles shows an empty table without a footer. Rows show
// the plate and "无SIM卡号" for a missing or empty SIM number.
TEST_F(MainScreenTest, VehicleListPopupAndRows) {
    auto main = open();
    answer(*main, listAnswer({}));
    main->outlets().vehicleBtn->tap();
    ASSERT_TRUE(kit::ModalPopup::shared().isShowing());
    QWidget* popup = kit::ModalPopup::shared().content();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->size(), QSize(280, 300));
    EXPECT_EQ(main->carTable()->parentWidget(), popup);
    EXPECT_EQ(main->carTable()->geometry(), QRect(5, 45, 270, 245));
    EXPECT_EQ(main->carTable()->numberOfRows(), 0);
    EXPECT_FALSE(main->carTable()->tableFooterView());
    kit::Label* title = nullptr;
    for (auto* label : popup->findChildren<kit::Label*>(Qt::FindDirectChildrenOnly))
        if (label->text() == QStringLiteral("车辆列表"))
            title = label;
    ASSERT_TRUE(title);
    EXPECT_EQ(title->geometry(), QRect(0, 0, 280, 40));
    EXPECT_EQ(title->textColor(), QColor(Qt::white));
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().pixelSize(), 17);
    EXPECT_TRUE(title->alignment() & Qt::AlignHCenter);
    auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(title->graphicsEffect());
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->offset(), QPointF(0, 1));
    kit::ModalPopup::shared().tapOutside();
    settle();

    answer(*main, listAnswer({R"("autoLicense":"粤B1","simCode":"1064")",
                              R"("autoLicense":"粤B2","simCode":"")", R"("autoLicense":"粤B3")",
                              R"("autoLicense":"粤B4","simCode":null)", R"("autoLicense":12)"}));
    main->showAction();
    settle();
    // The same table moved into the new popup.
    EXPECT_EQ(main->carTable()->parentWidget(), kit::ModalPopup::shared().content());
    const std::pair<const char*, const char*> shown[] = {{"粤B1", ""},
                                                         {"粤B2", "无SIM卡号"},
                                                         {"粤B3", "无SIM卡号"},
                                                         {"粤B4", "无SIM卡号"},
                                                         {"12", "无SIM卡号"}};
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        kit::TableViewCell* cell = main->carTable()->cellForRow({0, row});
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->reuseIdentifier(), QStringLiteral("indentify"));
        EXPECT_EQ(cell->height(), 44);
        auto* license = kit::viewWithTag<kit::Label>(cell->contentView(), 100);
        auto* sim = kit::viewWithTag<kit::Label>(cell->contentView(), 200);
        ASSERT_TRUE(license && sim);
        EXPECT_EQ(license->geometry(), QRect(10, 0, 150, 44));
        EXPECT_EQ(sim->geometry(), QRect(160, 0, 120, 44));
        EXPECT_EQ(sim->textColor(), QColor(Qt::red));
        EXPECT_EQ(sim->font().pixelSize(), 13);
        EXPECT_EQ(license->text(), QString::fromUtf8(shown[row].first));
        EXPECT_EQ(sim->text(), QString::fromUtf8(shown[row].second));
    }
}

// A pick: the plate on the vehicle button, the row's unit, SIM and vehicle stored as the row
// carries them (a missing SIM number removes the stored one), "RefreshDate" with the row's
// vehicle id, and the popup closed. The button's colour is left for the next report.
TEST_F(MainScreenTest, PickAVehicle) {
    KJUTilePrject::saveDataToUserDefaulter("10648001", KJPreferenceKey::simCode);
    auto main = open();
    answer(*main, listAnswer({R"("autoLicense":"粤B2","simCode":"1064","terminalPID":"T-2",)"
                              R"("autoID":2002)",
                              R"("autoLicense":"粤B3","terminalPID":"T-3","autoID":"2003")"}));
    const QColor colour = main->outlets().vehicleBtn->titleColor();
    m_refreshes.clear();

    struct Case {
        int row;
        const char* plate;
        kit::Value simCode;
        kit::Value devicePID;
        kit::Value autoID;
    };
    const Case cases[] = {
        {0, "粤B2", kit::Value("1064"), kit::Value("T-2"), kit::Value(2002)},
        {1, "粤B3", kit::Value(), kit::Value("T-3"), kit::Value("2003")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        main->showAction();
        settle();
        ASSERT_TRUE(main->carTable()->selectRow({0, c.row}));
        settle();
        EXPECT_FALSE(kit::ModalPopup::shared().isShowing());
        EXPECT_EQ(main->outlets().vehicleBtn->title(), QString::fromUtf8(c.plate));
        EXPECT_EQ(main->outlets().vehicleBtn->titleColor(), colour);
        EXPECT_EQ(stored(KJPreferenceKey::simCode), c.simCode);
        EXPECT_EQ(stored(KJPreferenceKey::devicePID), c.devicePID);
        EXPECT_EQ(stored(KJPreferenceKey::autoID), c.autoID);
        ASSERT_FALSE(m_refreshes.empty());
        EXPECT_EQ(m_refreshes.back(), c.autoID);
    }
    EXPECT_EQ(m_refreshes.size(), 2u);
    EXPECT_EQ(stored(KJPreferenceKey::mobileAutoId), kit::Value("粤B00001"));
}

// The tab buttons: only the tapped one selected, its tab's screen made once from the storyboard
// and shown alone; a scene the storyboard does not have leaves the content area empty. The
// dashboard tab posts "RefreshDate" with the stored vehicle as text each time.
TEST_F(MainScreenTest, TabSwitch) {
    KJUTilePrject::saveDataToUserDefaulter(2001, KJPreferenceKey::autoID);
    auto main = open();
    answer(*main, listAnswer(vehicles(1)));
    auto home = main->homeVC();
    ASSERT_TRUE(home);
    m_refreshes.clear();

    for (int round = 0; round < 2; ++round) {
        main->tabButton(100)->tap();
        EXPECT_EQ(main->homeVC(), home);
        EXPECT_EQ(content(*main), std::vector<QWidget*>{home->view()});
        EXPECT_EQ(home->view()->geometry(), main->outlets().contentView->rect());
        EXPECT_EQ(selectedTabs(*main), std::vector<int>{100});
    }
    EXPECT_EQ(m_refreshes, (std::vector<kit::Value>{kit::Value("2001"), kit::Value("2001")}));

    // A tab whose scene is missing: selected, chosen, and nothing shown.
    kit::Storyboard::main().clear();
    for (int tag = 101; tag <= 105; ++tag) {
        SCOPED_TRACE(tag);
        main->tabButton(tag)->tap();
        EXPECT_EQ(main->currentPage(), tag - 100);
        EXPECT_EQ(selectedTabs(*main), std::vector<int>{tag});
        EXPECT_TRUE(content(*main).empty());
    }
    // The dashboard's view stays with its screen.
    EXPECT_FALSE(home->view()->parentWidget());
    main->tabButton(100)->tap();
    EXPECT_EQ(content(*main), std::vector<QWidget*>{home->view()});
    EXPECT_EQ(m_refreshes.size(), 3u);

    // Without a stored vehicle the notification carries nothing.
    kit::Preferences::standard().removeObject(KJPreferenceKey::autoID);
    main->tabButton(100)->tap();
    EXPECT_TRUE(m_refreshes.back().isNothing());
}

// Every showing of the charging, climate and pre-heat tabs sets up their screens (made once)
// from the stored "chargingStep", "airControllerStatus" and "hotMrgModeState", formatted as text:
// an absent key matches none of the compared values.
TEST_F(MainScreenTest, TabsSetUpTheirScreensFromTheStore) {
    auto main = open();
    const QString start = QStringLiteral("您是否需要开始充电?"); // an ASCII question mark
    const QString stop = QStringLiteral("您是否需要结束充电？");
    const std::pair<kit::Value, bool> charging[] = {
        {kit::Value(), false},   {kit::Value("0"), false}, {kit::Value("1"), true},
        {kit::Value("2"), true}, {kit::Value(2), true},    {kit::Value("3"), false},
    };
    std::shared_ptr<KJChargeViewController> charge;
    for (const auto& [step, isCharging] : charging) {
        SCOPED_TRACE(step.description().toStdString());
        KJUTilePrject::saveDataToUserDefaulter(step, KJPreferenceKey::chargingStep);
        if (charge) {
            charge->view1()->hide();
            charge->view2()->show();
            charge->setMainCheck(QStringLiteral("0"));
        }
        main->tabButton(101)->tap();
        ASSERT_TRUE(main->chargeVC());
        if (!charge)
            charge = main->chargeVC();
        EXPECT_EQ(main->chargeVC(), charge);
        EXPECT_EQ(content(*main), std::vector<QWidget*>{charge->view()});
        EXPECT_TRUE(charge->view2()->isHidden());
        EXPECT_FALSE(charge->view1()->isHidden());
        EXPECT_EQ(charge->chageLbl()->text(), isCharging ? stop : start);
        EXPECT_EQ(charge->chagestatus(), isCharging ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(charge->mainCheck(), QStringLiteral("1"));
    }

    const std::pair<kit::Value, bool> climates[] = {
        {kit::Value(), false}, {kit::Value("1"), true},  {kit::Value("0"), false},
        {kit::Value(1), true}, {kit::Value("2"), false},
    };
    for (const auto& [status, on] : climates) {
        SCOPED_TRACE(status.description().toStdString());
        KJUTilePrject::saveDataToUserDefaulter(status, KJPreferenceKey::airControllerStatus);
        main->tabButton(102)->tap();
        auto climate = main->climateVC();
        ASSERT_TRUE(climate);
        EXPECT_EQ(content(*main), std::vector<QWidget*>{climate->view()});
        EXPECT_TRUE(climate->view2()->isHidden());
        EXPECT_FALSE(climate->view1()->isHidden());
        EXPECT_EQ(climate->img()->isHidden(), on);
        ASSERT_TRUE(climate->imageView());
        EXPECT_EQ(climate->imageView()->isHidden(), !on);
        EXPECT_EQ(climate->btn()->title(),
                  on ? QStringLiteral("关闭空调") : QStringLiteral("打开空调"));
        EXPECT_EQ(climate->climatestatus(), on ? QStringLiteral("2") : QStringLiteral("1"));
    }

    const std::pair<kit::Value, bool> preheats[] = {
        {kit::Value("0"), true},  {kit::Value(), false},    {kit::Value(0), true},
        {kit::Value("1"), false}, {kit::Value("2"), false},
    };
    for (const auto& [state, off] : preheats) {
        SCOPED_TRACE(state.description().toStdString());
        KJUTilePrject::saveDataToUserDefaulter(state, KJPreferenceKey::hotMrgModeState);
        main->tabButton(105)->tap();
        auto preheat = main->settingVC();
        ASSERT_TRUE(preheat);
        EXPECT_EQ(content(*main), std::vector<QWidget*>{preheat->view()});
        EXPECT_EQ(preheat->view1()->isHidden(), !off);
        EXPECT_EQ(preheat->view2()->isHidden(), off);
        EXPECT_TRUE(preheat->view3()->isHidden());
        EXPECT_EQ(preheat->chagestatus(), off ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(preheat->mainCheck(), QStringLiteral("1"));
    }

    main->tabButton(103)->tap();
    ASSERT_TRUE(main->updateVC());
    EXPECT_EQ(content(*main), std::vector<QWidget*>{main->updateVC()->view()});
}

// The find-car screen: its tab sets isReash, isFindCar and isContact, every other tab clears
// isContact; the find-car button sets isReash and findCar. The screen is told when its view comes
// and goes, after those settings, so it centres the map where the container asks at once.
TEST_F(MainScreenTest, FindCarScreen) {
    KJUTilePrject::saveDataToUserDefaulter("22.543096", KJPreferenceKey::lat);
    KJUTilePrject::saveDataToUserDefaulter("114.057865", KJPreferenceKey::lon);
    const auto centre = [&] {
        clock().advance(kit::MapView::kCentringDuration);
        return FindCarMap::sharedMapView()->centerCoordinate();
    };
    const auto near = [](kit::Coordinate a, kit::Coordinate b) {
        return std::abs(a.latitude - b.latitude) < 1e-9 &&
               std::abs(a.longitude - b.longitude) < 1e-9;
    };

    // The find-car button first: the screen is made, centred on the phone.
    auto main = open();
    main->outlets().findCarBtn->tap();
    auto contact = main->contactVC();
    ASSERT_TRUE(contact);
    EXPECT_TRUE(contact->findCar());
    EXPECT_FALSE(contact->isContact());
    EXPECT_TRUE(contact->isVisible());
    EXPECT_EQ(content(*main), std::vector<QWidget*>{contact->view()});
    const kit::Coordinate pin = FindCarMap::carAnnotation()->coordinate();
    EXPECT_TRUE(near(centre(), FindCarMap::lastUserCoordinate()));
    ASSERT_FALSE(near(pin, FindCarMap::lastUserCoordinate()));

    // The tab: the same screen, shown for the tab, centred on the car once the button is off.
    main->outlets().findCarBtn->tap();
    EXPECT_FALSE(contact->findCar());
    EXPECT_TRUE(near(centre(), pin));
    main->tabButton(101)->tap();
    EXPECT_FALSE(contact->isVisible());
    EXPECT_FALSE(contact->isContact());
    main->tabButton(104)->tap();
    EXPECT_EQ(main->contactVC(), contact);
    EXPECT_TRUE(contact->isContact());
    EXPECT_TRUE(contact->isVisible());
    EXPECT_FALSE(contact->isReash()); // taken by the rebuild when it appeared
    EXPECT_TRUE(near(centre(), pin));
    for (int tag : {100, 102, 103, 105}) {
        main->tabButton(104)->tap();
        main->tabButton(tag)->tap();
        EXPECT_FALSE(contact->isContact()) << tag;
        EXPECT_FALSE(contact->isVisible()) << tag;
    }
    // "KJChargeMessage" leaves the find-car screen's flags alone.
    main->tabButton(104)->tap();
    kit::NotificationCenter::defaultCenter().post(NotificationName::KJChargeMessage);
    EXPECT_TRUE(contact->isContact());
    EXPECT_FALSE(contact->isVisible());
}

// A find-car screen that outlives its container (its refresh keeps it) is no longer the tab
// shown: without a stored car position, its refresh raises no alert any more.
TEST_F(MainScreenTest, FindCarScreenOutlivingTheContainerRaisesNoAlert) {
    const auto noPositionAlerts = [&] {
        return std::count_if(alerts().begin(), alerts().end(), [](const auto& alert) {
            return alert.message == QStringLiteral("当前网络环境差，无法定位");
        });
    };
    std::weak_ptr<KJMainViewController> weakMain;
    std::shared_ptr<KJContactViewController> contact;
    {
        auto main = open();
        ASSERT_TRUE(waitUntil([&] { return main->homeVC() != nullptr; }));
        main->tabButton(104)->tap();
        contact = main->contactVC();
        ASSERT_TRUE(contact);
        EXPECT_EQ(noPositionAlerts(), 1);
        kit::AlertView::dismissAll();
        clock().advance(KJContactViewController::kRefreshInterval);
        EXPECT_EQ(noPositionAlerts(), 2);
        kit::AlertView::dismissAll();
        weakMain = main;
        m_navigation->popViewController(kit::Animated::No);
    }
    settle();
    ASSERT_TRUE(weakMain.expired());
    EXPECT_FALSE(contact->isContact());
    EXPECT_FALSE(contact->isVisible());
    ASSERT_TRUE(contact->refreshTimer());
    clock().advance(2 * KJContactViewController::kRefreshInterval);
    EXPECT_EQ(noPositionAlerts(), 2);
}

// A tab other than the dashboard chosen before the first list answer: the answer adds no
// dashboard.
TEST_F(MainScreenTest, TabBeforeTheFirstAnswer) {
    auto main = open();
    main->tabButton(103)->tap();
    answer(*main, listAnswer(vehicles(2)));
    EXPECT_FALSE(main->homeVC());
    EXPECT_EQ(main->currentPage(), 3);
    EXPECT_EQ(selectedTabs(*main), std::vector<int>{103});
}

// "KJChargeMessage" and "KJUpdateMessage" bring the dashboard back (made when missing) with
// only tab 100 selected; they post nothing and leave the chosen tab as it was. The report
// button does the same and refreshes the dashboard.
TEST_F(MainScreenTest, BackToTheDashboard) {
    KJUTilePrject::saveDataToUserDefaulter("2001", KJPreferenceKey::autoID);
    for (const QLatin1String name :
         {NotificationName::KJChargeMessage, NotificationName::KJUpdateMessage}) {
        SCOPED_TRACE(name.data());
        auto main = open();
        main->tabButton(102)->tap();
        ASSERT_FALSE(main->homeVC());
        m_refreshes.clear();
        kit::NotificationCenter::defaultCenter().post(name);
        ASSERT_TRUE(main->homeVC());
        EXPECT_EQ(content(*main), std::vector<QWidget*>{main->homeVC()->view()});
        EXPECT_EQ(selectedTabs(*main), std::vector<int>{100});
        EXPECT_EQ(main->currentPage(), 2);
        EXPECT_TRUE(m_refreshes.empty());
    }

    auto main = open();
    main->tabButton(104)->tap();
    main->outlets().findCarBtn->tap();
    m_refreshes.clear();
    main->outlets().updateBtn->tap();
    ASSERT_TRUE(main->homeVC());
    EXPECT_EQ(content(*main), std::vector<QWidget*>{main->homeVC()->view()});
    EXPECT_EQ(selectedTabs(*main), std::vector<int>{100});
    EXPECT_EQ(main->currentPage(), 4);
    EXPECT_EQ(m_refreshes, std::vector<kit::Value>{kit::Value("2001")});
    EXPECT_TRUE(main->findBtnSelect());
}

// The find-car button toggles its state and title and leaves the tab buttons as they are.
TEST_F(MainScreenTest, FindCarToggle) {
    auto main = open();
    main->tabButton(101)->tap();
    kit::Button* button = main->outlets().findCarBtn;
    for (const auto& [selected, title] : {std::pair{true, "本机"}, std::pair{false, "寻车"}}) {
        button->tap();
        EXPECT_EQ(main->findBtnSelect(), selected);
        EXPECT_EQ(button->title(), QString::fromUtf8(title));
        EXPECT_EQ(selectedTabs(*main), std::vector<int>{101});
        EXPECT_EQ(main->currentPage(), 1);
    }
}

// The name a person gives a title colour: "green" or "yellow" for a saturated, bright colour of
// that hue (green 90° to 150°, yellow 45° to 70°), "other" for any else.
std::string colourName(const QColor& colour) {
    const QColor hsv = colour.toHsv();
    if (hsv.hsvSaturationF() < 0.5f || hsv.valueF() < 0.6f)
        return "other";
    const int hue = hsv.hsvHue();
    if (hue >= 90 && hue <= 150)
        return "green";
    if (hue >= 45 && hue <= 70)
        return "yellow";
    return "other";
}

// "UpdateTime": the report button's title, and the vehicle button green for the link types "1"
// and "3", yellow for any other and for none.
TEST_F(MainScreenTest, ReportTimeColoursTheVehicleButton) {
    struct Case {
        kit::Value connectType;
        const char* colourName;
        QColor colour;
    };
    const Case cases[] = {
        {kit::Value("2"), "yellow", KJMainViewController::kUnreachableColor},
        {kit::Value(), "yellow", KJMainViewController::kUnreachableColor},
        {kit::Value("1"), "green", KJMainViewController::kReachableColor},
        {kit::Value("(null)"), "yellow", KJMainViewController::kUnreachableColor},
        {kit::Value("3"), "green", KJMainViewController::kReachableColor},
        {kit::Value(3), "green", KJMainViewController::kReachableColor},
    };
    auto main = open();
    EXPECT_TRUE(main->outlets().updateBtn->title().isEmpty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connectType.description().toStdString());
        KJUTilePrject::saveDataToUserDefaulter(c.connectType, KJPreferenceKey::connectType);
        kit::NotificationCenter::defaultCenter().post(NotificationName::UpdateTime, "20260101");
        EXPECT_EQ(colourName(main->outlets().vehicleBtn->titleColor()), c.colourName);
        EXPECT_EQ(main->outlets().vehicleBtn->titleColor(), c.colour);
        EXPECT_EQ(main->outlets().updateBtn->title(), QStringLiteral("     最新上报 "));
    }
}

// The composer's notifications hide and show the bar; back returns to the login screen.
TEST_F(MainScreenTest, NavigationBarAndBack) {
    auto main = open();
    auto& center = kit::NotificationCenter::defaultCenter();
    center.post(NotificationName::HiddenNavigationBar);
    EXPECT_TRUE(m_navigation->isNavigationBarHidden());
    center.post(NotificationName::ShowNavigationBar);
    EXPECT_FALSE(m_navigation->isNavigationBarHidden());

    main->navigationItem().leftBarButtonItems()[0].view()->findChild<kit::Button*>()->tap();
    settle();
    EXPECT_EQ(m_navigation->viewControllers().size(), 1u);
}

// A composer that ends while it still slides in (cancelled, or the message failed) leaves the
// bar shown, on every tab whose screen can fall back to a text message.
TEST_F(MainScreenTest, BarShownAfterAComposerEndedDuringItsSlideIn) {
    KJUTilePrject::saveDataToUserDefaulter("3", KJPreferenceKey::connectType);
    KJUTilePrject::saveDataToUserDefaulter("1064899000003", KJPreferenceKey::simCode);
    kit::Device::setCanSendText(true);
    server().on("/sim/sms", ScriptedResponse::json("{}", 500));
    kit::MessageGateway::setAddressForTesting(server().url("/sim/sms"));
    auto main = open();
    const auto tabScreen = [&](int tag) -> std::shared_ptr<SmsFallbackViewController> {
        switch (tag) {
        case 101:
            return main->chargeVC();
        case 102:
            return main->climateVC();
        case 103:
            return main->updateVC();
        default:
            return main->settingVC();
        }
    };
    for (int tag : {101, 102, 103, 105}) {
        for (const bool cancel : {true, false}) {
            SCOPED_TRACE(std::to_string(tag) + (cancel ? " cancelled" : " failed"));
            main->tabButton(tag)->tap();
            auto screen = tabScreen(tag);
            ASSERT_TRUE(screen);
            screen->sendSMS(QString());
            auto composer = composerOf(*screen);
            ASSERT_TRUE(composer);
            clock().advance(kit::ViewController::kPresentationDuration / 2);
            if (cancel) {
                composer->cancel();
            } else {
                composer->send();
                ASSERT_TRUE(waitUntil([&] { return composer->hasFinished(); }));
            }
            settle();
            EXPECT_FALSE(composerOf(*screen));
            EXPECT_FALSE(m_navigation->isNavigationBarHidden());
        }
    }
}

// Once popped and released, the container is gone and no notification reaches it; a tab
// screen that outlives it (here the dashboard, held by its running reveal) keeps its view.
TEST_F(MainScreenTest, ReleasedContainerAndSurvivingTabScreen) {
    std::weak_ptr<KJMainViewController> weakMain;
    std::weak_ptr<KJHomeViewController> weakHome;
    QPointer<QWidget> homeView;
    QPointer<QWidget> mainView;
    {
        // The list's answer (the server's "{}") makes the dashboard and lets the container go.
        auto main = open();
        ASSERT_TRUE(waitUntil([&] { return main->homeVC() != nullptr; }));
        auto home = main->homeVC();
        home->requestByAutoIDRequestFinish(
            kit::Value::fromJson(R"({"resultTypper":{"typedObject":{"currentSOC":"200"}}})"));
        ASSERT_TRUE(home->isRevealRunning());
        weakMain = main;
        weakHome = home;
        homeView = home->view();
        mainView = main->view();
        ASSERT_EQ(homeView->parentWidget(), main->outlets().contentView);
        m_navigation->popViewController(kit::Animated::No);
        settle(0.1);
    }
    EXPECT_TRUE(weakMain.expired());
    clock().runPending();
    EXPECT_FALSE(mainView);

    // Alive through its timer, with its view, which has left the container's content area.
    auto home = weakHome.lock();
    ASSERT_TRUE(home);
    ASSERT_TRUE(homeView);
    EXPECT_EQ(home->view(), homeView.data());
    EXPECT_FALSE(homeView->parentWidget());
    home.reset();

    auto& center = kit::NotificationCenter::defaultCenter();
    for (const QLatin1String name :
         {NotificationName::KJChargeMessage, NotificationName::KJUpdateMessage,
          NotificationName::HiddenNavigationBar, NotificationName::ShowNavigationBar,
          NotificationName::UpdateTime})
        center.post(name);
    EXPECT_FALSE(m_navigation->isNavigationBarHidden());
    clock().advance(5); // the reveal ends and lets the dashboard go
    EXPECT_TRUE(weakHome.expired());
    clock().runPending();
    EXPECT_FALSE(homeView);
}

} // namespace
