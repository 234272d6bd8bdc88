#include "app/AppEntry.h"

#include "app/KJAppDelegate.h"
#include "app/KJViewController.h"
#include "app/ScreenScenes.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

#include "ui_AboutPopup.h"
#include "ui_KJViewController.h"

void registerStoryboardAndNibs() {
    kit::Nib::registerNib(QStringLiteral("AboutPopup"), kit::Nib::form<Ui::AboutPopup>());

    kit::Storyboard& storyboard = kit::Storyboard::main();
    storyboard.registerScene(
        QString::fromLatin1(KJViewController::kIdentifier),
        [] { return std::make_shared<KJViewController>(); },
        kit::Storyboard::form<Ui::KJViewController>());
    storyboard.setInitialScene(QString::fromLatin1(KJViewController::kIdentifier),
                               kit::Storyboard::Embed::InNavigationController);
    registerScreenScenes(storyboard);
}

std::shared_ptr<kit::ApplicationDelegate> makeApplicationDelegate() {
    registerStoryboardAndNibs();
    return std::make_shared<KJAppDelegate>();
}
