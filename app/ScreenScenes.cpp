#include "app/ScreenScenes.h"

#include "kit/ui/Storyboard.h"

void registerScreenScenes(kit::Storyboard& storyboard)
{
    (void)storyboard;
}
