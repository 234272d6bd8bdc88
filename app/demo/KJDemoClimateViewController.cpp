/*
 * The demonstration climate screen routes both of its buttons to btnClick. There the tag either
 * shows view2 or flips the local on/off flag, and that flag drives btn's title, the still picture
 * and the GIF view made in viewDidLoad.
 */
#include "app/demo/KJDemoClimateViewController.h"

#include "app/KJClimateViewController.h"

KJDemoClimateViewController::KJDemoClimateViewController() {
    useForm(m_ui);
}

void KJDemoClimateViewController::loadView() {
    // The buttons exist only after the form is built, so wiring has to follow this call.
    kit::ViewController::loadView();
    for (kit::Button* button : {m_ui.btn, m_ui.temperatureButton})
        connectAction(button, &KJDemoClimateViewController::btnClick, button);
}

void KJDemoClimateViewController::viewDidLoad() {
    m_ui.view1->show();
    m_ui.view2->hide();
    m_imageView = new kit::GifView(m_ui.view1);
    // The live screen's animated picture, in the same place and undistorted.
    m_imageView->setGeometry(KJClimateViewController::kAnimatedPictureFrame);
    m_imageView->setContentMode(kit::GifView::ContentMode::ScaleAspectFit);
    m_imageView->setGifName(QStringLiteral("climate_flas.gif"));
    m_imageView->hide();
}

void KJDemoClimateViewController::btnClick(kit::Button* sender) {
    if (!sender)
        return;
    if (sender->tag() == kView2Tag) {
        m_ui.view2->show();
        m_ui.view1->hide();
    } else if (sender->tag() == kSwitchTag) {
        m_ui.view1->show();
        // From off (false), the title becomes the second string, the still picture hides, the GIF
        // shows and the flag turns true; the next press reverses each of these.
        m_ui.btn->setTitle(m_openORclose ? QStringLiteral("打开空调") : QStringLiteral("关闭空调"));
        m_ui.img->setVisible(m_openORclose);
        m_imageView->setVisible(!m_openORclose);
        m_openORclose = !m_openORclose;
        m_ui.view2->hide();
    }
}
