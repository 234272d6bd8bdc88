/*
 * Builds a back button inside a holder widget of the same size. The navigation item shows the
 * holder as its custom view, and the caller wires the returned button.
 */
#include "app/BackBarButton.h"

#include "kit/ui/Button.h"
#include "kit/ui/Image.h"
#include "kit/ui/NavigationItem.h"

#include <QWidget>

kit::Button* setBackBarButton(kit::NavigationItem& item, QSize size) {
    auto* holder = new QWidget;
    holder->resize(size);
    auto* button = new kit::Button(holder);
    button->setGeometry(QRect(QPoint(0, 0), size));
    button->setBackgroundImage(kit::imageNamed(QStringLiteral("back.png")));
    item.setLeftBarButtonItem(kit::BarButtonItem::customView(holder));
    return button;
}
