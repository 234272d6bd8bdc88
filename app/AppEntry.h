#pragma once

#include <memory>

namespace kit {
class ApplicationDelegate;
}

// Registers the storyboard "Main" and the nibs, and makes the application delegate. The phone
// calls it once before launching.
std::shared_ptr<kit::ApplicationDelegate> makeApplicationDelegate();

// Registers every scene of the storyboard "Main" (the start scene is the initial one, inside a
// navigation stack) and the nib "AboutPopup". Tests call it after clearing the storyboard.
void registerStoryboardAndNibs();
