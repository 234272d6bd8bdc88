/*
 * Registers one factory per scene id with the storyboard. Each factory builds a new screen as a
 * shared pointer whenever the scene is instantiated. Instantiation from elsewhere depends on these
 * keys: for example, closeAction() asks for the password scene, and the start screen asks for the
 * login scene. The tab container is registered twice, under keys derived from the screen mode,
 * each with the matching layout. The demonstration scenes are registered by their own function in
 * between.
 */
#include "app/ScreenScenes.h"

#include "app/AppNames.h"
#include "app/KJChargeViewController.h"
#include "app/KJClimateViewController.h"
#include "app/KJContactViewController.h"
#include "app/KJHomeViewController.h"
#include "app/KJLoginViewController.h"
#include "app/KJMainViewController.h"
#include "app/KJSettingsViewController.h"
#include "app/KJUpdatePasswordViewController.h"
#include "app/KJUpdateViewController.h"
#include "app/KJViewController.h"
#include "app/demo/DemoScenes.h"

#include "kit/ui/Storyboard.h"

void registerScreenScenes(kit::Storyboard& storyboard) {
    storyboard.registerScene(SceneId::KJViewController,
                             [] { return std::make_shared<KJViewController>(); });
    storyboard.registerScene(SceneId::KJLoginViewController,
                             [] { return std::make_shared<KJLoginViewController>(); });
    storyboard.registerScene(SceneId::KJHomeViewController,
                             [] { return std::make_shared<KJHomeViewController>(); });
    storyboard.registerScene(SceneId::KJChargeViewController,
                             [] { return std::make_shared<KJChargeViewController>(); });
    storyboard.registerScene(SceneId::KJUpdateViewController,
                             [] { return std::make_shared<KJUpdateViewController>(); });
    storyboard.registerScene(SceneId::KJClimateViewController,
                             [] { return std::make_shared<KJClimateViewController>(); });
    storyboard.registerScene(SceneId::KJSettingsViewController,
                             [] { return std::make_shared<KJSettingsViewController>(); });
    storyboard.registerScene(SceneId::KJUpdatePasswordViewController,
                             [] { return std::make_shared<KJUpdatePasswordViewController>(); });
    storyboard.registerScene(SceneId::KJContactViewController,
                             [] { return std::make_shared<KJContactViewController>(); });
    // The demonstration scenes come from their own module. The start screen's demo button looks
    // them up by screen mode, as the tab container is below.
    registerDemoScenes(storyboard);
    // The tab container: the plain scene on the tall screen mode, the "…4" one on every other.
    storyboard.registerScene(
        sceneForScreenMode(SceneId::KJMainViewController, kTallScreenMode),
        [] { return std::make_shared<KJMainViewController>(KJMainViewController::Layout::Tall); });
    storyboard.registerScene(sceneForScreenMode(SceneId::KJMainViewController, QSize()), [] {
        return std::make_shared<KJMainViewController>(KJMainViewController::Layout::Short);
    });
}
