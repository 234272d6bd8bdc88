#pragma once

#include "app/SmsFallbackViewController.h"

#include "kit/foundation/Value.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/Label.h"
#include "kit/ui/TableView.h"
#include "service/VKRequest.h"

#include "ui_KJDemoSettingsViewController.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class KJMakeVehicleAirConditionHeatMrgdRequest;

// The demonstration pre-heat tab: unlike the other demonstration screens it talks to the live
// service. Its booking button sends the pre-heat booking made once at load (the user and
// vehicle stored then, the same six random digits at every press); its stop path sends
// "makeVehicleChargeDoneMasked.do". Both answers read the typed envelope: "resultCode" "2" shows
// "执行失败！", anything else takes "maskSMSContent" as the message text and runs the text-message
// fallback with it. Built like the charging screen: the same delay list in the choice popup,
// whose picks do nothing. The container makes a new one at every press of its tab. Main thread
// only.
class KJDemoSettingsViewController : public SmsFallbackViewController,
                                     public kit::TableViewDataSource,
                                     public kit::TableViewDelegate {
public:
    // The buttons' tags: booking, stop or delay popup, question.
    static constexpr int kBookTag = 100;
    static constexpr int kStopOrDelayTag = 101;
    static constexpr int kQuestionTag = 102;
    // The delay popup's content height.
    static constexpr int kPopupHeight = 300;
    static const QString kStopAction; // "makeVehicleChargeDoneMasked.do"

    KJDemoSettingsViewController();
    ~KJDemoSettingsViewController() override;

    // The family's load, view1 shown, the booking record, the delay list, the time of loading
    // in labeltime ("%d年%d月%d日 %d:%d", no leading zeros) and in the log.
    void viewDidLoad() override;
    // Shows the navigation bar of the stack holding the screen, if any.
    void viewWillAppear(kit::Animated animated) override;

    // The action of the screen's buttons; the sender's tag decides.
    void btnClick(kit::Button* sender);
    // Sends the booking record as it was made at load.
    void makeVehicleHeatMrgdMaskedSMS();
    // Sends the bare stop action with only the common keys.
    void stopCharging();
    // view2 hidden when h; view1 and img hidden when not.
    void hiddenOrShowKT(bool h);
    // Opens the delay popup over the screen.
    void showAction();
    // Nothing calls it; it does nothing.
    void receivesTheReturnedData(const kit::Value& answer);

    // The popup's list.
    int numberOfRows(kit::TableView& table, int section) override;
    kit::TableViewCell* cellForRow(kit::TableView& table, const kit::IndexPath& indexPath) override;
    int heightForRow(kit::TableView& table, const kit::IndexPath& indexPath) override;
    // A pick does nothing: nothing is sent and the popup stays.
    void didSelectRow(kit::TableView& table, const kit::IndexPath& indexPath) override;

    // Answers: the booking's (which shows view1 and the picture before the composer) and the
    // stop's; transfer failures leave it to the dispatcher's alert.
    void makeVehicleHeatMrgdMaskedSMSRequestFinish(const kit::Value& answer);
    void makeVehicleHeatMrgdMaskedSMSRequestFaile(const VKError& error);
    void stopChargingRequestFinish(const kit::Value& answer);
    void stopChargingRequestFaile(const VKError& error);

    // State.
    const std::shared_ptr<KJMakeVehicleAirConditionHeatMrgdRequest>& vehicRequest() const {
        return m_vehicRequest;
    }
    const QStringList& chargeArray() const { return m_chargeArray; }
    kit::TableView* chargeTable() const { return m_chargeTable; }
    bool SMSCharge() const { return m_SMSCharge; }
    const QString& mainCheck() const { return m_mainCheck; }
    void setMainCheck(const QString& mainCheck) { m_mainCheck = mainCheck; }

    // Outlets.
    QWidget* view1() const { return m_ui.view1; }
    QWidget* view2() const { return m_ui.view2; }
    kit::Label* labeltime() const { return m_ui.labeltime; }
    kit::Label* chageLbl() const { return m_ui.chageLbl; }
    kit::ImageView* img() const { return m_ui.img; }
    kit::Label* lable1() const { return m_ui.lable1; }
    kit::Label* label2() const { return m_ui.label2; }
    kit::Label* label3() const { return m_ui.label3; }
    kit::Button* bookButton() const { return m_ui.preheatButton; }
    kit::Button* delayButton() const { return m_ui.delayButton; }
    kit::Button* questionButton() const { return m_ui.backButton; }

protected:
    // Builds the form and wires the three buttons.
    void loadView() override;
    std::vector<QWidget*> smsPanels() override;
    QWidget* smsSentPanel() override;

private:
    enum class Command { Booking, Stop };
    void commandAnswered(const kit::Value& answer, Command command);

    Ui::KJDemoSettingsViewController m_ui;
    QPointer<kit::TableView> m_chargeTable;
    QStringList m_chargeArray;
    bool m_SMSCharge = false;
    std::shared_ptr<KJMakeVehicleAirConditionHeatMrgdRequest> m_vehicRequest;
    QString m_mainCheck;
};
