#pragma once

#include "app/demo/KJDemoPanelViewController.h"

#include "ui_KJDemoUpdateViewController.h"

// The demonstration report screen: two panels switched by its buttons; the button tagged 100
// posts "UpdateMessage", on which the demonstration container shows its home tab. Main thread only.
class KJDemoUpdateViewController : public KJDemoPanelViewController {
public:
    KJDemoUpdateViewController();

    QWidget* view1() const override { return m_ui.view1; }
    QWidget* view2() const override { return m_ui.view2; }
    kit::Button* homeButton() const { return m_ui.homeButton; }
    kit::Button* confirmButton() const { return m_ui.confirmButton; }
    kit::Button* backButton() const { return m_ui.backButton; }

protected:
    // Builds the form and wires its three buttons.
    void loadView() override;

private:
    Ui::KJDemoUpdateViewController m_ui;
};
