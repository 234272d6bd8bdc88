#pragma once

namespace kit {
class Storyboard;
}

// Registers every screen's scene with its factory; each screen builds its own typed form.
void registerScreenScenes(kit::Storyboard& storyboard);
