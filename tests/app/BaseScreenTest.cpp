// The base screen: bar buttons, about box, SIM real-name check, load-more footer, overlay slot,
// staying banner.

#include "tests/support/AppFixture.h"

#include "app/DZBaseViewController.h"
#include "kit/components/ProgressHud.h"
#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "resources/BundleInfo.h"
#include "service/KJUTilePrject.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {

using testing_support::AppFixture;
using testing_support::ScriptedResponse;

// A screen with a paged list: counts the pages it was asked for.
class PagedScreen : public DZBaseViewController {
public:
    // Counts pages instead of loading them; a tap on the load-more footer calls it.
    void dataGrow() override { ++pagesAsked; }
    int pagesAsked = 0;
};

class BaseScreenTest : public AppFixture {
protected:
    // Each test starts from a fresh screen, made after the fixture's own setup.
    void SetUp() override {
        AppFixture::SetUp();
        screen = std::make_shared<PagedScreen>();
    }

    std::shared_ptr<kit::NavigationController> showScreen() { return showInNavigation(screen); }

    // Searches the right bar items for a button with the given tag; the fixed spaces hold no
    // button and the cast skips them, and a missing tag gives nullptr.
    kit::Button* barButton(int tag) {
        for (const auto& item : screen->navigationItem().rightBarButtonItems())
            if (auto* button = qobject_cast<kit::Button*>(item.view()))
                if (button->tag() == tag)
                    return button;
        return nullptr;
    }

    // The popup's about box after the show has run: its version label and button.
    QWidget* shownAbout() {
        // Settles first so the popup's show has run; gives nullptr when no popup is showing.
        settle();
        auto& popup = kit::ModalPopup::shared();
        return popup.isShowing() ? popup.content() : nullptr;
    }

    std::shared_ptr<PagedScreen> screen;
};

TEST_F(BaseScreenTest, LoadShowsTheBarWithAboutAndSimButtons) {
    auto navigation = kit::NavigationController::make(screen);
    // The bar is hidden before the screen loads, so the test can see loading show it again.
    navigation->setNavigationBarHidden(true, kit::Animated::No);
    window().setRootViewController(navigation);
    settle();

    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(navigation->navigationBar()->barTintColor(), QColor(Qt::black));

    const auto& items = screen->navigationItem().rightBarButtonItems();
    // Four items in order: a fixed space of -5, the about button, a space of 10 and the SIM
    // button.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_TRUE(items[0].isFixedSpace());
    EXPECT_EQ(items[0].width(), -5);
    EXPECT_TRUE(items[2].isFixedSpace());
    EXPECT_EQ(items[2].width(), 10);

    auto* about = qobject_cast<kit::Button*>(items[1].view());
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->tag(), 1);
    EXPECT_EQ(about->size(), QSize(20, 23));
    EXPECT_FALSE(about->backgroundImage().isNull());

    auto* sim = qobject_cast<kit::Button*>(items[3].view());
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->tag(), 2);
    EXPECT_EQ(sim->title(), QStringLiteral("实名认证"));
    EXPECT_EQ(sim->font().pixelSize(), 12);
    EXPECT_EQ(sim->height(), 23);
    // The whole title is readable: the button is as wide as its title.
    EXPECT_GE(sim->width(), sim->fontMetrics().horizontalAdvance(sim->title()));
}

TEST_F(BaseScreenTest, LoadWithoutNavigationControllerStillBuildsTheItems) {
    // Loading the view alone, with no navigation controller, still fills the bar items.
    screen->view();
    EXPECT_EQ(screen->navigationItem().rightBarButtonItems().size(), 4u);
}

// The about box shows its change-password button only once the screen has built its load-more
// footer; the version text comes from the bundle either way.
TEST_F(BaseScreenTest, AboutBoxShowsItsButtonOnlyAfterTheLoadMoreFooter) {
    // First without the footer, then with it, as isShow reports.
    for (bool footer : {false, true}) {
        SCOPED_TRACE(footer);
        // A new screen for each pass, so each pass starts without a footer.
        screen = std::make_shared<PagedScreen>();
        showScreen();
        if (footer)
            screen->loadMoreView();
        EXPECT_EQ(screen->isShow(), footer);

        barButton(DZBaseViewController::kAboutButtonTag)->tap();
        QWidget* about = shownAbout();
        ASSERT_NE(about, nullptr);
        // Tag 501 is the version label and tag 500 the change-password button.
        auto* version = kit::viewWithTag<QLabel>(about, 501);
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->text(), QStringLiteral("版本号：") + bundleShortVersion());
        QWidget* button = kit::viewWithTag(about, 500);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->isHidden(), !footer);
        // Hidden without animation so that the next pass finds its own box.
        kit::ModalPopup::shared().hide(kit::Animated::No);
    }
}

// Answers of the SIM data request: success opens the real-name page with the iccid's first 19
// characters; anything else is reported with the answer's "message" and "statusCode".
TEST_F(BaseScreenTest, SimCheckAnswers) {
    struct Case {
        const char* name;
        const char* answer;
        const char* openedIccid; // nullptr: no page, the alert instead
        const char* alert;
    };
    // Worked cases: status and response codes pass as numbers or as texts, and "200 " with a
    // trailing blank still counts; a 20-character iccid is cut to 19, a shorter one is sent whole,
    // and an iccid of blanks or line ends counts as missing. The alert reads message[statusCode],
    // with "(null)" for an absent key or an unparsed answer and "<null>" for a JSON null.
    const Case cases[] = {
        {"numbers", R"({"statusCode":200,"responseCode":1,"iccid":"8986001234567890123"})",
         "8986001234567890123", nullptr},
        {"texts", R"({"statusCode":"200","responseCode":"1","iccid":"8986001234567890123"})",
         "8986001234567890123", nullptr},
        {"twenty characters",
         R"({"statusCode":200,"responseCode":1,"iccid":"89860012345678901234"})",
         "8986001234567890123", nullptr},
        {"short iccid sent whole", R"({"statusCode":200,"responseCode":1,"iccid":"898600"})",
         "898600", nullptr},
        {"blank iccid", R"({"statusCode":200,"responseCode":1,"iccid":"   ","message":"成功"})",
         nullptr, "成功[200]"},
        {"line ends only", R"({"statusCode":"200","responseCode":1,"iccid":"\r\n","message":"x"})",
         nullptr, "x[200]"},
        {"no iccid", R"({"statusCode":200,"responseCode":1,"message":"无数据"})", nullptr,
         "无数据[200]"},
        {"other status", R"({"statusCode":201,"responseCode":1,"iccid":"1","message":"忙"})",
         nullptr, "忙[201]"},
        {"status with blank", R"({"statusCode":"200 ","responseCode":1,"iccid":"1"})", "1",
         nullptr},
        {"refused", R"({"statusCode":200,"responseCode":0,"iccid":"1","message":"未实名"})",
         nullptr, "未实名[200]"},
        {"empty answer", R"({})", nullptr, "(null)[(null)]"},
        {"not JSON", "<html>", nullptr, "(null)[(null)]"},
        {"JSON nulls", R"({"statusCode":null,"message":null})", nullptr, "<null>[<null>]"},
    };
    showScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Alerts are cleared and the opened count recorded so that each case is judged on its own.
        clearAlerts();
        const std::size_t opened = openedUrls().size();
        screen->simCertRequestFinish(kit::Value::fromJson(QByteArray(c.answer)));
        if (c.openedIccid) {
            EXPECT_TRUE(alerts().empty());
            ASSERT_EQ(openedUrls().size(), opened + 1);
            const QUrl url = openedUrls().back();
            EXPECT_EQ(url.scheme(), QStringLiteral("https"));
            EXPECT_EQ(url.path(), QStringLiteral("/tsp/h5/realName/redirect"));
            EXPECT_EQ(url.query(QUrl::FullyEncoded),
                      QStringLiteral("iccid=") + QString::fromLatin1(c.openedIccid));
        } else {
            EXPECT_EQ(openedUrls().size(), opened);
            ASSERT_EQ(alerts().size(), 1u);
            EXPECT_EQ(alerts()[0].title, QStringLiteral("温馨提示"));
            EXPECT_EQ(alerts()[0].message, QString::fromUtf8(c.alert));
            EXPECT_EQ(alerts()[0].buttons, QStringList{QStringLiteral("确定")});
        }
        // Dismissed so the next case starts with no alert on screen.
        kit::AlertView::dismissAll();
    }
}

// Whatever the service puts into the iccid stays the value of "iccid": it never changes the host,
// the path or adds parameters.
TEST_F(BaseScreenTest, RealNamePageAddressKeepsTheIccidInsideItsValue) {
    // Each value holds characters that would change the address if taken literally: "&" and "#", a
    // user-info and path shape, dot segments with a blank and an escape, CJK text and separators,
    // and 20 characters outside the basic plane, each taking two UTF-16 units.
    const QString hostile[] = {
        QStringLiteral("1&x=2#frag"),
        QStringLiteral("@evil.example/path?"),
        QStringLiteral("../../../../a b%20c"),
        QStringLiteral("89860\u4e2d\u6587/\\:;"),
        QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                       "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
                       "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"),
    };
    // A plain iccid gives the host and path that every other address must keep.
    const QUrl plain = DZBaseViewController::realNamePageAddress(QStringLiteral("1"));
    for (const QString& iccid : hostile) {
        SCOPED_TRACE(iccid.toStdString());
        const QUrl url = DZBaseViewController::realNamePageAddress(iccid);
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.host(), plain.host());
        EXPECT_EQ(url.path(), plain.path());
        EXPECT_FALSE(url.hasFragment());
        const QUrlQuery query(url);
        // Exactly one item, so no "&" in the iccid made a second parameter.
        EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 1);
        // The first 19 characters, a character outside the basic plane counting once.
        const QList<uint> characters = iccid.toUcs4();
        // Taking 19 code points rather than UTF-16 units keeps each surrogate pair whole: the 20
        // emoji give 19 emoji, not nine and a half.
        const QList<uint> first = characters.mid(0, 19);
        EXPECT_EQ(
            query.queryItemValue(QStringLiteral("iccid"), QUrl::FullyDecoded),
            QString::fromUcs4(reinterpret_cast<const char32_t*>(first.constData()), first.size()));
    }
}

TEST_F(BaseScreenTest, SimButtonOpensThePageFromTheServiceAnswer) {
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("1001"), QStringLiteral("userID"));
    KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("77"), QStringLiteral("autoID"));
    // The codes arrive as texts and the iccid has 20 characters, so the page opens with the first
    // 19.
    server().setDefault(ScriptedResponse::json(
        R"({"statusCode":"200","responseCode":1,"message":"ok","iccid":"89860012345678901234"})"));
    showScreen();

    barButton(DZBaseViewController::kSimButtonTag)->tap();

    // The page opening ends the wait; the last request must then be the POST of the static data
    // request.
    ASSERT_TRUE(waitUntil([&] { return !openedUrls().empty(); }));
    EXPECT_EQ(server().lastRequest().method, QByteArray("POST"));
    EXPECT_TRUE(server().lastRequest().path.contains("tbox/v1/static/"));
    EXPECT_EQ(openedUrls().back().query(), QStringLiteral("iccid=8986001234567890123"));
    EXPECT_TRUE(alerts().empty());
}

// A failed transfer: the screen's own alert with the error code, then the dispatcher's.
TEST_F(BaseScreenTest, SimCheckFailureShowsTheCodeThenTheDispatchersAlert) {
    // A 503 answer counts as a failed transfer, not as an answer to read.
    server().setDefault(ScriptedResponse::text("busy", 503));
    showScreen();

    barButton(DZBaseViewController::kSimButtonTag)->tap();

    // Two alerts in this order: the screen's own with the code in brackets, then the dispatcher's,
    // titled 提示 with one 好的 button.
    ASSERT_TRUE(waitUntil([&] { return alerts().size() >= 2; }));
    EXPECT_EQ(alerts()[0].title, QStringLiteral("温馨提示"));
    EXPECT_EQ(alerts()[0].message, QStringLiteral("获取ICCID失败[503]"));
    EXPECT_EQ(alerts()[1].title, QStringLiteral("提示"));
    EXPECT_EQ(alerts()[1].buttons, QStringList{QStringLiteral("好的")});
    EXPECT_TRUE(openedUrls().empty());
}

TEST_F(BaseScreenTest, SimCheckOnADeadServiceReportsTheTransferErrorCode) {
    int deadPort = 0;
    {
        // The scripted server lives only inside the block, so its port is known but no longer
        // served when the request goes out.
        testing_support::ScriptedServer closed;
        deadPort = closed.port();
    }
    setVKServiceBaseURLForTesting(
        QStringLiteral("http://127.0.0.1:%1/VEDIVUverirArorev/mobile/").arg(deadPort));
    showScreen();

    // Calls the check directly, without the bar button.
    screen->simCert();

    ASSERT_TRUE(waitUntil([&] { return alerts().size() >= 2; }));
    // A negative code, taken from the transfer error rather than from an HTTP status.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^获取ICCID失败\\[-\\d+\\]$"))
                    .match(alerts()[0].message)
                    .hasMatch())
        << alerts()[0].message.toStdString();
    EXPECT_EQ(alerts()[1].title, QStringLiteral("提示"));
}

TEST_F(BaseScreenTest, LoadMoreFooterIsMadeOnceAndResetOnEveryCall) {
    showScreen();
    kit::Button* first = screen->loadMoreView();
    ASSERT_NE(first, nullptr);
    // The footer spans the view's width and is 44 high.
    EXPECT_EQ(first->geometry(), QRect(0, 0, screen->view()->width(), 44));
    EXPECT_EQ(first->currentTitle(), QStringLiteral("点击加载更多"));
    EXPECT_EQ(first->title(kit::ControlState::Selected), QStringLiteral("加载中..."));
    EXPECT_EQ(first->titleColor(), QColor(Qt::black));
    EXPECT_EQ(first->font().pixelSize(), 15);

    // A tap selects the button, swaps in the loading title and asks for exactly one page.
    first->tap();
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(first->currentTitle(), QStringLiteral("加载中..."));
    EXPECT_EQ(screen->pagesAsked, 1);

    // A second call hands back the same button, unselected and showing its first title again.
    kit::Button* second = screen->loadMoreView();
    EXPECT_EQ(second, first);
    EXPECT_FALSE(second->isSelected());
    EXPECT_EQ(second->currentTitle(), QStringLiteral("点击加载更多"));
}

TEST_F(BaseScreenTest, DisappearingRemovesTheOverlayAndEmptiesTheSlot) {
    auto navigation = showScreen();
    // The QPointer becomes null if the overlay is deleted on disappearing, which the check below
    // allows.
    QPointer<kit::ProgressHud> hud =
        kit::ProgressHud::showHUDAddedTo(screen->view(), kit::Animated::No);
    screen->setHUD(hud);
    // setHUD puts the overlay in the screen's slot, and HUD() reads it back.
    EXPECT_EQ(screen->HUD(), hud.data());

    // Pushing another screen makes this one disappear, which must take the overlay off its view
    // and empty the slot.
    navigation->pushViewController(std::make_shared<PagedScreen>(), kit::Animated::No);
    settle();

    EXPECT_EQ(screen->HUD(), nullptr);
    EXPECT_TRUE(hud.isNull() || hud->parentWidget() != screen->view());

    // Without an overlay, disappearing again does nothing.
    navigation->popViewController(kit::Animated::No);
    navigation->pushViewController(std::make_shared<PagedScreen>(), kit::Animated::No);
    settle();
    EXPECT_EQ(screen->HUD(), nullptr);
}

TEST_F(BaseScreenTest, StayingBannerNeedsATextAndStaysUntilTapped) {
    showScreen();
    // A null text and an empty text both show no banner.
    screen->remainTouched(QString());
    screen->remainTouched(QStringLiteral(""));
    EXPECT_TRUE(kit::Banner::visibleBanners().empty());

    screen->remainTouched(QStringLiteral("空调已开启&充电已开始"));
    // After settle(600) the banner is still there, marked as staying.
    settle(600);
    auto banners = kit::Banner::visibleBanners();
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_TRUE(banners.front()->isStaying());
    EXPECT_EQ(banners.front()->text(), QStringLiteral("空调已开启&充电已开始"));

    QPointer<kit::Banner> banner = banners.front();
    // Only the tap removes it.
    banner->tap();
    settle();
    EXPECT_TRUE(kit::Banner::visibleBanners().empty());
}

TEST_F(BaseScreenTest, AutorotatesToLandscapeOnly) {
    // Only the two landscape orientations answer true; an unknown orientation is refused like
    // portrait.
    const std::pair<InterfaceOrientation, bool> cases[] = {
        {InterfaceOrientation::Unknown, false},
        {InterfaceOrientation::Portrait, false},
        {InterfaceOrientation::PortraitUpsideDown, false},
        {InterfaceOrientation::LandscapeRight, true},
        {InterfaceOrientation::LandscapeLeft, true},
    };
    for (const auto& [orientation, answer] : cases)
        EXPECT_EQ(screen->shouldAutorotateToInterfaceOrientation(orientation), answer)
            << int(orientation);
}

TEST_F(BaseScreenTest, JsonDataWithStringUnescapesQuotes) {
    // Each &quot; becomes a quote before parsing, so "&quot;x" becomes a lone quote followed by x,
    // which is not JSON, and nothing comes back.
    const kit::Value parsed = DZBaseViewController::jsonDataWithString(
        QStringLiteral("{&quot;iccid&quot;:&quot;8986&quot;,&quot;n&quot;:[1,2]}"));
    EXPECT_EQ(parsed["iccid"].text(), QStringLiteral("8986"));
    EXPECT_EQ(parsed["n"].at(1).intValue(), 2);
    EXPECT_TRUE(DZBaseViewController::jsonDataWithString(QStringLiteral("&quot;x")).isNothing());
}

TEST_F(BaseScreenTest, RandomGivesEightLettersOrDigits) {
    const QRegularExpression shape(QStringLiteral("^[0-9A-Za-z]{8}$"));
    // Twenty draws, each checked for exactly eight letters or digits.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(shape.match(DZBaseViewController::random()).hasMatch());
}

} // namespace
