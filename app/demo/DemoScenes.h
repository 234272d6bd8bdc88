#pragma once

namespace kit {
class Storyboard;
}

// Registers the demonstration's scenes: the container under both of its identifiers and its
// home, charging, climate, report and pre-heat tabs. The find-car tab's scene is registered
// with the map screens.
void registerDemoScenes(kit::Storyboard& storyboard);
