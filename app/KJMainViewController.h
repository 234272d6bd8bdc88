#pragma once

#include "app/DZBaseViewController.h"

#include "kit/foundation/Value.h"
#include "kit/ui/Button.h"
#include "kit/ui/TableView.h"
#include "kit/ui/View.h"
#include "service/VKRequest.h"

#include "ui_KJMainViewController.h"
#include "ui_KJMainViewController4.h"

#include <QColor>
#include <QLatin1String>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>
#include <variant>

namespace kit {
struct Notification;
class TableViewCell;
} // namespace kit
class KJChargeViewController;
class KJClimateViewController;
class KJContactViewController;
class KJHomeViewController;
class KJSettingsViewController;
class KJUpdateViewController;
class VKCarListRequest;

// The tab container of the logged-in application: a content area that shows one of six tab
// screens at a time (dashboard, charging, climate, status report, find car, pre-heat), the bar
// of their six tab buttons (tags 100 to 105), and in the navigation bar a back button and the
// vehicle button, which opens the list of the account's vehicles (fetched page by page; a pick
// makes that vehicle the current one). It shows the dashboard again on "KJChargeMessage" and
// "KJUpdateMessage", hides and shows its navigation bar on "HiddenNavigationBar" and
// "ShowNavigationBar", and on "UpdateTime" colours the vehicle button by the stored link type.
//
// Tab screens are made from the storyboard when first needed and kept as long as the container;
// they are not child screens: showing one moves its view into the content area, so they receive
// no appearance events, but for the find-car screen, which is told when its view comes and goes
// (it places the car on the map when it appears). A scene that the storyboard does not have
// leaves its tab empty. A tab screen that outlives the container (its own timer keeps it) keeps
// its view. Main thread only.
class KJMainViewController : public DZBaseViewController,
                             public kit::TableViewDataSource,
                             public kit::TableViewDelegate {
public:
    // The two scenes: "KJMainViewController" (320×568 points) and "KJMainViewController4"
    // (320×480 points). Both forms have the same widgets.
    enum class Layout { Tall, Short };

    // Loading holds the main thread back this long (on the kit clock).
    static constexpr double kLoadingPause = 3.0;
    // The tab bar's top, right under the navigation bar.
    static constexpr int kTabBarTop = 64;
    // The back button's size.
    static constexpr QSize kBackButtonSize{40, 24};
    // Tags: the first and last tab button, the vehicle button in the title view, and the two
    // labels of a vehicle row.
    static constexpr int kFirstTabTag = 100;
    static constexpr int kLastTabTag = 105;
    static constexpr int kVehicleButtonTag = 100;
    static constexpr int kLicenseLabelTag = 100;
    static constexpr int kSimLabelTag = 200;
    // The vehicle list popup and its rows.
    static constexpr QSize kListPopupSize{280, 300};
    static constexpr int kListTitleHeight = 40;
    static constexpr QRect kListTableFrame{5, 45, 270, 245};
    static constexpr int kRowHeight = 44;
    // The page of no request: none pending, or an answer no page request asked for.
    static constexpr qint32 kNoPage = 0;
    static inline const QString kCellIdentifier = QStringLiteral("indentify");
    // The vehicle button's title colour by link type: reachable ("1", "3") or not.
    static inline const QColor kReachableColor{0x34, 0xc7, 0x59};
    static inline const QColor kUnreachableColor{0xff, 0xcc, 0x00};

    // The tab last chosen with a tab button.
    enum Page { Home = 0, Charge = 1, Climate = 2, Update = 3, Contact = 4, Settings = 5 };

    // The widgets of the scene's form, whichever of the two it is.
    struct Outlets {
        QWidget* contentView = nullptr;
        QWidget* btnView = nullptr;
        QWidget* titleView = nullptr;
        kit::Button* vehicleBtn = nullptr;
        kit::Button* updateBtn = nullptr;
        kit::Button* findCarBtn = nullptr;
    };

    explicit KJMainViewController(Layout layout = Layout::Tall);
    ~KJMainViewController() override;

    // The base's load, the pause, the tab bar under the navigation bar, the back and vehicle
    // buttons, the five observers and the vehicle table. Sends nothing.
    void viewDidLoad() override;
    // Starts the vehicle list afresh: empty, page "1" of a new request record, sent.
    void viewWillAppear(kit::Animated animated) override;

    // The vehicle list.
    // Sends the request record in use.
    void requestCarListSource();
    // The load-more footer's hook: asks for the page after the last one answered, with the same
    // record; nothing while that page is on its way.
    void dataGrow() override;
    // The vehicle button's action.
    void requestCarListData();
    // Shows the vehicle list popup with the rows received since the last appearance.
    void showAction();

    // The vehicle table's data source and delegate: one section of carList() rows, 44 points
    // high; a pick makes the row's vehicle the current one and closes the popup.
    int numberOfRows(kit::TableView& table, int section) override;
    kit::TableViewCell* cellForRow(kit::TableView& table, const kit::IndexPath& indexPath) override;
    int heightForRow(kit::TableView& table, const kit::IndexPath& indexPath) override;
    void didSelectRow(kit::TableView& table, const kit::IndexPath& indexPath) override;

    // Actions.
    // A tab button: shows its tab and sets up its screen from the stored state.
    void btnClick(kit::Button* sender);
    // Back to the dashboard ("KJChargeMessage", "KJUpdateMessage"); posts nothing.
    void cancel();
    // The latest-report button: the dashboard, refreshed.
    void updateInfo(kit::Button* sender);
    // The find-car button: toggles between centring on the car and on the phone.
    void findCarBtn(kit::Button* sender);
    // "UpdateTime": the report button's title and the vehicle button's colour.
    void showupdateTime(const kit::Notification& notification);
    // "HiddenNavigationBar" and "ShowNavigationBar".
    void hiddenNavition();
    void showNavition();
    // The back button's action: back to the login screen.
    void back();

    // Answers of the list request, each with the page its request asked for: appends the rows,
    // shows or removes the load-more footer and shows the dashboard when none exists yet and the
    // dashboard tab is the chosen one; the page the footer asked for counts from its own answer
    // on. Its failure leaves the list as it was (the dispatcher shows its alert) and the footer
    // ready to ask for the same page again; any other page's answer or failure leaves the footer's
    // page pending.
    void requestCarListSourceRequestFinish(qint32 page, const kit::Value& answer);
    void requestCarListSourceRequestFaile(qint32 page, const VKError& error);

    // Not called by the application: posts "RefreshDate" with the stored "autoID", and takes a
    // whole answer that names its action in "currentRequestURL" as the answer of no page.
    void timerUpLoadCarInfo();
    void receivesTheReturnedData(const kit::Value& answer);

    bool findBtnSelect() const { return m_findBtnSelect; }
    void setFindBtnSelect(bool select) { m_findBtnSelect = select; }

    // State, for tests and the phone's scripts.
    Layout layout() const { return m_layout; }
    const Outlets& outlets() const { return m_ui; }
    // The tab button with tag (100 to 105), or nothing.
    kit::Button* tabButton(int tag) const;
    kit::TableView* carTable() const { return m_carTable.get(); }
    const kit::List& carList() const { return m_carList; }
    qint32 pageIndex() const { return m_pageIndex; }
    qint32 currentPage() const { return m_currentPage; }
    const std::shared_ptr<VKCarListRequest>& carListRequest() const { return m_carListRequest; }
    const std::shared_ptr<KJHomeViewController>& homeVC() const { return m_homeVC; }
    const std::shared_ptr<KJChargeViewController>& chargeVC() const { return m_chargeVC; }
    const std::shared_ptr<KJClimateViewController>& climateVC() const { return m_climateVC; }
    const std::shared_ptr<KJUpdateViewController>& updateVC() const { return m_updateVC; }
    const std::shared_ptr<KJContactViewController>& contactVC() const { return m_contactVC; }
    const std::shared_ptr<KJSettingsViewController>& settingVC() const { return m_settingVC; }

protected:
    // Builds the form and wires the tab buttons, the latest-report and find-car buttons.
    void loadView() override;

private:
    // Removes every view from the content area (tab views stay with their screens).
    void clearContent();
    // Whether screen's view is the one in the content area.
    bool isShownInContent(const std::shared_ptr<kit::ViewController>& screen) const;
    // Tells the find-car screen, when its view is in the content area, that it appears.
    void contactAppears();
    // Puts screen's view into the content area, filling it; nothing for no screen.
    void showInContent(const std::shared_ptr<kit::ViewController>& screen);
    // Selects the tab buttons for which selected(tag) holds and deselects the others.
    template <class Pred> void selectTabs(Pred selected);
    // Makes the dashboard when it does not exist yet.
    void ensureHome();
    // Posts "RefreshDate" with the stored "autoID" as text.
    void postRefreshDate();
    // What showing a tab sets on its screen, from the stored state; nothing without the screen.
    void setUpChargeScreen();
    void setUpClimateScreen();
    void setUpSettingsScreen();
    // The find-car screen's isContact; nothing while that screen does not exist.
    void setContactIsContact(bool isContact);

    Layout m_layout;
    // The scene's form object, and the widgets the controller uses, taken from it.
    std::variant<Ui::KJMainViewController, Ui::KJMainViewController4> m_form;
    Outlets m_ui;

    std::shared_ptr<KJHomeViewController> m_homeVC;
    std::shared_ptr<KJChargeViewController> m_chargeVC;
    std::shared_ptr<KJClimateViewController> m_climateVC;
    std::shared_ptr<KJUpdateViewController> m_updateVC;
    std::shared_ptr<KJContactViewController> m_contactVC;
    std::shared_ptr<KJSettingsViewController> m_settingVC;
    kit::ViewRef<kit::TableView> m_carTable;
    kit::List m_carList;
    qint32 m_pageIndex = 1;           // the last page answered
    qint32 m_requestedPage = kNoPage; // the page the footer asked for, until it is answered
    qint32 m_currentPage = Home;
    std::shared_ptr<VKCarListRequest> m_carListRequest;
    bool m_findBtnSelect = false;
};
