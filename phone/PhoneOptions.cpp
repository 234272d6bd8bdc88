/*
 * Turns the command line into a PhoneOptions value. parse walks the arguments after the program
 * name and splits the "--name=value" form; otherwise it takes the value from the next argument.
 * Each value is checked by a small helper that writes its error text through fail. The first bad
 * or unknown option ends parsing with no options. needsOffscreen chooses how the run draws from
 * the parsed options, and usage builds the help text around the service address.
 */
#include "phone/PhoneOptions.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Stores text only when the caller gave a place for it, then returns false so that a check can end
// with "return fail(...)". A null error loses the text but still fails.
bool fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

// The anchored pattern allows 2 to 5 digits a side, so toInt cannot overflow and "640x1136x2" does
// not match. The range check then keeps each side from 320 to 4096: "640x1136" passes, "200x400"
// fails. mode is written only on success.
bool parseMode(const QString& text, QSize* mode, QString* error) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{2,5})x(\\d{2,5})$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return fail(error,
                    QStringLiteral("--screen-mode wants WIDTHxHEIGHT in pixels, e.g. 640x1136"));
    const int w = match.captured(1).toInt();
    const int h = match.captured(2).toInt();
    if (w < 320 || h < 320 || w > 4096 || h > 4096)
        return fail(error, QStringLiteral("--screen-mode: %1 is not a phone screen").arg(text));
    *mode = QSize(w, h);
    return true;
}

// Wants exactly two comma-separated parts, each trimmed, so "31.23, 121.47" gives (31.23, 121.47).
// Latitude may be at most 90 either way and longitude at most 180, bounds included. position is
// written only on success.
bool parsePosition(const QString& text, std::optional<std::pair<double, double>>* position,
                   QString* error) {
    const QStringList parts = text.split(QLatin1Char(','));
    bool latOk = false, lonOk = false;
    const double lat = parts.size() == 2 ? parts[0].trimmed().toDouble(&latOk) : 0;
    const double lon = parts.size() == 2 ? parts[1].trimmed().toDouble(&lonOk) : 0;
    if (!latOk || !lonOk || std::fabs(lat) > 90 || std::fabs(lon) > 180)
        return fail(error,
                    QStringLiteral("--position wants LAT,LON in degrees, e.g. 31.23,121.47"));
    *position = std::make_pair(lat, lon);
    return true;
}

} // namespace

// Index 0 is the program name, so the loop starts at 1. Options are applied in order, and a later
// one overrides an earlier one of the same name.
std::optional<PhoneOptions> PhoneOptions::parse(const QStringList& arguments, QString* error) {
    PhoneOptions o;
    for (int i = 1; i < arguments.size(); ++i) {
        QString name = arguments[i];
        QString value;
        bool hasValue = false;
        // Only a name starting with "--" that has "=" after its first character is split, so
        // "--scale=3" gives name "--scale" and value "3". "--data-dir=" gives an empty value that
        // still counts as given. "-h=x" is not split and ends as an unknown option.
        if (const int eq = int(name.indexOf(QLatin1Char('=')));
            name.startsWith(QLatin1String("--")) && eq > 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            hasValue = true;
        }
        // Uses the inline value if there is one; otherwise it consumes the next argument by
        // advancing i, so the loop skips it. The next argument is taken whatever it looks like:
        // "--data-dir --help" sets the folder to "--help". "--scale" as the last argument fails
        // with "--scale needs a value".
        auto takeValue = [&](QString* out) {
            if (hasValue) {
                *out = value;
                return true;
            }
            if (i + 1 >= arguments.size())
                return fail(error, name + QStringLiteral(" needs a value"));
            *out = arguments[++i];
            return true;
        };
        QString v;
        // Help does not stop parsing, so a bad option after it still gives an error.
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            o.help = true;
        } else if (name == QLatin1String("--no-text-messages")) {
            o.canSendText = false;
        } else if (name == QLatin1String("--screen-mode")) {
            if (!takeValue(&v) || !parseMode(v, &o.screenMode, error))
                return std::nullopt;
        } else if (name == QLatin1String("--system-version")) {
            static const QRegularExpression version(QStringLiteral("^\\d+(\\.\\d+){0,2}$"));
            if (!takeValue(&v))
                return std::nullopt;
            if (!version.match(v).hasMatch()) {
                fail(error, QStringLiteral("--system-version wants a version number, e.g. 8.0"));
                return std::nullopt;
            }
            o.systemVersion = v;
        } else if (name == QLatin1String("--position")) {
            if (!takeValue(&v) || !parsePosition(v, &o.position, error))
                return std::nullopt;
        } else if (name == QLatin1String("--data-dir")) {
            if (!takeValue(&o.dataDirectory))
                return std::nullopt;
        } else if (name == QLatin1String("--scale")) {
            if (!takeValue(&v))
                return std::nullopt;
            bool ok = false;
            // scale is assigned before the check, but a failed check returns no options, so the
            // out-of-range value is never seen. The accepted range is 0.5 to 4 inclusive.
            o.scale = v.toDouble(&ok);
            if (!ok || o.scale < 0.5 || o.scale > 4) {
                fail(error, QStringLiteral("--scale wants a number from 0.5 to 4"));
                return std::nullopt;
            }
        } else if (name == QLatin1String("--screenshot")) {
            if (!takeValue(&o.screenshotFile))
                return std::nullopt;
        } else if (name == QLatin1String("--script")) {
            if (!takeValue(&o.scriptFile))
                return std::nullopt;
        } else {
            // Any other argument, a positional one included, is rejected.
            fail(error, QStringLiteral("unknown option %1 (see --help)").arg(name));
            return std::nullopt;
        }
    }
    return o;
}

// A screenshot run renders offscreen even when a display exists; without a display every run does.
bool PhoneOptions::needsOffscreen(bool hasDisplay) const {
    return !screenshotFile.isEmpty() || !hasDisplay;
}

// arg is applied to the first literal alone, before the options text is appended, so that text is
// never scanned for placeholders.
QString PhoneOptions::usage(const QString& serviceAddress) {
    return QStringLiteral(
               "Usage: evremote [options]\n"
               "A phone-sized window of the evremote application. It speaks to the telematics "
               "service at\n%1\n(evremote-sim, the simulated service, when it runs on this "
               "machine; ./run starts both).\n\n")
               .arg(serviceAddress) +
           QStringLiteral(
               "The simulated phone:\n"
               "  --screen-mode WxH      screen mode in pixels (default 640x1136; 750x1334, "
               "640x960...)\n"
               "  --system-version V     system version (default 8.0)\n"
               "  --no-text-messages     the phone cannot send text messages\n"
               "  --position LAT,LON     the phone's own position in degrees\n"
               "  --data-dir DIR         folder of the preferences store (default: the user's data "
               "folder)\n"
               "  --scale S              desktop pixels per point of the window (default 2)\n\n"
               "Runs without a person:\n"
               "  --screenshot FILE      render the first screen offscreen, write it as PNG, exit\n"
               "  --script FILE          run a scripted session, one step a line (# starts a "
               "comment):\n"
               "                           tap NAME          tap the visible control named or "
               "titled "
               "NAME\n"
               "                           row N             pick row N (from 0) of the topmost "
               "table\n"
               "                           type NAME TEXT    replace the text of field NAME by "
               "typing "
               "TEXT\n"
               "                           alert TITLE       press the button TITLE of the alert "
               "shown\n"
               "                           wait SECONDS      let the application run\n"
               "                           expect TEXT       a visible text contains TEXT (waits "
               "up to 5 "
               "s)\n"
               "                           screenshot FILE   write the window as PNG\n"
               "                         the first failed step ends the run with status 1.\n\n"
               "Exit status: 0 when the window closed or the run ended well; 1 when a script step "
               "failed\nor the screenshot could not be written; 2 for a wrong option, an "
               "unreadable "
               "script, or\nno display for a window.\n");
}
