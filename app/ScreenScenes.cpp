#include "app/ScreenScenes.h"

#include "app/AppNames.h"
#include "app/KJHomeViewController.h"
#include "app/KJLoginViewController.h"
#include "app/KJViewController.h"

#include "kit/ui/Storyboard.h"

void registerScreenScenes(kit::Storyboard& storyboard) {
    storyboard.registerScene(SceneId::KJViewController,
                             [] { return std::make_shared<KJViewController>(); });
    storyboard.registerScene(SceneId::KJLoginViewController,
                             [] { return std::make_shared<KJLoginViewController>(); });
    storyboard.registerScene(SceneId::KJHomeViewController,
                             [] { return std::make_shared<KJHomeViewController>(); });
}
