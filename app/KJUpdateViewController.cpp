/*
 * The status-report screen of the family. It wires its four layout buttons to btnClick() and
 * starts on view1. It sends a status-report request for the stored device PID and auto id. An
 * accepted answer shows an alert and returns to view1. Any other answer hands over to the base
 * class's textMessageFallback().
 */
#include "app/KJUpdateViewController.h"

#include "app/AppNames.h"

#include "kit/foundation/NotificationCenter.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKResponse.h"

KJUpdateViewController::KJUpdateViewController()
    : SmsFallbackViewController(SmsFamilyMember::StatusReport) {
    useForm(m_ui);
}

KJUpdateViewController::~KJUpdateViewController() = default;

void KJUpdateViewController::loadView() {
    SmsFallbackViewController::loadView();
    // Each button is passed as its own sender, so btnClick() can switch on the tag the layout gave
    // it.
    for (kit::Button* button :
         {m_ui.homeButton, m_ui.reportButton, m_ui.backButton, m_ui.homeButton2})
        connectAction(button, &KJUpdateViewController::btnClick, button);
}

void KJUpdateViewController::viewDidLoad() {
    SmsFallbackViewController::viewDidLoad();
    // view1 is the starting panel. view2 is the panel smsSentPanel() names, so it appears only
    // after a sent message.
    m_ui.view2->hide();
    m_ui.view1->show();
}

void KJUpdateViewController::btnClick(kit::Button* sender) {
    if (!sender)
        return;
    switch (sender->tag()) {
    case kDashboardTag:
        // The dashboard tag only posts the notification; the screen itself does not navigate.
        kit::NotificationCenter::defaultCenter().post(NotificationName::KJUpdateMessage);
        break;
    case kReportTag:
        vehicleReports();
        break;
    case kPanelTag:
        m_ui.view2->hide();
        m_ui.view1->show();
        break;
    default:
        break;
    }
}

void KJUpdateViewController::vehicleReports() {
    KJUpdateViewRequest record;
    record.setVehicleSMSContextInfo_devicePID(
        KJUTilePrject::stringForKey(KJPreferenceKey::devicePID));
    record.setAutoId(KJUTilePrject::receiveValueForKey(KJPreferenceKey::autoID));
    // The failure callback is the empty vehicleReportsRequestFaile(), so a failed transfer changes
    // nothing on this screen.
    VKRequest::shareInstance().requestWithParamter(
        record, nullptr, keepingCallback(&KJUpdateViewController::vehicleReportsRequestFinish),
        keepingCallback(&KJUpdateViewController::vehicleReportsRequestFaile));
}

void KJUpdateViewController::vehicleReportsRequestFinish(const kit::Value& answer) {
    // Only a successful command answer counts. Anything else goes to the fallback, which may stop
    // at the network or SIM alert before any composer opens.
    if (VKResponse::isCommandSuccess(answer)) {
        KJUTilePrject::showAlertView(kAlertTitle, QStringLiteral("数据上报成功！"));
        m_ui.view2->hide();
        m_ui.view1->show();
        return;
    }
    textMessageFallback();
}

void KJUpdateViewController::vehicleReportsRequestFaile(const VKError&) {}

std::vector<QWidget*> KJUpdateViewController::smsPanels() {
    // The order matters to the base class. On Sent, view2 stays visible as the sent panel and
    // view1 is hidden.
    return {m_ui.view1, m_ui.view2};
}

QWidget* KJUpdateViewController::smsSentPanel() {
    return m_ui.view2;
}
