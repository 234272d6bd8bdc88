/*
 * Builds the phone's system fonts from one sans-serif family, with the point value used directly
 * as a pixel size. The two functions differ only in weight.
 */
#include "kit/ui/Font.h"

namespace kit {

namespace {

QFont make(double points, QFont::Weight weight) {
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    // The size is rounded and then clamped, so 0.4 points becomes 1 pixel, never 0.
    font.setPixelSize(qMax(1, qRound(points)));
    font.setWeight(weight);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace

QFont systemFont(double points) {
    return make(points, QFont::Normal);
}
QFont boldSystemFont(double points) {
    return make(points, QFont::Bold);
}

} // namespace kit
