#pragma once

#include "kit/ui/Button.h"

// A tab of a phone's tab bar: its image for the current state above its title, the title in the
// colour of that state, and a short line in the selected title colour under them while
// selected. Otherwise a kit::Button (tag, selected state, images, titles and colours per state,
// touch-up-inside). Usable as a Designer promoted widget. Main thread only.
class TabBarButton : public kit::Button {
    Q_OBJECT
public:
    static constexpr int kImageTop = 5;
    static constexpr int kTitleHeight = 14;
    static constexpr int kIndicatorWidth = 24;
    static constexpr int kIndicatorHeight = 2;

    explicit TabBarButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
