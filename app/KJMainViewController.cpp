#include "app/KJMainViewController.h"

#include "app/AppNames.h"
#include "app/BackBarButton.h"
#include "app/KJChargeViewController.h"
#include "app/KJClimateViewController.h"
#include "app/KJContactViewController.h"
#include "app/KJHomeViewController.h"
#include "app/KJSettingsViewController.h"
#include "app/KJUpdateViewController.h"
#include "app/PopupShow.h"

#include "kit/components/ModalPopup.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Sleep.h"
#include "kit/ui/TableViewCell.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKResponse.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>

#include <utility>

namespace {

// The list popup's title band, behind the white title.
constexpr auto kListTitleBandStyle = "background-color: #1f2933; border-radius: 6px;";
constexpr double kSimLabelPoints = 13;
constexpr double kListTitlePoints = 17;

// A value for a title or a label: its text, a number's decimal text, empty for none or null.
QString textOf(const kit::Value& value) {
    return value.isNothing() || value.isNull() ? QString() : value.description();
}

} // namespace

KJMainViewController::KJMainViewController(Layout layout) : m_layout(layout) {
    if (layout == Layout::Short)
        useForm(m_form.emplace<Ui::KJMainViewController4>());
    else
        useForm(std::get<Ui::KJMainViewController>(m_form));
}

// A find-car screen that outlives the container (its refresh keeps it) is no longer the tab
// shown: it must not raise its alerts from now on.
KJMainViewController::~KJMainViewController() {
    if (!m_contactVC)
        return;
    if (isShownInContent(m_contactVC)) {
        m_contactVC->beginAppearanceTransition(false, kit::Animated::No);
        m_contactVC->endAppearanceTransition();
    }
    m_contactVC->setIsContact(false);
}

kit::Button* KJMainViewController::tabButton(int tag) const {
    if (!m_ui.btnView)
        return nullptr;
    for (auto* button : m_ui.btnView->findChildren<kit::Button*>(Qt::FindDirectChildrenOnly))
        if (button->tag() == tag)
            return button;
    return nullptr;
}

// The storyboard's part: every tab button calls btnClick() with itself, the latest-report
// button updateInfo() and the find-car button findCarBtn().
void KJMainViewController::loadView() {
    DZBaseViewController::loadView();
    // Both forms have the same widgets.
    m_ui = std::visit(
        [this](auto& ui) {
            for (kit::Button* tab : {ui.homeTab, ui.chargeTab, ui.climateTab, ui.reportTab,
                                     ui.findCarTab, ui.preheatTab})
                connectAction(tab, &KJMainViewController::btnClick, tab);
            return Outlets{ui.contentView, ui.btnView,   ui.titleView,
                           ui.vehicleBtn,  ui.updateBtn, ui.findCarBtn};
        },
        m_form);
    connectAction(m_ui.updateBtn, &KJMainViewController::updateInfo, m_ui.updateBtn);
    connectAction(m_ui.findCarBtn, &KJMainViewController::findCarBtn, m_ui.findCarBtn);
}

// Load

void KJMainViewController::viewDidLoad() {
    DZBaseViewController::viewDidLoad();

    // Blocks the main thread, and everything on it, for the whole pause.
    kit::sleepForTimeInterval(kLoadingPause);

    m_ui.btnView->move(m_ui.btnView->x(), kTabBarTop);

    connectAction(setBackBarButton(navigationItem(), kBackButtonSize), &KJMainViewController::back);

    // The title view holds the vehicle button (tag 100) above the latest-report and find-car
    // buttons.
    m_ui.vehicleBtn->setTitle(
        textOf(KJUTilePrject::receiveValueForKey(KJPreferenceKey::mobileAutoId)));
    connectAction(m_ui.vehicleBtn, &KJMainViewController::requestCarListData);
    navigationItem().setTitleView(m_ui.titleView);

    // Held weakly by the centre: a container that is gone is never reached.
    observe(NotificationName::KJChargeMessage, &KJMainViewController::cancel);
    observe(NotificationName::KJUpdateMessage, &KJMainViewController::cancel);
    observe(NotificationName::HiddenNavigationBar, &KJMainViewController::hiddenNavition);
    observe(NotificationName::ShowNavigationBar, &KJMainViewController::showNavition);
    observe(NotificationName::UpdateTime, &KJMainViewController::showupdateTime);

    // The table moves into every list popup; the container keeps it between them.
    m_carTable = new kit::TableView;
    auto self = std::static_pointer_cast<KJMainViewController>(shared_from_this());
    m_carTable->setDataSource(std::weak_ptr<kit::TableViewDataSource>(self));
    m_carTable->setDelegate(std::weak_ptr<kit::TableViewDelegate>(self));
}

void KJMainViewController::viewWillAppear(kit::Animated animated) {
    DZBaseViewController::viewWillAppear(animated);
    m_carList = kit::List();
    m_pageIndex = 1;
    m_requestedPage = kNoPage;
    m_carListRequest = std::make_shared<VKCarListRequest>();
    requestCarListSource();
}

// The vehicle list

// Each answer is told the page its own request asked for: the page "1" of a new appearance and a
// page the footer asked for may be on their way at once.
void KJMainViewController::requestCarListSource() {
    const auto page =
        qint32(m_carListRequest->vehicleCtxtInfo_pageArgument_pageNo().longLongValue());
    VKRequest::shareInstance().requestWithParamter(
        *m_carListRequest, nullptr,
        keepingCallback(&KJMainViewController::requestCarListSourceRequestFinish, page),
        keepingCallback(&KJMainViewController::requestCarListSourceRequestFaile, page));
}

// A page counts once its answer has come: after a failure the next tap asks for the same page
// again, and a tap while the page is on its way asks for nothing more.
void KJMainViewController::dataGrow() {
    if (m_requestedPage != kNoPage)
        return;
    m_requestedPage = m_pageIndex + 1;
    m_carListRequest->setVehicleCtxtInfo_pageArgument_pageNo(QString::number(m_requestedPage));
    requestCarListSource();
}

void KJMainViewController::requestCarListData() {
    showAction();
}

void KJMainViewController::showAction() {
    auto* content = new QWidget;
    content->resize(kListPopupSize);

    auto* band = new QFrame(content);
    band->setGeometry(0, 0, content->width(), kListTitleHeight);
    band->setStyleSheet(QString::fromLatin1(kListTitleBandStyle));

    auto* title = new kit::Label(QStringLiteral("车辆列表"), content);
    title->setGeometry(0, 0, content->width(), kListTitleHeight);
    title->setFont(kit::boldSystemFont(kListTitlePoints));
    title->setTextColor(Qt::white);
    title->setAlignment(Qt::AlignCenter);
    title->setAttribute(Qt::WA_TranslucentBackground);
    auto* shadow = new QGraphicsDropShadowEffect(title);
    shadow->setColor(Qt::black);
    shadow->setOffset(0, 1);
    shadow->setBlurRadius(0);
    title->setGraphicsEffect(shadow);

    m_carTable->setParent(content);
    m_carTable->setGeometry(kListTableFrame);
    m_carTable->show();

    PopupShow::showWithContentView(content, kit::Animated::Yes);
}

int KJMainViewController::numberOfRows(kit::TableView&, int) {
    return int(m_carList.size());
}

kit::TableViewCell* KJMainViewController::cellForRow(kit::TableView& table,
                                                     const kit::IndexPath& indexPath) {
    kit::TableViewCell* cell = table.dequeueReusableCell(kCellIdentifier);
    if (!cell) {
        cell = new kit::TableViewCell(kit::TableViewCell::Style::Default, kCellIdentifier);
        auto* license = new kit::Label(cell->contentView());
        license->setGeometry(10, 0, 150, kRowHeight);
        kit::setTag(license, kLicenseLabelTag);
        auto* sim = new kit::Label(cell->contentView());
        sim->setGeometry(160, 0, 120, kRowHeight);
        sim->setTextColor(Qt::red);
        sim->setFont(kit::systemFont(kSimLabelPoints));
        kit::setTag(sim, kSimLabelTag);
    }
    const kit::Value row = indexPath.row >= 0 && indexPath.row < int(m_carList.size())
                               ? m_carList[indexPath.row]
                               : kit::Value();
    if (auto* license = kit::viewWithTag<kit::Label>(cell->contentView(), kLicenseLabelTag))
        license->setText(textOf(row["autoLicense"]));
    if (auto* sim = kit::viewWithTag<kit::Label>(cell->contentView(), kSimLabelTag))
        sim->setText(textOf(row["simCode"]).isEmpty() ? QStringLiteral("无SIM卡号") : QString());
    return cell;
}

int KJMainViewController::heightForRow(kit::TableView&, const kit::IndexPath&) {
    return kRowHeight;
}

void KJMainViewController::didSelectRow(kit::TableView&, const kit::IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= int(m_carList.size()))
        return;
    // A copy: the answers that change the list may run while the pick posts.
    const kit::Value row = m_carList[indexPath.row];
    m_ui.vehicleBtn->setTitle(textOf(row["autoLicense"]));
    // As the row carries them; a missing value removes its key.
    KJUTilePrject::saveDataToUserDefaulter(row["terminalPID"], KJPreferenceKey::devicePID);
    KJUTilePrject::saveDataToUserDefaulter(row["simCode"], KJPreferenceKey::simCode);
    KJUTilePrject::saveDataToUserDefaulter(row["autoID"], KJPreferenceKey::autoID);
    kit::NotificationCenter::defaultCenter().post(NotificationName::RefreshDate, row["autoID"]);
    qCInfo(lcApp).noquote() << QStringLiteral("----") + row["autoID"].description();
    kit::ModalPopup::shared().hide(kit::Animated::Yes);
}

// Tabs

template <class Pred> void KJMainViewController::selectTabs(Pred selected) {
    for (auto* button : m_ui.btnView->findChildren<kit::Button*>(Qt::FindDirectChildrenOnly))
        button->setSelected(selected(button->tag()));
}

void KJMainViewController::btnClick(kit::Button* sender) {
    if (!sender)
        return;
    clearContent();
    selectTabs([](int) { return false; });
    sender->setSelected(true);

    const int tag = sender->tag();
    if (tag < kFirstTabTag || tag > kLastTabTag)
        return;
    m_currentPage = tag - kFirstTabTag;

    switch (m_currentPage) {
    case Home:
        ensureHome();
        showInContent(m_homeVC);
        postRefreshDate();
        setContactIsContact(false);
        break;
    case Charge:
        instantiate(m_chargeVC, SceneId::KJChargeViewController);
        showInContent(m_chargeVC);
        setUpChargeScreen();
        setContactIsContact(false);
        break;
    case Climate:
        instantiate(m_climateVC, SceneId::KJClimateViewController);
        showInContent(m_climateVC);
        setUpClimateScreen();
        setContactIsContact(false);
        break;
    case Update:
        instantiate(m_updateVC, SceneId::KJUpdateViewController);
        setContactIsContact(false);
        showInContent(m_updateVC);
        break;
    case Contact:
        instantiate(m_contactVC, SceneId::KJContactViewController);
        if (m_contactVC) {
            m_contactVC->setIsReash(true);
            m_contactVC->setIsFindCar(true);
            m_contactVC->setIsContact(true);
        }
        showInContent(m_contactVC);
        contactAppears();
        break;
    case Settings:
        instantiate(m_settingVC, SceneId::KJSettingsViewController);
        showInContent(m_settingVC);
        setUpSettingsScreen();
        setContactIsContact(false);
        break;
    }
}

void KJMainViewController::cancel() {
    clearContent();
    selectTabs([](int tag) { return tag == kFirstTabTag; });
    ensureHome();
    showInContent(m_homeVC);
}

void KJMainViewController::updateInfo(kit::Button*) {
    clearContent();
    ensureHome();
    showInContent(m_homeVC);
    selectTabs([](int tag) { return tag == kFirstTabTag; });
    postRefreshDate();
}

void KJMainViewController::findCarBtn(kit::Button*) {
    clearContent();
    m_findBtnSelect = !m_findBtnSelect;
    m_ui.findCarBtn->setTitle(m_findBtnSelect ? QStringLiteral("本机") : QStringLiteral("寻车"));
    if (m_findBtnSelect && m_contactVC)
        m_contactVC->setIsFindCar(true);
    instantiate(m_contactVC, SceneId::KJContactViewController);
    if (!m_contactVC)
        return;
    m_contactVC->setIsReash(true);
    showInContent(m_contactVC);
    m_contactVC->setFindCar(m_findBtnSelect);
    contactAppears();
}

void KJMainViewController::showupdateTime(const kit::Notification&) {
    m_ui.updateBtn->setTitle(QStringLiteral("     最新上报 "));
    const QString connectType = KJUTilePrject::stringForKey(KJPreferenceKey::connectType).text();
    const bool reachable = connectType == QLatin1String("1") || connectType == QLatin1String("3");
    m_ui.vehicleBtn->setTitleColor(reachable ? kReachableColor : kUnreachableColor);
}

void KJMainViewController::hiddenNavition() {
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(true, kit::Animated::No);
}

void KJMainViewController::showNavition() {
    if (auto navigation = navigationController())
        navigation->setNavigationBarHidden(false, kit::Animated::No);
}

void KJMainViewController::back() {
    if (auto navigation = navigationController())
        navigation->popViewController(kit::Animated::Yes);
}

// Answers

void KJMainViewController::requestCarListSourceRequestFinish(qint32 page,
                                                             const kit::Value& answer) {
    if (m_requestedPage != kNoPage && page == m_requestedPage)
        m_pageIndex = std::exchange(m_requestedPage, kNoPage);
    // Rows as they come: codes are not tested and rows are not de-duplicated.
    for (const kit::Value& row : VKResponse::resultList(answer))
        m_carList.push_back(row);
    m_carTable->reloadData();

    // Compared unsigned, as counts are: a negative "itemCount" counts as more than any list.
    const qint64 itemCount = VKResponse::typedObject(answer)["itemCount"].longLongValue();
    if (quint64(m_carList.size()) < quint64(itemCount))
        m_carTable->setTableFooterView(loadMoreView());
    else
        m_carTable->setTableFooterView(nullptr);

    // The content area is not emptied first.
    if (m_currentPage == Home && !m_homeVC) {
        ensureHome();
        showInContent(m_homeVC);
    }
}

void KJMainViewController::requestCarListSourceRequestFaile(qint32 page, const VKError&) {
    if (m_requestedPage == kNoPage || page != m_requestedPage)
        return;
    // The page did not come: the footer reads "点击加载更多" again (fetching it resets it), and
    // its next tap asks for the same page.
    m_requestedPage = kNoPage;
    if (isShow())
        loadMoreView();
}

void KJMainViewController::timerUpLoadCarInfo() {
    postRefreshDate();
}

void KJMainViewController::receivesTheReturnedData(const kit::Value& answer) {
    qCInfo(lcApp).noquote() << QStringLiteral("haha:") + answer.description();
    if (VKResponse::currentRequestURL(answer).description() ==
        QLatin1String("queryAutoSummariesLikeLicense.do"))
        requestCarListSourceRequestFinish(kNoPage, answer);
}

// Helpers

void KJMainViewController::clearContent() {
    const bool contactShown = isShownInContent(m_contactVC);
    if (contactShown)
        m_contactVC->beginAppearanceTransition(false, kit::Animated::No);
    for (auto* child : m_ui.contentView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        kit::removeFromSuperview(child);
    if (contactShown)
        m_contactVC->endAppearanceTransition();
}

bool KJMainViewController::isShownInContent(
    const std::shared_ptr<kit::ViewController>& screen) const {
    return screen && screen->isViewLoaded() && screen->view()->parentWidget() == m_ui.contentView;
}

// The find-car screen places the car on the map when it appears (and then only every 30
// seconds): it alone of the tab screens is told when its view comes and goes, once the
// container has set what it asks of it.
void KJMainViewController::contactAppears() {
    if (!isShownInContent(m_contactVC))
        return;
    m_contactVC->beginAppearanceTransition(true, kit::Animated::No);
    m_contactVC->endAppearanceTransition();
}

void KJMainViewController::showInContent(const std::shared_ptr<kit::ViewController>& screen) {
    if (!screen)
        return;
    QWidget* view = screen->view();
    view->setParent(m_ui.contentView);
    view->setGeometry(m_ui.contentView->rect());
    view->show();
}

void KJMainViewController::ensureHome() {
    instantiate(m_homeVC, SceneId::KJHomeViewController);
}

void KJMainViewController::postRefreshDate() {
    kit::NotificationCenter::defaultCenter().post(
        NotificationName::RefreshDate, KJUTilePrject::stringForKey(KJPreferenceKey::autoID));
}

void KJMainViewController::setUpChargeScreen() {
    if (!m_chargeVC)
        return;
    const QString step = KJUTilePrject::stringForKey(KJPreferenceKey::chargingStep).text();
    const bool charging = step == QLatin1String("1") || step == QLatin1String("2");
    m_chargeVC->view2()->hide();
    m_chargeVC->view1()->show();
    // The start question ends in an ASCII question mark, the stop question in a full-width one.
    m_chargeVC->chageLbl()->setText(charging ? QStringLiteral("您是否需要结束充电？")
                                             : QStringLiteral("您是否需要开始充电?"));
    m_chargeVC->setChagestatus(charging ? QStringLiteral("1") : QStringLiteral("0"));
    m_chargeVC->setMainCheck(QStringLiteral("1"));
}

void KJMainViewController::setUpClimateScreen() {
    if (!m_climateVC)
        return;
    m_climateVC->view2()->hide();
    m_climateVC->view1()->show();
    const bool on = KJUTilePrject::stringForKey(KJPreferenceKey::airControllerStatus).text() ==
                    QLatin1String("1");
    m_climateVC->img()->setVisible(!on);
    if (auto* animated = m_climateVC->imageView())
        animated->setVisible(on);
    m_climateVC->btn()->setTitle(on ? QStringLiteral("关闭空调") : QStringLiteral("打开空调"));
    m_climateVC->setClimatestatus(on ? QStringLiteral("2") : QStringLiteral("1"));
}

void KJMainViewController::setUpSettingsScreen() {
    if (!m_settingVC)
        return;
    const bool off =
        KJUTilePrject::stringForKey(KJPreferenceKey::hotMrgModeState).text() == QLatin1String("0");
    m_settingVC->view2()->setVisible(!off);
    m_settingVC->view3()->hide();
    m_settingVC->view1()->setVisible(off);
    m_settingVC->setChagestatus(off ? QStringLiteral("1") : QStringLiteral("0"));
    m_settingVC->setMainCheck(QStringLiteral("1"));
}

void KJMainViewController::setContactIsContact(bool isContact) {
    if (m_contactVC)
        m_contactVC->setIsContact(isContact);
}
