#include "app/ScreenScenes.h"

#include "app/AppNames.h"
#include "app/KJChargeViewController.h"
#include "app/KJHomeViewController.h"
#include "app/KJLoginViewController.h"
#include "app/KJUpdatePasswordViewController.h"
#include "app/KJUpdateViewController.h"
#include "app/demo/DemoScenes.h"

#include "kit/ui/Storyboard.h"

#include "ui_KJLoginViewController.h"

void registerScreenScenes(kit::Storyboard& storyboard) {
    storyboard.registerScene(
        QStringLiteral("KJLoginViewController"),
        [] { return std::make_shared<KJLoginViewController>(); },
        kit::Storyboard::form<Ui::KJLoginViewController>());
    storyboard.registerScene(SceneId::KJHomeViewController,
                             [] { return std::make_shared<KJHomeViewController>(); });
    storyboard.registerScene(SceneId::KJChargeViewController,
                             [] { return std::make_shared<KJChargeViewController>(); });
    storyboard.registerScene(SceneId::KJUpdateViewController,
                             [] { return std::make_shared<KJUpdateViewController>(); });
    storyboard.registerScene(SceneId::KJUpdatePasswordViewController,
                             [] { return std::make_shared<KJUpdatePasswordViewController>(); });
    registerDemoScenes(storyboard);
}
