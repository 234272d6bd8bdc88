#include "app/demo/KJDemoUpdateViewController.h"

#include "app/AppNames.h"

KJDemoUpdateViewController::KJDemoUpdateViewController()
    : KJDemoPanelViewController(NotificationName::UpdateMessage) {
    useForm(m_ui);
}

void KJDemoUpdateViewController::loadView() {
    KJDemoPanelViewController::loadView();
    connectButtons({m_ui.homeButton, m_ui.confirmButton, m_ui.backButton});
}
