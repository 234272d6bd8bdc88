#include "app/AppEntry.h"

#include "app/ScreenScenes.h"

#include "kit/ui/Application.h"
#include "kit/ui/Storyboard.h"

std::shared_ptr<kit::ApplicationDelegate> makeApplicationDelegate()
{
    registerScreenScenes(kit::Storyboard::main());
    return std::make_shared<kit::ApplicationDelegate>();
}
