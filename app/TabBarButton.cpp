/*
 * Paints a tab bar button by hand: the image for the current state is centred horizontally from
 * kImageTop, the title sits below it and is elided to the button's width, and a bar is drawn at
 * the bottom centre while the button is selected. The constructor sets the 10-point system font,
 * which both the title drawing and its elision use.
 */
#include "app/TabBarButton.h"

#include "kit/ui/Font.h"

#include <QPainter>

namespace {

constexpr double kTitlePoints = 10;
// Room between the image and the title.
constexpr int kTitleGap = 2;

} // namespace

TabBarButton::TabBarButton(QWidget* parent) : kit::Button(parent) {
    setFont(kit::systemFont(kTitlePoints));
}

void TabBarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const kit::ControlState s = state();
    // A pressed button draws at 60% opacity unless its state is already Highlighted, and the
    // opacity stays in force for the title and the indicator too.
    if (isDown() && s != kit::ControlState::Highlighted)
        p.setOpacity(0.6);

    int y = kImageTop;
    const QPixmap img = image(s);
    if (!img.isNull()) {
        const QSize size = img.deviceIndependentSize().toSize();
        p.drawPixmap(QRect((width() - size.width()) / 2, y, size.width(), size.height()), img);
        // The title starts 2 px below the image, or at kImageTop when there is no image; for
        // example, a 24-high image puts the title at y = 5 + 24 + 2 = 31.
        y += size.height() + kTitleGap;
    }
    const QString t = currentTitle();
    if (!t.isEmpty()) {
        p.setFont(font());
        p.setPen(titleColor(s));
        // Elision measures with the widget's font metrics, which use the same font set on the
        // painter, so the cut matches the drawn text.
        p.drawText(QRect(0, y, width(), kTitleHeight), Qt::AlignHCenter | Qt::AlignTop,
                   fontMetrics().elidedText(t, Qt::ElideRight, width()));
    }
    if (isSelected()) {
        // The indicator always uses the Selected title colour, whatever the current state.
        p.fillRect(QRect((width() - kIndicatorWidth) / 2, height() - kIndicatorHeight,
                         kIndicatorWidth, kIndicatorHeight),
                   titleColor(kit::ControlState::Selected));
    }
}
