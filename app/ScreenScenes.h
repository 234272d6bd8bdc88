#pragma once

namespace kit {
class Storyboard;
}

// Registers the scenes of the login screen, the dashboard and the tab container.
void registerScreenScenes(kit::Storyboard& storyboard);
