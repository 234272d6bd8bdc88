#pragma once

#include <QSize>

namespace kit {
class Button;
class NavigationItem;
} // namespace kit

// The containers' back button: "back.png" on a button of size, held by a view of its own that
// becomes item's left bar button item. Returns the button, for the screen to wire. Main thread
// only.
kit::Button* setBackBarButton(kit::NavigationItem& item, QSize size);
