#pragma once

namespace kit {
class Storyboard;
}

// Registers the scenes of the login screen, the dashboard, the charging and status-report
// screens, the password change and the demonstration.
void registerScreenScenes(kit::Storyboard& storyboard);
