#pragma once

#include <memory>

namespace kit {
class ApplicationDelegate;
}

// Registers the storyboard "Main" and the nibs, and makes the application delegate. The phone
// calls it once before launching.
std::shared_ptr<kit::ApplicationDelegate> makeApplicationDelegate();
