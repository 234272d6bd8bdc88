#include "app/ScreenScenes.h"

#include "app/KJHomeViewController.h"
#include "app/KJLoginViewController.h"

#include "kit/ui/Storyboard.h"

#include "ui_KJHomeViewController.h"
#include "ui_KJLoginViewController.h"

void registerScreenScenes(kit::Storyboard& storyboard) {
    storyboard.registerScene(
        QStringLiteral("KJLoginViewController"),
        [] { return std::make_shared<KJLoginViewController>(); },
        kit::Storyboard::form<Ui::KJLoginViewController>());
    storyboard.registerScene(
        QStringLiteral("KJHomeViewController"),
        [] { return std::make_shared<KJHomeViewController>(); },
        kit::Storyboard::form<Ui::KJHomeViewController>());
}
