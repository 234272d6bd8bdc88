/*
 * Paints the map's layers in projected points: plain ground with optional tiles, a degree grid
 * with edge labels, the user's mark with a heading fan, the scale bar and the zoom buttons. Each
 * routine takes its geometry from its caller and the projection and keeps no state between calls.
 * Only the tiles and the grid lines are wrapped in save and restore, so the pens, brushes and
 * fonts the other steps set remain on the painter.
 */
#include "kit/map/MapPainter.h"

#include "kit/map/MapProjection.h"
#include "kit/map/TileSource.h"
#include "kit/ui/Font.h"
#include "kit/ui/Image.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kit {

namespace {

const QColor kGridLine(0x9a, 0xa5, 0xb1, 80);
const QColor kMinorGridLine(0x9a, 0xa5, 0xb1, 28);
const QColor kLabelText(0x6b, 0x76, 0x82);
const QColor kLabelBack(255, 255, 255, 190);
const QColor kHalo(255, 255, 255, 225);
const QColor kUserBlue(0x2f, 0x80, 0xed);
const QColor kControlFace(255, 255, 255, 240);
const QColor kControlPressed(0xe4, 0xe8, 0xec);

constexpr double kLabelFontSize = 9;
constexpr double kScaleFontSize = 10;
// Longitude labels keep this far from the left edge (the latitude labels' place); latitude
// labels keep above the band of the scale bar.
constexpr double kLabelClearance = 40;
constexpr double kScaleZone = 34;
constexpr double kMargin = 12;
constexpr double kHeadingRadius = 30;
constexpr double kHeadingSpread = 70; // degrees of the heading fan
constexpr double kUserMarkSize = 22;
// Lines drawn at most per direction, whatever the arithmetic says.
constexpr int kMaxGridLines = 64;

// colour laid over ground: the look of a translucent colour, as an opaque one.
QColor over(const QColor& ground, const QColor& colour) {
    // Blending by hand: with alpha 0.25 each channel is three quarters ground and one quarter
    // colour; the ground's own alpha is ignored and the result is opaque.
    const float a = colour.alphaF();
    return QColor::fromRgbF(ground.redF() * (1 - a) + colour.redF() * a,
                            ground.greenF() * (1 - a) + colour.greenF() * a,
                            ground.blueF() * (1 - a) + colour.blueF() * a);
}

// Text on a light pill, so that it reads over any ground.
void drawLabel(QPainter& p, const QPointF& topLeft, const QString& text) {
    const QFontMetricsF metrics(p.font());
    // Three points of padding each side and one above and below; drawGrid tests fit with the same
    // advance + 6 and height + 2.
    const QRectF box(topLeft, QSizeF(metrics.horizontalAdvance(text) + 6, metrics.height() + 2));
    p.setPen(Qt::NoPen);
    p.setBrush(kLabelBack);
    p.drawRoundedRect(box, 3, 3);
    p.setPen(kLabelText);
    p.drawText(box, Qt::AlignCenter, text);
}

} // namespace

void MapPainter::drawGround(QPainter& painter, const QRectF& area, TileSource* tiles,
                            const MapProjection& projection) {
    // Ground first, so any part the tiles leave undrawn still shows ground; save and restore keep
    // the tile source's painter changes from leaking out.
    painter.fillRect(area, kGround);
    if (tiles) {
        painter.save();
        tiles->draw(painter, projection, area);
        painter.restore();
    }
}

void MapPainter::drawGrid(QPainter& painter, const QRectF& shown, const MapProjection& projection,
                          double step, bool overTiles) {
    const Coordinate center = projection.center();
    const Coordinate topLeft = projection.coordinateForPoint(shown.topLeft());
    const Coordinate bottomRight = projection.coordinateForPoint(shown.bottomRight());

    // The numbers i of the lines i × every in from..to, at most kMaxGridLines of them.
    const auto lines = [](double every, double from, double to) {
        // Example: every 2 from −3.3 to 7.1 gives first −1 and last 3, the lines at −2, 0, 2, 4
        // and 6; last is capped at first + kMaxGridLines.
        const double first = std::ceil(from / every);
        return std::make_pair(first, std::min(std::floor(to / every), first + kMaxGridLines));
    };
    // A longitude's x is taken at the centre's latitude and a latitude's y at the centre's
    // longitude; each line is then drawn straight across the whole shown area.
    const auto xOf = [&](double longitude) {
        return projection.pointForCoordinate({center.latitude, longitude}).x();
    };
    const auto yOf = [&](double latitude) {
        return projection.pointForCoordinate({latitude, center.longitude}).y();
    };
    // Straight lines without antialiasing: the fast way through the raster engine.
    const auto drawLines = [&](double every, const QColor& colour) {
        std::vector<QLineF> segments;
        const auto [lonFirst, lonLast] = lines(every, topLeft.longitude, bottomRight.longitude);
        for (double i = lonFirst; i <= lonLast; ++i) {
            // Positions are rounded to whole points, since these lines are drawn without
            // antialiasing.
            const double x = std::round(xOf(i * every));
            segments.emplace_back(x, shown.top(), x, shown.bottom());
        }
        const auto [latFirst, latLast] = lines(every, bottomRight.latitude, topLeft.latitude);
        for (double i = latFirst; i <= latLast; ++i) {
            const double y = std::round(yOf(i * every));
            segments.emplace_back(shown.left(), y, shown.right(), y);
        }
        // Over plain ground the translucent colour becomes the opaque one it would show on
        // kGround; over tiles it stays translucent, so the tiles show through.
        painter.setPen(QPen(overTiles ? colour : over(kGround, colour), 1));
        painter.drawLines(segments.data(), int(segments.size()));
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Faint lines a quarter (of a 2-step) or a fifth (of a 1- or 5-step) of a step apart.
    const double leading = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    drawLines(step / (std::abs(leading - 2) < 1e-6 ? 4 : 5), kMinorGridLine);
    drawLines(step, kGridLine);
    painter.restore();

    // Labels: longitudes along the top edge, latitudes along the left edge, clear of each other,
    // of the edges and of the scale bar.
    painter.setFont(systemFont(kLabelFontSize));
    const QFontMetricsF metrics(painter.font());
    const double labelHeight = metrics.height() + 2;
    const auto [lonFirst, lonLast] = lines(step, topLeft.longitude, bottomRight.longitude);
    for (double i = lonFirst; i <= lonLast; ++i) {
        const QString text = MapScale::longitudeLabel(i * step, step);
        // Labels sit 3 points right of their line and are skipped where they would cover the
        // latitude labels' column or run past the right edge.
        const double x = xOf(i * step) + 3;
        if (x > shown.left() + kLabelClearance &&
            x + metrics.horizontalAdvance(text) + 6 < shown.right() - 2)
            drawLabel(painter, QPointF(x, shown.top() + 4), text);
    }
    const auto [latFirst, latLast] = lines(step, bottomRight.latitude, topLeft.latitude);
    for (double i = latFirst; i <= latLast; ++i) {
        // The label's bottom sits 2 points above its line; it is drawn only below the longitude
        // labels' row, with 2 points to spare, and above the scale bar's band.
        const double top = yOf(i * step) - labelHeight - 2;
        if (top > shown.top() + labelHeight + 6 && top + labelHeight < shown.bottom() - kScaleZone)
            drawLabel(painter, QPointF(shown.left() + 4, top),
                      MapScale::latitudeLabel(i * step, step));
    }
}

void MapPainter::drawUserMark(QPainter& painter, const QPointF& spot,
                              std::optional<double> heading) {
    if (heading) {
        // The fan fades from alpha 120 at a fifth of its radius to nothing at the rim.
        QRadialGradient fan(spot, kHeadingRadius);
        QColor inner = kUserBlue;
        inner.setAlpha(120);
        QColor outer = kUserBlue;
        outer.setAlpha(0);
        fan.setColorAt(0.2, inner);
        fan.setColorAt(1, outer);
        QPainterPath wedge;
        wedge.moveTo(spot);
        // Qt's angles run counter-clockwise from east; a heading runs clockwise from north.
        const double middle = 90.0 - *heading;
        wedge.arcTo(QRectF(spot.x() - kHeadingRadius, spot.y() - kHeadingRadius, 2 * kHeadingRadius,
                           2 * kHeadingRadius),
                    middle - kHeadingSpread / 2, kHeadingSpread);
        wedge.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(fan);
        painter.drawPath(wedge);
    }
    const QRectF mark(spot.x() - kUserMarkSize / 2, spot.y() - kUserMarkSize / 2, kUserMarkSize,
                      kUserMarkSize);
    const QPixmap image = imageNamed(QStringLiteral("map_user.png"));
    painter.drawPixmap(mark, image, QRectF(image.rect()));
}

void MapPainter::drawScaleBar(QPainter& painter, const QRectF& shown,
                              const MapScale::ScaleBar& bar) {
    // A bar of no length draws nothing.
    if (bar.points <= 0)
        return;
    const double left = shown.left() + kMargin;
    const double base = shown.bottom() - kMargin;
    const double right = left + bar.points;
    const double tick = 5;
    QPainterPath path;
    // A bracket: a 5-point tick up at each end of the base line.
    path.moveTo(left, base - tick);
    path.lineTo(left, base);
    path.lineTo(right, base);
    path.lineTo(right, base - tick);
    painter.setBrush(Qt::NoBrush);
    // A 4-point halo pass first, then the 1.6-point ink over it, so a white edge surrounds the
    // line.
    painter.setPen(QPen(kHalo, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);

    // The length over a white halo: the text drawn around its place, then on it.
    painter.setFont(boldSystemFont(kScaleFontSize));
    const QPointF textAt(left + 3, base - tick - 3);
    painter.setPen(kHalo);
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
        painter.drawText(textAt + offset, bar.text);
    painter.setPen(kInk);
    painter.drawText(textAt, bar.text);
}

void MapPainter::drawZoomButtons(QPainter& painter, const QRectF& in, const QRectF& out,
                                 Pressed pressed, bool canZoomIn, bool canZoomOut) {
    const QRectF both = in.united(out);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kShadow);
    // The shadow is both buttons' shape moved a point down.
    painter.drawRoundedRect(both.translated(0, 1), 6, 6);
    painter.setBrush(kControlFace);
    painter.setPen(QPen(kControlLine, 1));
    // Inset half a point so the 1-point outline falls within the buttons' area.
    painter.drawRoundedRect(both.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (pressed != Pressed::None) {
        painter.save();
        // The pressed shade is clipped to the pressed button, so only that half of the shared
        // rounded shape darkens.
        painter.setClipRect(pressed == Pressed::ZoomIn ? in : out);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kControlPressed);
        painter.drawRoundedRect(both.adjusted(1, 1, -1, -1), 6, 6);
        painter.restore();
    }
    painter.setPen(QPen(kControlLine, 1));
    // The divider runs along the top of the zoom-out rect, 6 points short of each side.
    painter.drawLine(QPointF(both.left() + 6, out.top()), QPointF(both.right() - 6, out.top()));

    const double arm = 6.5;
    // Each glyph is a 13-point bar, crossed by a vertical one for plus.
    const auto glyph = [&](const QRectF& box, bool plus, bool enabled) {
        QColor ink = kInk;
        // A button that cannot zoom shows its glyph faded, not hidden.
        if (!enabled)
            ink.setAlpha(80);
        painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = box.center();
        painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
        if (plus)
            painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
    };
    glyph(in, true, canZoomIn);
    glyph(out, false, canZoomOut);
}

} // namespace kit
