#pragma once

#include "app/SmsFallbackViewController.h"

#include "kit/foundation/Value.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "service/VKRequest.h"

#include "ui_KJUpdateViewController.h"

// The status-report tab of the tab container: asks the vehicle for a fresh status report and,
// when the service does not carry the command, falls back to a text message. A sent message is
// neither reported to the service nor followed by a reply poll. Main thread only.
class KJUpdateViewController : public SmsFallbackViewController {
public:
    // Tags of the layout's buttons: back to the dashboard, the report, the first panel.
    static constexpr int kDashboardTag = 100;
    static constexpr int kReportTag = 101;
    static constexpr int kPanelTag = 102;

    KJUpdateViewController();
    ~KJUpdateViewController() override;

    // The family's load, then view2 hidden and view1 shown.
    void viewDidLoad() override;

    // The layout's buttons, by tag; another tag does nothing.
    void btnClick(kit::Button* sender);
    // Sends the status-report command for the stored vehicle and unit.
    void vehicleReports();
    // Its answer: "数据上报成功！" and view1 when accepted, else the text-message fallback. A
    // failed transfer does nothing here (the dispatcher shows its own alert).
    void vehicleReportsRequestFinish(const kit::Value& answer);
    void vehicleReportsRequestFaile(const VKError& error);

    // Outlets.
    QWidget* view1() const { return m_ui.view1; }
    QWidget* view2() const { return m_ui.view2; }
    kit::ImageView* img() const { return m_ui.img; }

protected:
    // Builds the form and wires the buttons tagged 100, 101 and 102 to btnClick().
    void loadView() override;
    std::vector<QWidget*> smsPanels() override;
    QWidget* smsSentPanel() override;

private:
    Ui::KJUpdateViewController m_ui;
};
