/*
 * Draws the app's icons and pictures with QPainter in point coordinates and lists them as
 * ImageSpec entries, each a name, a point size, a description and a draw function. allImages()
 * builds the catalogue. renderImage() rasterises one entry at a scale onto a transparent canvas.
 * climateFanFrames() renders rotated fan frames and flattens partial alpha onto the background
 * colour. renderDashboardPreview() renders catalogue entries and places them at dashboard
 * positions. The battery, segment and track constants are shared by the drawings, the catalogue
 * sizes and the preview, so changing one moves all three.
 */
#include "Drawings.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

// drawBattery draws this many empty slots, allImages emits this many segment images, and
// drawSegment divides by kSegments - 1 so the first segment gets level 0 and the last gets level
// 1.
constexpr int kSegments = 12;

// Battery frame geometry in points; the segments sit inside it in one row.
constexpr qreal kBatteryBodyWidth = 238;
constexpr qreal kBatteryHeight = 60;
constexpr qreal kBatteryNub = 8;
constexpr qreal kSegmentX = 6;
constexpr qreal kSegmentY = 8;
constexpr qreal kSegmentWidth = 17;
constexpr qreal kSegmentHeight = 44;
// Slot i starts at kSegmentX + i * kSegmentStep, leaving 2 points between neighbours (19 − 17);
// slot 11 spans x 215 to 232, inside the 238-point body.
constexpr qreal kSegmentStep = 19;

// Range track: the bar runs under the positions the indicator's centre can take when the
// track stands at x 50 and the indicator slides from x 50 to x 235 (11 points wide).
constexpr qreal kTrackWidth = 200;
// Equals the indicator image's height of 43, so the preview places track and indicator at the same
// y.
constexpr qreal kTrackHeight = 43;

// Round caps and joins soften the ends of short strokes and the corners of polylines.
QPen roundPen(const QColor& colour, qreal width) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Colour of charge level t in [0, 1]: red when empty, amber at a third, the accent when
// full, through a soft lime so the middle neither muddies nor glows.
QColor levelColour(qreal t) {
    struct Stop {
        qreal at;
        QColor colour;
    };
    // Four stops give three intervals; the loop below picks one and mixes its two end colours.
    static const Stop stops[] = {
        {0.0, Palette::low},
        {0.33, Palette::mid},
        {0.66, QColor(0xa3, 0xc9, 0x3a)},
        {1.0, Palette::accent},
    };
    // i never passes 2, so stops[i + 1] is always a valid stop. For t = 0.5: 0.5 > 0.33 gives i =
    // 1, 0.5 > 0.66 fails, so 0.5 falls between amber and lime.
    int i = 0;
    while (i < 2 && t > stops[i + 1].at)
        ++i;
    // Continuing t = 0.5: u = 0.17 / 0.33 ≈ 0.52. A t below 0 clamps to u 0, the low colour; a t
    // above 1 stays in the last interval and clamps to the accent.
    const qreal u = std::clamp((t - stops[i].at) / (stops[i + 1].at - stops[i].at), 0.0, 1.0);
    // Mixes each channel linearly and rounds; alpha is not mixed, so the result is always opaque.
    auto mix = [u](int a, int b) { return qRound(a + (b - a) * u); };
    const QColor& a = stops[i].colour;
    const QColor& b = stops[i + 1].colour;
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

// --- glyphs, drawn around a centre in a box of the given size --------------------------

void drawFan(QPainter& p, QPointF centre, qreal radius, qreal angle, const QColor& blade,
             const QColor& hub) {
    // save/restore undo the translate and rotate so the caller's transform and pen are unchanged.
    p.save();
    p.translate(centre);
    p.rotate(angle);
    p.setPen(Qt::NoPen);
    // Each blade is built pointing up (negative y) in units of radius, then the painter turns 90
    // degrees so the next blade lands a quarter turn on.
    for (int i = 0; i < 4; ++i) {
        QPainterPath path;
        path.moveTo(0, -radius * 0.16);
        path.cubicTo(radius * 0.36, -radius * 0.34, radius * 0.62, -radius * 0.86, radius * 0.12,
                     -radius * 0.99);
        path.cubicTo(-radius * 0.26, -radius * 1.04, -radius * 0.34, -radius * 0.56, -radius * 0.10,
                     -radius * 0.16);
        path.closeSubpath();
        p.fillPath(path, blade);
        p.rotate(90);
    }
    // Pen is still NoPen: a disc of 0.26 radius in the blade colour covers the blade roots, and a
    // 0.12 radius disc in the hub colour sits on it.
    p.setBrush(blade);
    p.drawEllipse(QPointF(0, 0), radius * 0.26, radius * 0.26);
    p.setBrush(hub);
    p.drawEllipse(QPointF(0, 0), radius * 0.12, radius * 0.12);
    p.restore();
}

// A plug seen from the front, prongs up, in a box of `size` points centred on `c`.
void drawPlug(QPainter& p, QPointF c, qreal size, const QColor& colour) {
    // Maps a 20-unit design grid onto size points with grid centre (10,10) on c. For drawCharge,
    // size 17 and c (15,15.5): u = 0.85, and the grid origin lands at (6.5,7).
    const qreal u = size / 20.0;
    p.save();
    p.translate(c.x() - 10 * u, c.y() - 10 * u);
    p.scale(u, u);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(6.2, 1.5, 2.2, 5.5), 1.1, 1.1);
    p.drawRoundedRect(QRectF(11.6, 1.5, 2.2, 5.5), 1.1, 1.1);
    QPainterPath body;
    body.moveTo(4, 6.5);
    body.lineTo(16, 6.5);
    body.lineTo(16, 10);
    body.cubicTo(16, 13.5, 13.5, 15, 10, 15);
    body.cubicTo(6.5, 15, 4, 13.5, 4, 10);
    body.closeSubpath();
    p.drawPath(body);
    // The cable is stroked only, so the brush is cleared before drawing it.
    p.setPen(roundPen(colour, 2.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath cable;
    cable.moveTo(10, 15);
    cable.cubicTo(10, 17.5, 12.5, 17.5, 12.5, 19);
    p.drawPath(cable);
    p.restore();
}

// Builds the bolt outline on the same centred 20-unit grid as drawPlug; drawBolt fills it and
// drawTabCharge only strokes it.
QPainterPath boltPath(QPointF c, qreal size) {
    const qreal u = size / 20.0;
    const QPointF o(c.x() - 10 * u, c.y() - 10 * u);
    const QList<QPointF> points{{11.5, 1}, {4, 11.2},   {9.2, 11.2}, {8, 19},
                                {16, 8.2}, {10.8, 8.2}, {12.5, 1}};
    QPainterPath path;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF q = o + points[i] * u;
        // The first point starts the subpath and the rest are lines; closeSubpath joins (12.5,1)
        // back to (11.5,1).
        i == 0 ? path.moveTo(q) : path.lineTo(q);
    }
    path.closeSubpath();
    return path;
}

void drawBolt(QPainter& p, QPointF c, qreal size, const QColor& colour) {
    p.save();
    // The pen is the fill colour with a width of 4% of size, so the stroke slightly enlarges the
    // bolt and rounds its corners.
    p.setPen(roundPen(colour, size * 0.04));
    p.setBrush(colour);
    p.drawPath(boltPath(c, size));
    p.restore();
}

// A round status badge: filled with the accent when on, a light disc with a rim when off.
void drawBadge(QPainter& p, QSizeF box, bool on) {
    const QPointF c(box.width() / 2, box.height() / 2);
    // The radius is one point under half the width so the 1-point rim stays inside the box; it
    // uses width alone, and every caller passes a square box.
    const qreal r = box.width() / 2 - 1;
    // When on, the badge has no rim and a vertical accent gradient; when off, a 1-point rim around
    // a flat light fill.
    p.setPen(on ? QPen(Qt::NoPen) : QPen(Palette::offLine, 1));
    if (on) {
        QLinearGradient g(0, 0, 0, box.height());
        g.setColorAt(0, Palette::accent.lighter(108));
        g.setColorAt(1, Palette::accentDark);
        p.setBrush(g);
    } else {
        p.setBrush(Palette::offFill);
    }
    p.drawEllipse(c, r, r);
}

// A small car seen from the side in a box of 150 by 62 points, placed at `o`.
void drawCar(QPainter& p, QPointF o) {
    p.save();
    // Body coordinates are relative to o; restore at the end puts the caller's origin back.
    p.translate(o);
    QPainterPath body;
    body.moveTo(6, 44);
    body.lineTo(6, 33);
    body.cubicTo(6, 28, 10, 26, 16, 25);
    body.lineTo(34, 23);
    body.cubicTo(42, 14, 50, 8, 62, 8);
    body.lineTo(92, 8);
    body.cubicTo(102, 8, 110, 14, 120, 23);
    body.lineTo(134, 26);
    body.cubicTo(141, 27.5, 144, 31, 144, 36);
    body.lineTo(144, 44);
    body.cubicTo(144, 47, 142, 49, 139, 49);
    body.lineTo(11, 49);
    body.cubicTo(8, 49, 6, 47, 6, 44);
    body.closeSubpath();
    // The shade runs from the roof top (y 8) to the sill (y 49).
    QLinearGradient shade(0, 8, 0, 49);
    shade.setColorAt(0, Palette::slate.lighter(125));
    shade.setColorAt(1, Palette::slate);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawPath(body);

    QPainterPath windows;
    windows.moveTo(41, 23);
    windows.cubicTo(47, 16, 53, 12.5, 62, 12.5);
    windows.lineTo(74, 12.5);
    windows.lineTo(74, 23);
    windows.closeSubpath();
    windows.moveTo(78, 12.5);
    windows.lineTo(91, 12.5);
    windows.cubicTo(99, 12.5, 105, 16, 112, 23);
    windows.lineTo(78, 23);
    windows.closeSubpath();
    p.setBrush(QColor(0xc8, 0xd6, 0xe5));
    p.drawPath(windows);

    // Accent line along the sill and the lights.
    p.setBrush(Palette::accent);
    p.drawRoundedRect(QRectF(30, 37, 90, 2.5), 1.25, 1.25);
    p.setBrush(QColor(0xff, 0xe6, 0x9a));
    p.drawRoundedRect(QRectF(136, 30, 7, 3.5), 1.5, 1.5);
    p.setBrush(Palette::low);
    p.drawRoundedRect(QRectF(6.5, 30, 5, 3.5), 1.5, 1.5);

    // The wheels are centred on the body's bottom edge (y 49) with radius 12, reaching y 61 inside
    // the 62-point box.
    for (qreal x : {36.0, 114.0}) {
        p.setBrush(QColor(0x22, 0x28, 0x30));
        p.drawEllipse(QPointF(x, 49), 12, 12);
        p.setBrush(QColor(0xd5, 0xda, 0xe0));
        p.drawEllipse(QPointF(x, 49), 6, 6);
        p.setBrush(Palette::slate);
        p.drawEllipse(QPointF(x, 49), 2, 2);
    }
    p.restore();
}

// A disc badge with a white ring used on the car pictures; `glyph` draws inside it.
void drawPictureBadge(QPainter& p, QPointF c, qreal r, const QColor& fill,
                      const std::function<void()>& glyph) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // A white disc 2.5 points larger, drawn first, shows as a ring around the fill; the glyph then
    // draws in the caller's coordinates and sets its own pen.
    p.drawEllipse(c, r + 2.5, r + 2.5);
    p.setBrush(fill);
    p.drawEllipse(c, r, r);
    glyph();
}

// --- the images -------------------------------------------------------------------------

void drawAbout(QPainter& p) {
    const QPointF c(10, 11.5);
    p.setPen(QPen(Qt::white, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 8.4, 8.4);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(10, 7.6), 1.25, 1.25);
    p.drawRoundedRect(QRectF(9.1, 10, 1.8, 6.4), 0.9, 0.9);
}

void drawBack(QPainter& p) {
    p.setPen(roundPen(Qt::white, 2.5));
    p.drawPolyline(QList<QPointF>{{15, 4.5}, {7.5, 12}, {15, 19.5}});
}

void drawCharge(QPainter& p, bool on) {
    drawBadge(p, {30, 30}, on);
    // The plug centre sits half a point below the badge centre at (15,15).
    drawPlug(p, {15, 15.5}, 17, on ? QColor(Qt::white) : Palette::offGlyph);
}

void drawFlash(QPainter& p, bool on) {
    drawBadge(p, {30, 30}, on);
    drawBolt(p, {15, 15}, 18, on ? QColor(Qt::white) : Palette::offGlyph);
}

void drawClimateToggle(QPainter& p, bool on) {
    drawBadge(p, {44, 44}, on);
    // Fan radius 14 fits within the badge radius of 21. When on, the accent hub shows against
    // white blades; when off, the hub matches the off fill.
    drawFan(p, {22, 22}, 14, 0, on ? QColor(Qt::white) : Palette::offGlyph,
            on ? Palette::accent : Palette::offFill);
}

void drawSegment(QPainter& p, int index) {
    // Index 0 gives t 0 and index 11 gives t 1; index 4 gives 4/11 ≈ 0.36, just past the amber
    // stop.
    const QColor colour = levelColour(qreal(index) / (kSegments - 1));
    QLinearGradient g(0, 0, 0, kSegmentHeight);
    g.setColorAt(0, colour.lighter(118));
    g.setColorAt(1, colour.darker(108));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, kSegmentWidth, kSegmentHeight), 3, 3);
    // A translucent white strip near the top acts as a highlight over the gradient.
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawRoundedRect(QRectF(2, 2, kSegmentWidth - 4, 6), 2, 2);
}

void drawBattery(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::slate);
    // The nub starts 1 point inside the body so the frame stroke covers its join; x 237 plus width
    // 9 reaches the image edge at 246.
    p.drawRoundedRect(QRectF(kBatteryBodyWidth - 1, 19, kBatteryNub + 1, 22), 3, 3);
    p.setPen(QPen(Palette::slate, 2.5));
    p.setBrush(Qt::white);
    // An inset of 1.25, half the 2.5 pen width, keeps the frame's stroke inside the image.
    p.drawRoundedRect(QRectF(1.25, 1.25, kBatteryBodyWidth - 2.5, kBatteryHeight - 2.5), 9, 9);
    // Empty slots, so an unfilled battery still shows its twelve places.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe6, 0xea, 0xee));
    // Uses the same rects at which the preview places the segment images, so a filled segment
    // covers its slot exactly.
    for (int i = 0; i < kSegments; ++i)
        p.drawRoundedRect(
            QRectF(kSegmentX + i * kSegmentStep, kSegmentY, kSegmentWidth, kSegmentHeight), 3, 3);
}

void drawRangeTrack(QPainter& p) {
    // These are the indicator centre's travel relative to the track. With the track at x 50 and an
    // 11-point indicator sliding from x 50 to 235, centres run from 55.5 to 240.5, minus 50.
    const qreal left = 5.5;
    const qreal right = 190.5;
    const qreal mid = kTrackHeight / 2;
    QLinearGradient g(left, 0, right, 0);
    // Eleven stops sample levelColour so the bar follows the same colour ramp as the segments.
    for (int i = 0; i <= 10; ++i)
        g.setColorAt(i / 10.0, levelColour(i / 10.0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xe6, 0xea, 0xee));
    // A grey groove 3 points wider on each side and 12 tall sits behind the 8-tall coloured bar.
    p.drawRoundedRect(QRectF(left - 3, mid - 6, right - left + 6, 12), 6, 6);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(left, mid - 4, right - left, 8), 4, 4);
    p.setPen(roundPen(Palette::offLine, 1.2));
    // Five ticks at the quarters; i = 0, 2 and 4 get 5-point ticks and the others 3-point ticks.
    for (int i = 0; i <= 4; ++i) {
        const qreal x = left + (right - left) * i / 4;
        p.drawLine(QPointF(x, mid + 9), QPointF(x, mid + (i % 2 == 0 ? 14 : 12)));
    }
}

void drawRangeIndicator(QPainter& p) {
    // Drawn for 16 points wide; the dashboard narrows it to 11 while it slides.
    QPainterPath head;
    head.moveTo(1.5, 1.5);
    head.lineTo(14.5, 1.5);
    head.lineTo(8, 11);
    head.closeSubpath();
    // The white pen outlines the head and the stem. The head is drawn again without a pen
    // afterwards, which hides the stem's outline where the stem overlaps the head.
    p.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Palette::ink);
    p.drawPath(head);
    p.drawRoundedRect(QRectF(6.25, 9, 3.5, 28), 1.75, 1.75);
    p.setPen(Qt::NoPen);
    p.drawPath(head);
    p.setBrush(Palette::ink);
    // The ring knob at the stem's foot: an ink disc with a white dot.
    p.drawEllipse(QPointF(8, 38.5), 3.2, 3.2);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8, 38.5), 1.3, 1.3);
}

void drawClimateStill(QPainter& p) {
    drawFan(p, {8, 8}, 7.5, 0, Palette::offGlyph, Qt::white);
}

void drawClimateLarge(QPainter& p) {
    const QPointF c(26.5, 22);
    p.setPen(QPen(Palette::offLine, 1));
    p.setBrush(Palette::offFill);
    p.drawEllipse(c, 20.5, 20.5);
    drawFan(p, c, 15, 0, Palette::offGlyph, Palette::offFill);
}

void drawTabHome(QPainter& p, const QColor& c) {
    p.setPen(roundPen(c, 2));
    p.setBrush(Qt::NoBrush);
    const QRectF arc(3.5, 4.5, 19, 19);
    // Qt arcs take sixteenths of a degree; starting at −30 and sweeping 240 leaves the bottom 120
    // degrees open, like a gauge.
    p.drawArc(arc, -30 * 16, 240 * 16);
    // The needle starts at the arc's centre (13,14).
    p.drawLine(QPointF(13, 14), QPointF(17.5, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(13, 14), 2.3, 2.3);
    p.drawRoundedRect(QRectF(9, 20.5, 8, 2), 1, 1);
}

void drawTabCharge(QPainter& p, const QColor& c) {
    p.setPen(roundPen(c, 1.9));
    p.setBrush(Qt::NoBrush);
    p.drawPath(boltPath({13, 13}, 22));
}

void drawTabClimate(QPainter& p, const QColor& c) {
    p.setPen(roundPen(c, 1.9));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(13, 13), 10.5, 10.5);
    // Qt::transparent as the hub colour paints nothing over the blade-coloured hub disc in the
    // default composition mode.
    drawFan(p, {13, 13}, 8, 0, c, Qt::transparent);
}

void drawTabReport(QPainter& p, const QColor& c) {
    p.setPen(roundPen(c, 1.9));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5.5, 3, 15, 20), 2.5, 2.5);
    p.drawLine(QPointF(9.5, 9), QPointF(16.5, 9));
    p.drawLine(QPointF(9.5, 13), QPointF(16.5, 13));
    p.drawLine(QPointF(9.5, 17), QPointF(13.5, 17));
}

void drawTabFindCar(QPainter& p, const QColor& c) {
    QPainterPath pin;
    pin.moveTo(13, 23.5);
    pin.cubicTo(8, 18, 5, 14, 5, 10.5);
    pin.cubicTo(5, 6, 8.6, 2.5, 13, 2.5);
    pin.cubicTo(17.4, 2.5, 21, 6, 21, 10.5);
    pin.cubicTo(21, 14, 18, 18, 13, 23.5);
    pin.closeSubpath();
    p.setPen(roundPen(c, 1.9));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pin);
    p.drawEllipse(QPointF(13, 10.5), 3, 3);
}

void drawTabPreheat(QPainter& p, const QColor& c) {
    p.setPen(roundPen(c, 1.9));
    p.setBrush(Qt::NoBrush);
    QPainterPath stem;
    stem.moveTo(8, 16);
    stem.lineTo(8, 5);
    // Starting at 180 and sweeping −180 traces the top half circle, capping the stem from x 8 to x
    // 14.
    stem.arcTo(QRectF(8, 2, 6, 6), 180, -180);
    stem.lineTo(14, 16);
    p.drawPath(stem);
    // The arc runs from 120 through 420 degrees, leaving the top 60 degrees open where the stem
    // enters the bulb.
    p.drawArc(QRectF(5.5, 14.5, 11, 11), 120 * 16, 300 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QPointF(11, 20), 3, 3);
    // Fills the bulb and the column inside the stem.
    p.drawRect(QRectF(10, 9, 2, 10));
    p.setPen(roundPen(c, 1.6));
    for (qreal y : {6.0, 10.5, 15.0}) {
        QPainterPath wave;
        wave.moveTo(18, y);
        wave.cubicTo(19.5, y + 0.8, 21, y - 0.8, 22.5, y);
        p.drawPath(wave);
    }
}

void drawUpdate(QPainter& p) {
    p.setPen(roundPen(Palette::accent, 1.8));
    p.setBrush(Qt::NoBrush);
    // The arc leaves a 70-degree gap at the upper right; the arrow head sits at its starting end
    // near (10.75,3.2).
    p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 290 * 16);
    QPainterPath head;
    head.moveTo(9.2, 0.6);
    head.lineTo(12.6, 3.4);
    head.lineTo(8.6, 5.2);
    head.closeSubpath();
    p.setPen(roundPen(Palette::accent, 0.8));
    p.setBrush(Palette::accent);
    p.drawPath(head);
}

void drawLocate(QPainter& p) {
    p.setPen(roundPen(Palette::accent, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(8, 8), 5, 5);
    p.drawLine(QPointF(8, 0.8), QPointF(8, 3));
    p.drawLine(QPointF(8, 13), QPointF(8, 15.2));
    p.drawLine(QPointF(0.8, 8), QPointF(3, 8));
    p.drawLine(QPointF(13, 8), QPointF(15.2, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::accent);
    p.drawEllipse(QPointF(8, 8), 2, 2);
}

void drawChargeCar(QPainter& p) {
    drawCar(p, {5, 22});
    // The badge and the bolt share (132,16) because drawCar has restored its translate, and the
    // glyph lambda draws in image coordinates.
    drawPictureBadge(p, {132, 16}, 13, Palette::accent, [&] {
        drawBolt(p, {132, 16}, 16, Qt::white);
    });
}

void drawPreheatCar(QPainter& p) {
    drawCar(p, {5, 22});
    drawPictureBadge(p, {132, 16}, 13, Palette::warm, [&] {
        p.setPen(roundPen(Qt::white, 1.8));
        p.setBrush(Qt::NoBrush);
        // Three S-shaped strokes rise from y 22 to y 10 inside the badge.
        for (qreal x : {127.0, 132.0, 137.0}) {
            QPainterPath wave;
            wave.moveTo(x, 22);
            wave.cubicTo(x - 2.5, 19, x + 2.5, 15, x, 10);
            p.drawPath(wave);
        }
    });
}

void drawReportCar(QPainter& p) {
    drawCar(p, {5, 22});
    drawPictureBadge(p, {132, 16}, 13, Palette::accent, [&] {
        p.setPen(roundPen(Qt::white, 1.8));
        p.setBrush(Qt::NoBrush);
        // Both arcs are centred at (132,20) and span 45 to 135 degrees, opening upward above the
        // dot at (132,22).
        p.drawArc(QRectF(124, 12, 16, 16), 45 * 16, 90 * 16);
        p.drawArc(QRectF(128, 16, 8, 8), 45 * 16, 90 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(132, 22), 1.8, 1.8);
    });
}

void drawLogo(QPainter& p) {
    QLinearGradient g(0, 0, 80, 80);
    g.setColorAt(0, Palette::accent.lighter(115));
    g.setColorAt(1, Palette::accentDark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0, 0, 80, 80), 18, 18);
    p.setPen(QPen(QColor(255, 255, 255, 200), 4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // The ring is open over its top 60 degrees, with the bolt centred in the 80-point tile.
    p.drawArc(QRectF(14, 14, 52, 52), 120 * 16, 300 * 16);
    drawBolt(p, {40, 40}, 40, Qt::white);
}

void drawLoginUser(QPainter& p) {
    p.setPen(roundPen(Palette::grey, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(9, 6), 3.6, 3.6);
    QPainterPath shoulders;
    shoulders.moveTo(2.5, 16.5);
    shoulders.cubicTo(2.5, 12.5, 5.5, 10.8, 9, 10.8);
    shoulders.cubicTo(12.5, 10.8, 15.5, 12.5, 15.5, 16.5);
    p.drawPath(shoulders);
}

void drawLoginLock(QPainter& p) {
    p.setPen(roundPen(Palette::grey, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 8, 12, 8.5), 2, 2);
    QPainterPath shackle;
    shackle.moveTo(5.8, 8);
    shackle.lineTo(5.8, 5.5);
    shackle.arcTo(QRectF(5.8, 2.3, 6.4, 6.4), 180, -180);
    shackle.lineTo(12.2, 8);
    p.drawPath(shackle);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::grey);
    p.drawEllipse(QPointF(9, 12.2), 1.4, 1.4);
}

void drawLoginPhone(QPainter& p) {
    p.setPen(roundPen(Palette::grey, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(4.5, 1.5, 9, 15), 2, 2);
    p.drawLine(QPointF(7.8, 4), QPointF(10.2, 4));
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::grey);
    p.drawEllipse(QPointF(9, 13.6), 1, 1);
}

void drawCheck(QPainter& p, bool on) {
    const QRectF box(1.5, 1.5, 15, 15);
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::accent);
        p.drawRoundedRect(box, 4, 4);
        p.setPen(roundPen(Qt::white, 1.9));
        p.drawPolyline(QList<QPointF>{{5.2, 9.3}, {7.9, 12}, {12.9, 6.3}});
    } else {
        p.setPen(QPen(Palette::grey, 1.4));
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, 4, 4);
    }
}

void drawMapPin(QPainter& p, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    // A soft shadow sits under the pin tip at (12,34), the point the catalogue names as the spot.
    p.drawEllipse(QPointF(12, 34), 5, 1.8);
    QPainterPath pin;
    pin.moveTo(12, 34);
    pin.cubicTo(6, 26, 2, 19, 2, 12);
    pin.cubicTo(2, 6.5, 6.5, 2, 12, 2);
    pin.cubicTo(17.5, 2, 22, 6.5, 22, 12);
    pin.cubicTo(22, 19, 18, 26, 12, 34);
    pin.closeSubpath();
    QLinearGradient g(0, 2, 0, 34);
    g.setColorAt(0, colour.lighter(120));
    g.setColorAt(1, colour.darker(115));
    p.setPen(QPen(colour.darker(135), 1));
    p.setBrush(g);
    p.drawPath(pin);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 12), 4, 4);
}

void drawMapUser(QPainter& p) {
    const QPointF c(11, 11);
    // The gradient holds the inner colour out to half the radius, then fades to zero alpha at
    // radius 11.
    QRadialGradient halo(c, 11);
    QColor inner = Palette::userDot;
    inner.setAlpha(90);
    QColor outer = Palette::userDot;
    outer.setAlpha(0);
    halo.setColorAt(0.5, inner);
    halo.setColorAt(1, outer);
    p.setPen(Qt::NoPen);
    p.setBrush(halo);
    p.drawEllipse(c, 11, 11);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 6.5, 6.5);
    p.setBrush(Palette::userDot);
    p.drawEllipse(c, 4.8, 4.8);
}

void drawButtonBackground(QPainter& p, bool accent) {
    // A half-point inset keeps the 1-point rim inside the 200 by 40 image.
    const QRectF box(0.5, 0.5, 199, 39);
    if (accent) {
        QLinearGradient g(0, 0, 0, 40);
        g.setColorAt(0, Palette::accent.lighter(106));
        g.setColorAt(1, Palette::accentDark.lighter(108));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
    } else {
        p.setPen(QPen(Palette::offLine, 1));
        p.setBrush(Qt::white);
    }
    p.drawRoundedRect(box, 8, 8);
}

void drawCellArrow(QPainter& p) {
    p.setPen(roundPen(Palette::offLine, 2));
    p.drawPolyline(QList<QPointF>{{2, 1.5}, {6.5, 6.5}, {2, 11.5}});
}

} // namespace

// Returns the catalogue in list order: fixed entries, the twelve segments, the track and climate
// pictures, two images per tab, then the rest.
QList<ImageSpec> allImages() {
    QList<ImageSpec> images{
        {"ZIV3.png", {20, 23}, "about button in the navigation bar (every base screen)", drawAbout},
        {"back.png", {40, 24}, "back button in the navigation bar (tab containers)", drawBack},
        {"home_charge_on.png",
         {30, 30},
         "dashboard plug state: plugged in",
         [](QPainter& p) { drawCharge(p, true); }},
        {"home_charge_off.png",
         {30, 30},
         "dashboard plug state: not plugged in",
         [](QPainter& p) { drawCharge(p, false); }},
        {"home_flash_on.png",
         {30, 30},
         "dashboard charging state: charging",
         [](QPainter& p) { drawFlash(p, true); }},
        {"home_flash_off.png",
         {30, 30},
         "dashboard charging state: not charging",
         [](QPainter& p) { drawFlash(p, false); }},
        {"home_climate_on.png",
         {44, 44},
         "dashboard climate toggle (tag 100), selected",
         [](QPainter& p) { drawClimateToggle(p, true); }},
        {"home_climate_off.png",
         {44, 44},
         "dashboard climate toggle (tag 100), not selected",
         [](QPainter& p) { drawClimateToggle(p, false); }},
        {"home_battery.png",
         {kBatteryBodyWidth + kBatteryNub, kBatteryHeight},
         "dashboard battery frame behind img1...img12",
         drawBattery},
    };
    // File names and tags are 1-based and 200-based (home_soc_1 has tag 200, home_soc_12 has tag
    // 211); the lambda captures i by value.
    for (int i = 0; i < kSegments; ++i)
        images.append(
            {QString("home_soc_%1.png").arg(i + 1),
             {kSegmentWidth, kSegmentHeight},
             QString("dashboard state-of-charge segment img%1 (tag %2)").arg(i + 1).arg(200 + i),
             [i](QPainter& p) { drawSegment(p, i); }});
    images.append({
        {"home_range_track.png",
         {kTrackWidth, kTrackHeight},
         "dashboard range track (losePathImageView)",
         drawRangeTrack},
        {"home_range_indicator.png",
         {16, 43},
         "dashboard range indicator (anitionImg)",
         drawRangeIndicator},
        {"home_climate_still.png",
         {16, 16},
         "dashboard still climate picture (climateImg)",
         drawClimateStill},
        {"climate_off.png", {53, 44}, "climate screen still picture (img)", drawClimateLarge},
    });
    // Each tab yields a grey normal image and an accent selected image; the tag in the
    // descriptions counts from 100 in list order.
    const QList<std::pair<QString, void (*)(QPainter&, const QColor&)>> tabs{
        {"home", drawTabHome},     {"charge", drawTabCharge},   {"climate", drawTabClimate},
        {"report", drawTabReport}, {"findcar", drawTabFindCar}, {"preheat", drawTabPreheat},
    };
    int tag = 100;
    for (const auto& [name, draw] : tabs) {
        images.append({QString("tab_%1.png").arg(name),
                       {26, 26},
                       QString("tab button %1, normal").arg(tag),
                       [draw](QPainter& p) { draw(p, Palette::grey); }});
        images.append({QString("tab_%1_sel.png").arg(name),
                       {26, 26},
                       QString("tab button %1, selected").arg(tag),
                       [draw](QPainter& p) { draw(p, Palette::accent); }});
        ++tag;
    }
    images.append({
        {"btn_update.png",
         {16, 16},
         "latest-report button (updateBtn), left of its title",
         drawUpdate},
        {"btn_locate.png", {16, 16}, "find-car button (findCarBtn), left of its title", drawLocate},
        {"charge_car.png", {160, 84}, "charging screens' picture (img)", drawChargeCar},
        {"preheat_car.png", {160, 84}, "pre-heat screens' picture (img)", drawPreheatCar},
        {"report_car.png", {160, 84}, "status-report screens' picture (img)", drawReportCar},
        {"logo.png", {80, 80}, "start and login screens; the window icon", drawLogo},
        {"login_user.png", {18, 18}, "login: user name field", drawLoginUser},
        {"login_lock.png", {18, 18}, "login and password change: password fields", drawLoginLock},
        {"login_phone.png", {18, 18}, "login: phone number field", drawLoginPhone},
        {"check_on.png",
         {18, 18},
         "login remember switch, selected",
         [](QPainter& p) { drawCheck(p, true); }},
        {"check_off.png",
         {18, 18},
         "login remember switch, not selected",
         [](QPainter& p) { drawCheck(p, false); }},
        {"map_pin.png",
         {24, 36},
         "find-car map: the car's pin, purple (point 12,34 is the spot)",
         [](QPainter& p) { drawMapPin(p, Palette::pin); }},
        {"map_pin_red.png",
         {24, 36},
         "map kit: the default pin, red (point 12,34 is the spot)",
         [](QPainter& p) { drawMapPin(p, Palette::pinRed); }},
        {"map_pin_green.png",
         {24, 36},
         "map kit: the green pin (point 12,34 is the spot)",
         [](QPainter& p) { drawMapPin(p, Palette::pinGreen); }},
        {"map_user.png", {22, 22}, "find-car map: the phone's position mark", drawMapUser},
        {"cell_arrow.png", {8, 13}, "list rows: disclosure arrow", drawCellArrow},
        {"button_accent.png",
         {200, 40},
         "background of main action buttons (white title)",
         [](QPainter& p) { drawButtonBackground(p, true); }},
        {"button_light.png",
         {200, 40},
         "background of secondary buttons (dark title)",
         [](QPainter& p) { drawButtonBackground(p, false); }},
    });
    return images;
}

// Pixel size is points × scale, rounded; cell_arrow at scale 1.5 gives 12 by 20 (19.5 rounds up).
// The painter's scale lets draw functions work in points.
QImage renderImage(const ImageSpec& spec, qreal scale) {
    QImage image(qRound(spec.points.width() * scale), qRound(spec.points.height() * scale),
                 QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent so unpainted pixels stay clear.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    spec.draw(p);
    // Ends the painter before the image is returned so it is no longer being painted on.
    p.end();
    return image;
}

QList<GifWriter::Frame> climateFanFrames() {
    // Four blades repeat every 90 degrees, so six steps of 15 degrees loop seamlessly.
    constexpr int kFrames = 6;
    constexpr int kDelay = 8;
    constexpr int kSupersample = 4;
    // Draws at 4 times size, then scales down smoothly for extra anti-aliasing.
    constexpr int big = kClimateGifPixels * kSupersample;
    QList<GifWriter::Frame> frames;
    for (int i = 0; i < kFrames; ++i) {
        QImage image(big, big, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the fan's 16-point design onto the enlarged canvas.
        p.scale(big / 16.0, big / 16.0);
        // Frame i turns i × 15 degrees (0 to 75); a seventh frame at 90 would look the same as the
        // first.
        drawFan(p, {8, 8}, 7.5, i * 90.0 / kFrames, Palette::accent, Qt::white);
        p.end();
        // Conversion to non-premultiplied ARGB32 makes qRed, qGreen and qBlue give straight colour
        // values for the blend below.
        QImage small = image
                           .scaled(kClimateGifPixels, kClimateGifPixels, Qt::IgnoreAspectRatio,
                                   Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32);
        // The format has no partial transparency: soft edge pixels are blended onto the
        // screens' background in a few steps, the faintest ones left out.
        for (int y = 0; y < small.height(); ++y) {
            // Valid as a QRgb row because the image was just converted to ARGB32.
            auto* line = reinterpret_cast<QRgb*>(small.scanLine(y));
            for (int x = 0; x < small.width(); ++x) {
                const int alpha = qAlpha(line[x]);
                // Pixels under alpha 48 (about 19%) become fully transparent.
                if (alpha < 48) {
                    line[x] = qRgba(0, 0, 0, 0);
                    continue;
                }
                // Alpha is rounded to eighths: alpha 150 gives 4.7, which rounds to 5, so a =
                // 0.625. The pixel is then mixed with the background and made opaque.
                const qreal a = std::round(alpha / 255.0 * 8) / 8;
                const QColor bg = Palette::background;
                auto mix = [a](int fg, int back) { return qRound(fg * a + back * (1 - a)); };
                line[x] = qRgba(mix(qRed(line[x]), bg.red()), mix(qGreen(line[x]), bg.green()),
                                mix(qBlue(line[x]), bg.blue()), 255);
            }
        }
        // Every frame gets the same delay.
        frames.append({small, kDelay});
    }
    return frames;
}

QImage renderDashboardPreview(qreal scale) {
    const QSizeF size(320, 170);
    QImage image(qRound(size.width() * scale), qRound(size.height() * scale),
                 QImage::Format_ARGB32_Premultiplied);
    // An opaque background fill, unlike renderImage, since the preview stands alone.
    image.fill(Palette::background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    const QList<ImageSpec> images = allImages();
    auto place = [&](const QString& name, QRectF rect) {
        // Re-renders each matching entry at the preview's scale; a name not in the catalogue draws
        // nothing.
        for (const ImageSpec& spec : images)
            if (spec.name == name)
                p.drawImage(rect, renderImage(spec, scale));
    };
    place("home_climate_still.png", QRectF(11, 63, 16, 16));
    place("home_range_track.png", QRectF(50, 49, kTrackWidth, kTrackHeight));
    const qreal v = 150;
    // Maps v from 0..255 onto centres 60..245, so the indicator's left edge (x − 10) runs from 50
    // to 235. For v = 150, x ≈ 168.8 and the left edge ≈ 158.8.
    const qreal x = v * 185 / 255 + 60;
    // The 16-point image is drawn 11 wide, as drawRangeIndicator's comment describes.
    place("home_range_indicator.png", QRectF(x - 10, 49, 11, 43));
    const QPointF battery(37, 100);
    place("home_battery.png",
          QRectF(battery, QSizeF(kBatteryBodyWidth + kBatteryNub, kBatteryHeight)));
    // Fills the first eight of the twelve slots, at the slot positions drawBattery uses.
    for (int i = 0; i < 8; ++i)
        place(QString("home_soc_%1.png").arg(i + 1),
              QRectF(battery + QPointF(kSegmentX + i * kSegmentStep, kSegmentY),
                     QSizeF(kSegmentWidth, kSegmentHeight)));
    place("home_charge_on.png", QRectF(12, 8, 30, 30));
    place("home_flash_on.png", QRectF(50, 8, 30, 30));
    place("home_climate_off.png", QRectF(266, 3, 44, 44));
    p.end();
    return image;
}
