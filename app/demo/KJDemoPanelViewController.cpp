/*
 * Shared base for two-panel demonstration screens. Subclasses supply view1 and view2 and call
 * connectButtons once their form exists; btnClick then switches panels or posts the notification
 * given at construction.
 */
#include "app/demo/KJDemoPanelViewController.h"

#include "kit/foundation/NotificationCenter.h"

KJDemoPanelViewController::KJDemoPanelViewController(QLatin1String notification)
    : m_notification(notification) {}

void KJDemoPanelViewController::connectButtons(std::initializer_list<kit::Button*> buttons) {
    for (kit::Button* button : buttons)
        connectAction(button, &KJDemoPanelViewController::btnClick, button);
}

void KJDemoPanelViewController::viewDidLoad() {
    view2()->hide();
    view1()->show();
}

void KJDemoPanelViewController::btnClick(kit::Button* sender) {
    if (!sender)
        return;
    switch (sender->tag()) {
    case kHomeTag:
        kit::NotificationCenter::defaultCenter().post(m_notification);
        break;
    case kView2Tag:
        view1()->hide();
        view2()->show();
        break;
    case kView1Tag:
        view2()->hide();
        view1()->show();
        break;
    default:
        break;
    }
}
