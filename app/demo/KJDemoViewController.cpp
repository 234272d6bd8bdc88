#include "app/demo/KJDemoViewController.h"

#include "app/AppNames.h"
#include "app/BackBarButton.h"
#include "app/demo/KJDemoChargeViewController.h"
#include "app/demo/KJDemoClimateViewController.h"
#include "app/demo/KJDemoFindCarScreen.h"
#include "app/demo/KJDemoHomeViewController.h"
#include "app/demo/KJDemoSettingsViewController.h"
#include "app/demo/KJDemoUpdateViewController.h"

#include "kit/foundation/Log.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/View.h"
#include "service/KJUTilePrject.h"

namespace {

// The back button and the view that holds it in the navigation bar.
constexpr QSize kBackButtonSize(40, 24);

// The direct subviews of view.
QList<QWidget*> subviews(QWidget* view) {
    return view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

} // namespace

KJDemoViewController::KJDemoViewController(Layout layout)
    : m_form(layout == Layout::Tall ? Form(std::in_place_index<0>) : Form(std::in_place_index<1>)) {
    std::visit([this](auto& form) { useForm(form); }, m_form);
}

KJDemoViewController::~KJDemoViewController() = default;

// The storyboard's part: the six tab buttons call btnClick(), the find-car button findCarBtn(),
// each with itself.
void KJDemoViewController::loadView() {
    kit::ViewController::loadView();
    std::visit(
        [this](auto& form) {
            m_ui = {form.contentView, form.btnView, form.findCarBtn};
            for (kit::Button* tab :
                 {form.tab100, form.tab101, form.tab102, form.tab103, form.tab104, form.tab105})
                connectAction(tab, &KJDemoViewController::btnClick, tab);
        },
        m_form);
    connectAction(m_ui.findCarBtn, &KJDemoViewController::findCarBtn, m_ui.findCarBtn);
}

// Load

void KJDemoViewController::viewDidLoad() {
    QWidget* bar = m_ui.btnView;
    bar->move(bar->x(), kTabBarTop);

    connectAction(setBackBarButton(navigationItem(), kBackButtonSize), &KJDemoViewController::back);
    // The scene's title in the navigation bar.
    setTitle(QStringLiteral("演示体验"));

    m_homeVC = instantiate<KJDemoHomeViewController>(SceneId::KJDemoHomeViewController);
    if (m_homeVC)
        showInContent(m_homeVC);

    // Held weakly by the centre: a container that is gone is never reached.
    observe(NotificationName::ChargeMessage, &KJDemoViewController::cancelCharge);
    observe(NotificationName::UpdateMessage, &KJDemoViewController::cancelUpdate);
}

// Actions

void KJDemoViewController::back() {
    if (auto navigation = navigationController())
        navigation->popViewController(kit::Animated::Yes);
}

void KJDemoViewController::btnClick(kit::Button* sender) {
    if (!sender)
        return;
    clearContent();
    for (QWidget* view : subviews(m_ui.btnView))
        if (auto* button = qobject_cast<kit::Button*>(view))
            button->setSelected(false);
    sender->setSelected(true);

    if (auto screen = screenForTab(sender->tag()))
        showInContent(screen);
}

void KJDemoViewController::findCarBtn(kit::Button*) {
    clearContent();
    m_findBtnSelect = !m_findBtnSelect;
    m_ui.findCarBtn->setTitle(m_findBtnSelect ? QStringLiteral("本机") : QStringLiteral("寻车"));

    // The screen is told where to centre before it appears, as it rebuilds the map on appearing.
    if (auto screen = screenForTab(kFindCarTabTag)) {
        if (auto findCar = std::dynamic_pointer_cast<KJDemoFindCarScreen>(screen))
            findCar->setFindCar(m_findBtnSelect);
        showInContent(screen);
    }

    kit::NotificationCenter::defaultCenter().post(
        NotificationName::RefreshDate, KJUTilePrject::stringForKey(KJPreferenceKey::autoID));
}

void KJDemoViewController::cancelCharge() {
    showHome();
}

void KJDemoViewController::cancelUpdate() {
    showHome();
}

// Tabs

void KJDemoViewController::showHome() {
    clearContent();
    for (QWidget* view : subviews(m_ui.btnView))
        if (auto* button = qobject_cast<kit::Button*>(view))
            button->setSelected(button->tag() == kHomeTabTag);
    if (auto screen = screenForTab(kHomeTabTag))
        showInContent(screen);
}

std::shared_ptr<kit::ViewController> KJDemoViewController::screenForTab(int tag) {
    switch (tag) {
    case kHomeTabTag:
        return instantiate(m_homeVC, SceneId::KJDemoHomeViewController);
    case kChargeTabTag:
        return instantiate(m_chargeVC, SceneId::KJDemoChargeViewController);
    case kClimateTabTag:
        return instantiate(m_climateVC, SceneId::KJDemoClimateViewController);
    case kReportTabTag:
        return instantiate(m_updateVC, SceneId::KJDemoUpdateViewController);
    case kFindCarTabTag:
        return instantiate(m_contactVC, SceneId::KJDemoContactViewController);
    case kPreheatTabTag:
        // A new pre-heat screen at every press; a reply poll the previous one started goes on.
        m_settingVC =
            instantiate<KJDemoSettingsViewController>(SceneId::KJDemoSettingsViewController);
        return m_settingVC;
    default:
        return nullptr;
    }
}

// The content area holds at most one tab view; a removed view stays with its screen. The
// find-car screen alone is told when it appears and disappears: it places the car on the map
// only when it appears, and would otherwise never show it.
void KJDemoViewController::clearContent() {
    const bool findCarShown = m_contactVC && m_contactVC->isViewLoaded() &&
                              m_contactVC->view()->parentWidget() == m_ui.contentView;
    if (findCarShown)
        m_contactVC->beginAppearanceTransition(false, kit::Animated::No);
    for (QWidget* view : subviews(m_ui.contentView))
        kit::removeFromSuperview(view);
    if (findCarShown)
        m_contactVC->endAppearanceTransition();
}

void KJDemoViewController::showInContent(const std::shared_ptr<kit::ViewController>& screen) {
    QWidget* view = screen->view();
    const bool findCar = screen == m_contactVC;
    if (findCar)
        screen->beginAppearanceTransition(true, kit::Animated::No);
    view->setParent(m_ui.contentView);
    view->setGeometry(m_ui.contentView->rect());
    view->show();
    if (findCar)
        screen->endAppearanceTransition();
}
