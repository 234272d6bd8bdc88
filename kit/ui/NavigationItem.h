#pragma once

#include "kit/ui/View.h"

#include <QString>

#include <functional>
#include <vector>

namespace kit {

// One item of a navigation bar's left or right group: a custom view or a fixed space.
class BarButtonItem {
public:
    static BarButtonItem customView(QWidget* view) { return BarButtonItem(view, 0); }
    // A gap of width points; a negative width pulls the next item closer.
    static BarButtonItem fixedSpace(int width) { return BarButtonItem(nullptr, width); }

    QWidget* view() const { return m_view.get(); }
    bool isFixedSpace() const { return !m_view; }
    int width() const { return m_width; }

private:
    BarButtonItem(QWidget* view, int width) : m_view(view), m_width(width) {}
    ViewRef<QWidget> m_view;
    int m_width;
};

// What a screen shows in the navigation bar while it is on top: a title or a title view, and the
// left and right item groups. The first item of a group stands at the bar's edge. Items keep
// their views alive.
class NavigationItem {
public:
    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    QWidget* titleView() const { return m_titleView.get(); }
    void setTitleView(QWidget* view);

    const std::vector<BarButtonItem>& leftBarButtonItems() const { return m_left; }
    void setLeftBarButtonItems(std::vector<BarButtonItem> items);
    void setLeftBarButtonItem(BarButtonItem item) { setLeftBarButtonItems({std::move(item)}); }
    const std::vector<BarButtonItem>& rightBarButtonItems() const { return m_right; }
    void setRightBarButtonItems(std::vector<BarButtonItem> items);
    void setRightBarButtonItem(BarButtonItem item) { setRightBarButtonItems({std::move(item)}); }

    // Without left items the bar shows a back button below the root screen, unless hidden.
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool hides);

    // The navigation controller's hook: called after every change.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

private:
    void changed();
    QString m_title;
    ViewRef<QWidget> m_titleView;
    std::vector<BarButtonItem> m_left;
    std::vector<BarButtonItem> m_right;
    bool m_hidesBackButton = false;
    std::function<void()> m_onChange;
};

} // namespace kit
