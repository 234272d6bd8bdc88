#pragma once

#include <QSize>

namespace kit {

// The simulated phone's main screen. The phone sets the mode from its options; tests set it
// directly. Main thread only.
class Screen {
public:
    // The current mode in pixels: 640×1136 by default.
    static QSize currentMode();
    static void setCurrentMode(QSize pixels);
    // Pixels per point: 3 for modes 1080 pixels wide or more, else 2.
    static int scale();
    // The screen's size in points (the current mode divided by the scale): 320×568 by default.
    static QSize bounds();
};

} // namespace kit
