// evremote: the phone window. The options describe the simulated phone; the application comes
// from the app layer's entry (its delegate and the storyboard "Main").
#include "app/AppEntry.h"
#include "phone/LogRouting.h"
#include "phone/PhoneOptions.h"
#include "phone/ScriptRunner.h"
#include "phone/StopSignals.h"
#include "resources/BundleInfo.h"
#include "resources/Resources.h"
#include "service/VKRequest.h"

#include "kit/foundation/Preferences.h"
#include "kit/foundation/ScheduledTask.h"
#include "kit/ui/Application.h"
#include "kit/ui/Device.h"
#include "kit/ui/Font.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/Window.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <memory>

namespace {

void say(const QString& text) {
    std::fprintf(stderr, "evremote: %s\n", text.toLocal8Bit().constData());
}

// A display counts as present when either the X11 or the Wayland variable is set and non-empty.
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Sets up the simulated phone before the application starts.
void configurePhone(const PhoneOptions& options) {
    kit::Screen::setCurrentMode(options.screenMode);
    kit::Device::setSystemVersion(options.systemVersion);
    kit::Device::setCanSendText(options.canSendText);
    if (options.position)
        kit::Device::setPosition(options.position->first, options.position->second);
    if (!options.dataDirectory.isEmpty()) {
        // Resolved against the working directory at startup, so a relative directory is stored as
        // an absolute path.
        kit::Preferences::setDataDirectory(QDir(options.dataDirectory).absolutePath());
    }
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QString error;
    // Exit status 2 marks a problem found before anything runs: bad options, no display for an
    // interactive run, or a script that cannot be read or parsed.
    const auto options = PhoneOptions::parse(arguments, &error);
    if (!options) {
        say(error);
        return 2;
    }
    if (options->help) {
        std::fputs(PhoneOptions::usage(VKServiceBaseURL()).toLocal8Bit().constData(), stdout);
        return 0;
    }
    const bool unattended = !options->screenshotFile.isEmpty() || !options->scriptFile.isEmpty();
    // A QT_QPA_PLATFORM set by the caller is left alone; otherwise, when the options call for
    // offscreen, an interactive run stops here and a screenshot or script run switches to the
    // offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && options->needsOffscreen(hasDisplay())) {
        if (!unattended) {
            say(QStringLiteral("no display. ./run gives the phone a virtual display with a VNC "
                               "server; --screenshot and --script need none."));
            return 2;
        }
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const bool offscreen = qgetenv("QT_QPA_PLATFORM") == "offscreen";
    // The scale only applies on a real display, and only when the environment sets none; e.g. a
    // scale of 2 gives QT_SCALE_FACTOR=2.
    if (!offscreen && qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", QByteArray::number(options->scale));

    // Under ./run the detailed log goes to a file and the console keeps warnings and errors.
    if (const QString logFile = qEnvironmentVariable("EVREMOTE_LOG_FILE"); !logFile.isEmpty()) {
        if (!routeLogToFile(logFile))
            say(QStringLiteral("cannot write the log file %1; logging to the console")
                    .arg(logFile));
    }

    // The platform and scale variables above must be set before this line, since Qt reads them
    // when the application object is built.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("evremote"));
    QApplication::setOrganizationName(QStringLiteral("evremote"));
    QApplication::setApplicationVersion(bundleVersion()); // the build number the service is told
    QApplication::setFont(kit::systemFont(17));
    evremoteInitResources();
    configurePhone(*options);
    // Needs the application object created just above, which owns the signal notifier.
    quitOnStopSignals();

    std::optional<std::vector<ScriptRunner::Step>> steps;
    if (!options->scriptFile.isEmpty()) {
        QFile file(options->scriptFile);
        if (!file.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("cannot read the script %1").arg(options->scriptFile));
            return 2;
        }
        // A parse error already names the script and the line, so it is printed as it is.
        steps = ScriptRunner::parse(QString::fromUtf8(file.readAll()), options->scriptFile, &error);
        if (!steps) {
            say(error);
            return 2;
        }
    }

    kit::Application& application = kit::Application::shared();
    application.setDelegate(makeApplicationDelegate());
    // A stop signal and a closed window both end the loop through quit, so the app layer's
    // terminate runs from here.
    QObject::connect(&app, &QCoreApplication::aboutToQuit,
                     [] { kit::Application::shared().terminate(); });

    kit::Window& window = kit::Window::main();
    window.setWindowTitle(QStringLiteral("evremote"));
    auto root = kit::Storyboard::main().instantiateInitialViewController();
    if (!root) {
        say(QStringLiteral("the storyboard has no initial scene; showing an empty one"));
        root = kit::NavigationController::make(std::make_shared<kit::ViewController>());
    }
    application.finishLaunching();
    window.setRootViewController(root);
    window.show();

    int status = 0;
    std::unique_ptr<ScriptRunner> runner;
    kit::ScheduledTask snapshot; // declared after status and window: cancelled before they go
    // A screenshot takes precedence: with both a screenshot and a script given, the script is not
    // run.
    if (!options->screenshotFile.isEmpty()) {
        const QString file = options->screenshotFile;
        // A delay of 0 runs this once the main loop is running, after the window has been shown.
        snapshot = kit::ScheduledTask::after(0, [&window, file, &status] {
            QCoreApplication::sendPostedEvents(); // the first frame's layout
            if (!window.writeSnapshot(file, kit::Screen::scale())) {
                say(QStringLiteral("cannot write %1").arg(file));
                status = 1;
            }
            // Closing the window ends the run, as closing it by hand does.
            window.close();
        });
    } else if (steps) {
        // The runner lives until main returns, so it outlives the run it starts.
        runner = std::make_unique<ScriptRunner>(window, std::move(*steps), options->scriptFile);
        runner->start([&window, &status](int result, const QString& message) {
            if (result != 0)
                say(message);
            status = result;
            window.close();
        });
    }
    const int loop = app.exec();
    application.terminate();
    // A failure recorded by the screenshot or the script wins over the loop's exit code; e.g. a
    // failed step gives 1 even when exec returns 0.
    return status != 0 ? status : loop;
}
