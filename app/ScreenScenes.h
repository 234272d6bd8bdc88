#pragma once

namespace kit {
class Storyboard;
}

// Registers the scenes of the login screen and the dashboard.
void registerScreenScenes(kit::Storyboard& storyboard);
