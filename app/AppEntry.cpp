/*
 * Sets up the application's start. It registers the about popup's form as a nib and every screen
 * scene, makes the start scene the initial one inside a navigation controller, and only then makes
 * the delegate.
 */
#include "app/AppEntry.h"

#include "app/AppNames.h"
#include "app/KJAppDelegate.h"
#include "app/ScreenScenes.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

#include "ui_AboutPopup.h"

void registerStoryboardAndNibs() {
    kit::Nib::registerNib(QStringLiteral("AboutPopup"), kit::Nib::form<Ui::AboutPopup>());

    kit::Storyboard& storyboard = kit::Storyboard::main();
    registerScreenScenes(storyboard);
    storyboard.setInitialScene(SceneId::KJViewController,
                               kit::Storyboard::Embed::InNavigationController);
}

std::shared_ptr<kit::ApplicationDelegate> makeApplicationDelegate() {
    registerStoryboardAndNibs();
    return std::make_shared<KJAppDelegate>();
}
