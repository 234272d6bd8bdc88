#pragma once

#include "kit/ui/Button.h"
#include "kit/ui/ViewController.h"

#include "ui_KJDemoViewController.h"
#include "ui_KJDemoViewController4.h"

#include <QWidget>

#include <memory>
#include <variant>

class KJDemoHomeViewController;
class KJDemoChargeViewController;
class KJDemoClimateViewController;
class KJDemoUpdateViewController;
class KJDemoSettingsViewController;

// The demonstration container, pushed by the start screen without a login: a back button, a bar
// of six tab buttons (tags 100 to 105) and a find-car button around a content area that shows
// one demonstration tab at a time. Tab screens are made from the storyboard when first needed
// and kept, but the pre-heat tab (105), which is made anew at every press. It observes
// "ChargeMessage" and "UpdateMessage" (back to the home tab), sends nothing and shows no alert;
// the find-car button posts "RefreshDate" with the stored "autoID". Main thread only.
class KJDemoViewController : public kit::ViewController {
public:
    // The two scenes of this screen: "KJDemoViewController" laid out for 320×568 points and
    // "KJDemoViewController4" for 320×480. Both forms have the same outlets.
    enum class Layout { Tall, Short };
    // The tab buttons' tags.
    static constexpr int kHomeTabTag = 100;
    static constexpr int kChargeTabTag = 101;
    static constexpr int kClimateTabTag = 102;
    static constexpr int kReportTabTag = 103;
    static constexpr int kFindCarTabTag = 104;
    static constexpr int kPreheatTabTag = 105;
    // The tab bar's top: under the status and navigation bars.
    static constexpr int kTabBarTop = 64;

    explicit KJDemoViewController(Layout layout);
    ~KJDemoViewController() override;

    // The tab bar at kTabBarTop, the back button, the home tab in the content area and the two
    // observers (for as long as the container lives).
    void viewDidLoad() override;

    // Actions.
    // Pops the container, back to the start screen.
    void back();
    // A tab button: empties the content area, selects only sender and, for tags 100 to 105,
    // shows that tab's screen.
    void btnClick(kit::Button* sender);
    // The find-car button: inverts the find-car state ("本机" when set, "寻车" when clear),
    // shows the find-car screen with it and posts "RefreshDate"; the tab selection stays.
    void findCarBtn(kit::Button* sender);
    // "ChargeMessage" and "UpdateMessage": back to the home tab, as it was left.
    void cancelCharge();
    void cancelUpdate();

    bool findBtnSelect() const { return m_findBtnSelect; }
    void setFindBtnSelect(bool select) { m_findBtnSelect = select; }

    // The tab screens the container holds (nothing until made).
    const std::shared_ptr<KJDemoHomeViewController>& homeVC() const { return m_homeVC; }
    const std::shared_ptr<KJDemoChargeViewController>& chargeVC() const { return m_chargeVC; }
    const std::shared_ptr<KJDemoClimateViewController>& climateVC() const { return m_climateVC; }
    const std::shared_ptr<KJDemoUpdateViewController>& updateVC() const { return m_updateVC; }
    const std::shared_ptr<kit::ViewController>& contactVC() const { return m_contactVC; }
    const std::shared_ptr<KJDemoSettingsViewController>& settingVC() const { return m_settingVC; }

    // Outlets, from whichever form built the view.
    Layout layout() const { return static_cast<Layout>(m_form.index()); }
    QWidget* contentView() const { return m_ui.contentView; }
    QWidget* btnView() const { return m_ui.btnView; }
    kit::Button* findCarButton() const { return m_ui.findCarBtn; }

protected:
    // Builds the scene's form and wires the tab buttons and the find-car button.
    void loadView() override;

private:
    struct Outlets {
        QWidget* contentView = nullptr;
        QWidget* btnView = nullptr;
        kit::Button* findCarBtn = nullptr;
    };
    using Form = std::variant<Ui::KJDemoViewController, Ui::KJDemoViewController4>;

    void clearContent();
    void showInContent(const std::shared_ptr<kit::ViewController>& screen);
    void showHome();
    // The screen of a tab, made from the storyboard when the tab has none yet (105: always);
    // nothing for another tag or a scene that cannot be made.
    std::shared_ptr<kit::ViewController> screenForTab(int tag);

    Form m_form;
    Outlets m_ui;
    bool m_findBtnSelect = false;

    std::shared_ptr<KJDemoHomeViewController> m_homeVC;
    std::shared_ptr<KJDemoChargeViewController> m_chargeVC;
    std::shared_ptr<KJDemoClimateViewController> m_climateVC;
    std::shared_ptr<KJDemoUpdateViewController> m_updateVC;
    std::shared_ptr<kit::ViewController> m_contactVC;
    std::shared_ptr<KJDemoSettingsViewController> m_settingVC;
};
