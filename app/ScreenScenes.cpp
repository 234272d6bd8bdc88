#include "app/ScreenScenes.h"

#include "app/AppNames.h"
#include "app/KJContactViewController.h"
#include "app/KJHomeViewController.h"
#include "app/KJLoginViewController.h"
#include "app/demo/KJDemoContactViewController.h"

#include "kit/ui/Storyboard.h"

#include "ui_KJLoginViewController.h"

void registerScreenScenes(kit::Storyboard& storyboard) {
    storyboard.registerScene(
        QStringLiteral("KJLoginViewController"),
        [] { return std::make_shared<KJLoginViewController>(); },
        kit::Storyboard::form<Ui::KJLoginViewController>());
    storyboard.registerScene(SceneId::KJHomeViewController,
                             [] { return std::make_shared<KJHomeViewController>(); });
    storyboard.registerScene(SceneId::KJContactViewController,
                             [] { return std::make_shared<KJContactViewController>(); });
    storyboard.registerScene(SceneId::KJDemoContactViewController,
                             [] { return std::make_shared<KJDemoContactViewController>(); });
}
