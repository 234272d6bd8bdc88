/*
 * Maps each demonstration scene identifier to a factory that makes a new controller on every call.
 * The container gets two entries, tall and short, and each tab screen gets one entry with no
 * arguments.
 */
#include "app/demo/DemoScenes.h"

#include "app/AppNames.h"
#include "app/demo/KJDemoChargeViewController.h"
#include "app/demo/KJDemoClimateViewController.h"
#include "app/demo/KJDemoContactViewController.h"
#include "app/demo/KJDemoHomeViewController.h"
#include "app/demo/KJDemoSettingsViewController.h"
#include "app/demo/KJDemoUpdateViewController.h"
#include "app/demo/KJDemoViewController.h"

#include "kit/ui/Storyboard.h"

void registerDemoScenes(kit::Storyboard& storyboard) {
    using Layout = KJDemoViewController::Layout;
    // The plain identifier builds the tall layout; the screen-mode variant below builds the short
    // one.
    storyboard.registerScene(SceneId::KJDemoViewController,
                             [] { return std::make_shared<KJDemoViewController>(Layout::Tall); });
    // The "…4" variant: the scene the screen-mode rule names for every mode but the tall one.
    storyboard.registerScene(sceneForScreenMode(SceneId::KJDemoViewController, QSize()),
                             [] { return std::make_shared<KJDemoViewController>(Layout::Short); });
    // Each factory call returns a new controller, so two requests for the same scene never share
    // an instance.
    storyboard.registerScene(SceneId::KJDemoHomeViewController,
                             [] { return std::make_shared<KJDemoHomeViewController>(); });
    storyboard.registerScene(SceneId::KJDemoChargeViewController,
                             [] { return std::make_shared<KJDemoChargeViewController>(); });
    storyboard.registerScene(SceneId::KJDemoClimateViewController,
                             [] { return std::make_shared<KJDemoClimateViewController>(); });
    storyboard.registerScene(SceneId::KJDemoUpdateViewController,
                             [] { return std::make_shared<KJDemoUpdateViewController>(); });
    storyboard.registerScene(SceneId::KJDemoSettingsViewController,
                             [] { return std::make_shared<KJDemoSettingsViewController>(); });
    storyboard.registerScene(SceneId::KJDemoContactViewController,
                             [] { return std::make_shared<KJDemoContactViewController>(); });
}
