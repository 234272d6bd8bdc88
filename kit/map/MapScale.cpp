#include "kit/map/MapScale.h"

#include <array>
#include <cmath>

namespace kit {

namespace {

constexpr std::array<double, 3> kSeries = {1, 2, 5};
constexpr double kMetresPerKilometre = 1000;

// The smallest number of the 1-2-5 series that is at least value (value > 0).
double roundUp(double value) {
    const double decade = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : kSeries)
        if (step * decade >= value * (1 - 1e-9))
            return step * decade;
    return 10 * decade;
}

// The largest number of the 1-2-5 series that is at most value (value > 0).
double roundDown(double value) {
    const double decade = std::pow(10.0, std::floor(std::log10(value)));
    double best = decade;
    for (double step : kSeries)
        if (step * decade <= value * (1 + 1e-9))
            best = step * decade;
    return best;
}

QString label(double degrees, double step, QChar positive, QChar negative) {
    const int decimals = std::max(0, int(std::ceil(-std::log10(step) - 1e-9)));
    // A value that rounds to zero at these decimals is the line of zero itself.
    const double magnitude = std::abs(degrees);
    if (magnitude < 0.5 * std::pow(10.0, -decimals))
        return QStringLiteral("0°");
    return QString::number(magnitude, 'f', decimals) + QStringLiteral("°") +
           (degrees > 0 ? positive : negative);
}

} // namespace

double MapScale::gridStep(double degreesPerPoint) {
    if (!(degreesPerPoint > 0) || !std::isfinite(degreesPerPoint))
        return 1;
    return roundUp(degreesPerPoint * kMinGridSpacing);
}

QString MapScale::latitudeLabel(double degrees, double step) {
    return label(degrees, step, QLatin1Char('N'), QLatin1Char('S'));
}

QString MapScale::longitudeLabel(double degrees, double step) {
    return label(degrees, step, QLatin1Char('E'), QLatin1Char('W'));
}

MapScale::ScaleBar MapScale::scaleBar(double metresPerPoint) {
    if (!(metresPerPoint > 0) || !std::isfinite(metresPerPoint))
        return {};
    const double metres = roundDown(metresPerPoint * kMaxScaleBarLength);
    const QString text =
        metres >= kMetresPerKilometre
            ? QString::number(metres / kMetresPerKilometre, 'g', 12) + QStringLiteral("公里")
            : QString::number(metres, 'g', 12) + QStringLiteral("米");
    return {metres, metres / metresPerPoint, text};
}

} // namespace kit
