#pragma once

#include "kit/ui/Button.h"
#include "kit/ui/ViewController.h"

#include <QLatin1String>
#include <QWidget>

#include <initializer_list>

// The demonstration charging and report screens' shared behaviour: two panels, view1 shown at
// load; the button tagged 100 posts the screen's notification (the container then shows its
// home tab), 101 shows view2, 102 shows view1, any other tag does nothing. Sends and stores
// nothing. Main thread only.
class KJDemoPanelViewController : public kit::ViewController {
public:
    static constexpr int kHomeTag = 100;
    static constexpr int kView2Tag = 101;
    static constexpr int kView1Tag = 102;

    // view2 hidden, view1 shown.
    void viewDidLoad() override;
    // The action of the screen's buttons; the sender's tag decides.
    void btnClick(kit::Button* sender);

    // The two panels of the subclass's form.
    virtual QWidget* view1() const = 0;
    virtual QWidget* view2() const = 0;

protected:
    // notification: what tag 100 posts, without an object.
    explicit KJDemoPanelViewController(QLatin1String notification);
    // Wires each button's touch-up-inside to btnClick() with the button.
    void connectButtons(std::initializer_list<kit::Button*> buttons);

private:
    QLatin1String m_notification;
};
