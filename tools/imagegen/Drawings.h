#pragma once

#include "GifWriter.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

// The application's colours. One accent (a fresh green) marks everything that is "on" or
// selected; greys mark what is off; the navigation bar is black with white glyphs.
namespace Palette {
inline const QColor accent{0x19, 0xc3, 0x7d};
inline const QColor accentDark{0x0f, 0x9a, 0x61};
inline const QColor ink{0x1f, 0x29, 0x33};        // text and dark glyphs
inline const QColor slate{0x37, 0x41, 0x4d};      // car body, battery frame
inline const QColor grey{0x8e, 0x95, 0x9e};       // unselected tab icons, field icons
inline const QColor offGlyph{0xa7, 0xae, 0xb7};   // glyphs of "off" states
inline const QColor offFill{0xee, 0xf1, 0xf4};    // discs of "off" states
inline const QColor offLine{0xc9, 0xce, 0xd4};    // rims of "off" states
inline const QColor background{0xf4, 0xf6, 0xf8}; // content background of the screens
inline const QColor low{0xff, 0x5a, 0x4f};        // empty battery
inline const QColor mid{0xff, 0xb0, 0x20};        // half battery
inline const QColor warm{0xff, 0x8a, 0x3d};       // heating
inline const QColor pin{0x8e, 0x5c, 0xe0};        // the car's pin on the map
inline const QColor pinRed{0xe5, 0x48, 0x3d};     // the map's default pin
inline const QColor pinGreen{0x22, 0xa8, 0x5a};   // the map's green pin
inline const QColor userDot{0x2f, 0x80, 0xed};    // the phone's position
} // namespace Palette

// One image of the application: its file name, its size in points, where it is shown, and
// how to draw it in points (the painter is already scaled to the pixel density).
struct ImageSpec {
    QString name;
    QSizeF points;
    QString use;
    std::function<void(QPainter&)> draw;
};

QList<ImageSpec> allImages();

// Renders a spec at `scale` pixels per point on a transparent background.
QImage renderImage(const ImageSpec& spec, qreal scale);

// The animated climate picture: a fan turning through a quarter turn, seamless when looped.
inline constexpr int kClimateGifPixels = 88;
QList<GifWriter::Frame> climateFanFrames();

// The dashboard's pieces put together the way the scene places them, for the contact sheet.
QImage renderDashboardPreview(qreal scale);
