/*
 * Sizes the callout to its title and paints it as one rounded bubble with a bottom pointer, a
 * one-point shadow and the title centred in the body.
 */
#include "kit/map/CalloutView.h"

#include "kit/map/MapPainter.h"
#include "kit/ui/Font.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace kit {

CalloutView::CalloutView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MapCallout"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFont(systemFont(kFontSize));
}

void CalloutView::setTitle(const QString& title) {
    m_title = title;
    // The width is the title's advance plus 12 points each side; the height holds the 30-point
    // body, the 7-point pointer and room for the shadow drawn a point lower.
    resize(QFontMetrics(font()).horizontalAdvance(title) + 2 * kPadding,
           kBodyHeight + kPointer + 2);
    update();
}

void CalloutView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(0.5, 0.5, width() - 1.0, kBodyHeight);
    QPainterPath bubble;
    bubble.addRoundedRect(body, 8, 8);
    QPainterPath pointer;
    const double mid = width() / 2.0;
    // The pointer's base starts a point inside the body, so the united path leaves no seam and the
    // outline runs once around both.
    pointer.moveTo(mid - kPointer, body.bottom() - 1);
    pointer.lineTo(mid, body.bottom() + kPointer);
    pointer.lineTo(mid + kPointer, body.bottom() - 1);
    pointer.closeSubpath();
    bubble = bubble.united(pointer);
    p.setPen(Qt::NoPen);
    p.setBrush(MapPainter::kShadow);
    p.drawPath(bubble.translated(0, 1));
    p.setPen(QPen(MapPainter::kControlLine, 1));
    p.setBrush(Qt::white);
    p.drawPath(bubble);
    p.setPen(MapPainter::kInk);
    p.drawText(body, Qt::AlignCenter, m_title);
}

} // namespace kit
