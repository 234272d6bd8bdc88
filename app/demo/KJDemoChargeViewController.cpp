/*
 * The charging demonstration screen: the shared two-panel behaviour, with ChargeMessage posted by
 * its home button, and its three form buttons wired after the base builds the form.
 */
#include "app/demo/KJDemoChargeViewController.h"

#include "app/AppNames.h"

KJDemoChargeViewController::KJDemoChargeViewController()
    : KJDemoPanelViewController(NotificationName::ChargeMessage) {
    useForm(m_ui);
}

void KJDemoChargeViewController::loadView() {
    KJDemoPanelViewController::loadView();
    connectButtons({m_ui.homeButton, m_ui.confirmButton, m_ui.backButton});
}
