#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

// The simulated phone, as the command line describes it. Options describe the phone, never the
// application.
struct PhoneOptions {
    QSize screenMode{640, 1136}; // pixels
    QString systemVersion = QStringLiteral("8.0");
    bool canSendText = true;
    std::optional<std::pair<double, double>> position; // latitude, longitude
    QString dataDirectory;                             // empty: the platform's default
    double scale = 2;                                  // desktop pixels per point
    QString screenshotFile;                            // render offscreen, write, exit
    QString scriptFile;                                // run a scripted session
    bool help = false;

    // Parses the arguments (the program name first). Gives the options, or the error text.
    static std::optional<PhoneOptions> parse(const QStringList& arguments, QString* error);
    // The help text; serviceAddress is the telematics service the application speaks to.
    static QString usage(const QString& serviceAddress);
    // Whether the run draws nothing on a display (a screenshot, or no display at all).
    bool needsOffscreen(bool hasDisplay) const;
};
