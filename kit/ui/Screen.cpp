/*
 * Keeps the current screen mode in one static value and derives the scale and the point bounds
 * from it.
 */
#include "kit/ui/Screen.h"

namespace kit {

namespace {

QSize& mode() {
    static QSize m(640, 1136);
    return m;
}

} // namespace

QSize Screen::currentMode() {
    return mode();
}
void Screen::setCurrentMode(QSize pixels) {
    // Sizes that are not positive are ignored, and the last mode stays.
    if (pixels.width() > 0 && pixels.height() > 0)
        mode() = pixels;
}
int Screen::scale() {
    return mode().width() >= 1080 ? 3 : 2;
}
QSize Screen::bounds() {
    return mode() / scale();
}

} // namespace kit
