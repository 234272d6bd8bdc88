#pragma once

#include "kit/components/GifView.h"
#include "kit/ui/Button.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ViewController.h"

#include "ui_KJDemoClimateViewController.h"

#include <QPointer>

// The demonstration climate screen: the button tagged 100 shows the second panel; the one tagged
// 101 (btn, whose title names what it does next) switches the demonstration air conditioning on
// or off locally (title, still picture, animated picture) and shows the first panel. Sends and
// stores nothing. Main thread only.
class KJDemoClimateViewController : public kit::ViewController {
public:
    static constexpr int kView2Tag = 100;
    static constexpr int kSwitchTag = 101;

    KJDemoClimateViewController();

    // view1 shown, view2 hidden, the animated picture made inside view1 and hidden.
    void viewDidLoad() override;
    // The action of the screen's buttons; the sender's tag decides.
    void btnClick(kit::Button* sender);

    // YES while the demonstration air conditioning runs.
    bool openORclose() const { return m_openORclose; }
    kit::GifView* imageView() const { return m_imageView; }

    // Outlets.
    kit::Button* btn() const { return m_ui.btn; }
    kit::ImageView* img() const { return m_ui.img; }
    QWidget* view1() const { return m_ui.view1; }
    QWidget* view2() const { return m_ui.view2; }
    kit::Button* temperatureButton() const { return m_ui.temperatureButton; }

protected:
    // Builds the form and wires its two buttons.
    void loadView() override;

private:
    Ui::KJDemoClimateViewController m_ui;
    QPointer<kit::GifView> m_imageView;
    bool m_openORclose = false;
};
