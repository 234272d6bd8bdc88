#pragma once

#include "app/SmsFallbackViewController.h"

#include "kit/foundation/Value.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "service/VKRequest.h"

#include "ui_KJChargeViewController.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>

// The charging tab of the tab container: starts charging at once or after a delay picked in the
// choice popup, and stops it. A refused start or stop falls back to a text message to the
// vehicle (never a delayed start). It is the popup list's data source and delegate and the
// composer's delegate. The container sets view1(), view2(), chageLbl(), chagestatus() and
// mainCheck() each time it shows the tab. Main thread only.
class KJChargeViewController : public SmsFallbackViewController,
                               public kit::TableViewDataSource,
                               public kit::TableViewDelegate {
public:
    // Tags of the layout's buttons: back to the dashboard, start or stop, and the panel switch.
    static constexpr int kDashboardTag = 100;
    static constexpr int kStartStopTag = 101;
    static constexpr int kPanelTag = 102;
    // The choice popup's content height.
    static constexpr int kPopupHeight = 300;

    static const QString kPopupTitle;    // "请选择充电延迟时间"
    static const QString kStartQuestion; // "您是否需要开始充电？"
    static const QString kStopQuestion;  // "您是否需要结束充电？"
    static const QString kStarted;       // "充电已经开始"
    static const QString kStopped;       // "充电已经结束"

    // The popup's rows: the text and what a pick sends (delay 0: start now; -1: nothing).
    struct ChargeRow {
        const char* text;
        int delaySeconds;
    };
    static const std::array<ChargeRow, 8> kChargeRows;

    KJChargeViewController();
    ~KJChargeViewController() override;

    // The family's load, the popup's rows and mainCheck "0".
    void viewDidLoad() override;
    // Un-hides the bar of the navigation controller holding the screen, if any.
    void viewWillAppear(kit::Animated animated) override;

    // The layout's buttons, by tag; another tag does nothing.
    void btnClick(kit::Button* sender);
    // Opens the choice popup of the delays.
    void showAction();
    // Sends the stop.
    void stopCharging();

    // The popup's list.
    int numberOfRows(kit::TableView& table, int section) override;
    kit::TableViewCell* cellForRow(kit::TableView& table, const kit::IndexPath& indexPath) override;
    int heightForRow(kit::TableView& table, const kit::IndexPath& indexPath) override;
    void didSelectRow(kit::TableView& table, const kit::IndexPath& indexPath) override;

    // Answers of the start, the delayed start and the stop; the failures do nothing (the
    // dispatcher shows its own alert).
    void chargeNowRequestFinish(const kit::Value& answer);
    void chargeNowRequestFaile(const VKError& error);
    void delayChargeRequestFinish(const kit::Value& answer);
    void delayChargeRequestFaile(const VKError& error);
    void stopChargingRequestFinish(const kit::Value& answer);
    void stopChargingRequestFaile(const VKError& error);

    // Nothing calls these; they do nothing.
    void makeVehicleDelayChargeSMS() {}
    void receivesTheReturnedData(const kit::Value&) {}

    // Bookkeeping: "0" at load, "1" whenever the container shows the tab.
    const QString& mainCheck() const { return m_mainCheck; }
    void setMainCheck(const QString& value) { m_mainCheck = value; }

    const QStringList& chargeArray() const { return m_chargeArray; }
    // The list of the popup last opened, while that popup is shown.
    kit::TableView* chargeTable() const { return m_chargeTable; }

    // Outlets.
    QWidget* view1() const { return m_ui.view1; }
    QWidget* view2() const { return m_ui.view2; }
    kit::Label* chageLbl() const { return m_ui.chageLbl; }
    kit::ImageView* img() const { return m_ui.img; }
    kit::Label* lable1() const { return m_ui.lable1; }
    kit::Label* label2() const { return m_ui.label2; }

protected:
    // Builds the form and wires the buttons tagged 100, 101 and 102 to btnClick().
    void loadView() override;
    std::vector<QWidget*> smsPanels() override;
    QWidget* smsSentPanel() override;

private:
    void showPanel2();

    Ui::KJChargeViewController m_ui;
    QStringList m_chargeArray;
    QPointer<kit::TableView> m_chargeTable;
    QString m_mainCheck;
};
