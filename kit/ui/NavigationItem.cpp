/*
 * Setters for what a screen shows in the navigation bar. Each one stores its value first and then
 * calls changed(), so the controller's hook always reads the new state.
 */
#include "kit/ui/NavigationItem.h"

namespace kit {

void NavigationItem::setTitle(const QString& title) {
    m_title = title;
    changed();
}

void NavigationItem::setTitleView(QWidget* view) {
    m_titleView.reset(view);
    changed();
}

void NavigationItem::setLeftBarButtonItems(std::vector<BarButtonItem> items) {
    m_left = std::move(items);
    changed();
}

void NavigationItem::setRightBarButtonItems(std::vector<BarButtonItem> items) {
    m_right = std::move(items);
    changed();
}

void NavigationItem::setHidesBackButton(bool hides) {
    m_hidesBackButton = hides;
    changed();
}

// This does nothing until setOnChange has given a hook.
void NavigationItem::changed() {
    if (m_onChange)
        m_onChange();
}

} // namespace kit
