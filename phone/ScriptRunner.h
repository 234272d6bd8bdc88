#pragma once

#include "kit/foundation/ScheduledTask.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace kit {
class Window;
}

// A scripted session on the phone window, one step a line ("#" starts a comment):
//   tap NAME          a finger's press and release at the centre of the visible control whose
//                     object name or visible title is NAME: whatever is on top there gets them,
//                     so a control under an overlay, a popup, an alert or a presented screen is
//                     not reached (the step waits for it, then fails naming what covers it)
//   row N             picks row N (from 0) of the topmost visible table: the table scrolls the
//                     row to the top as far as it goes, then a finger taps the row's cell (a
//                     covered table is not reached, as for tap)
//   swipe up|down     a finger dragged across the topmost visible table, from near its bottom
//                     edge to near its top (up: the rows move up and later ones come into
//                     view) or the other way; the rows follow the finger
//   type NAME TEXT    replaces the text of the field named NAME by typing TEXT through its
//                     delegate; log lines and messages show TEXT only when the field shows it
//                     (never for a password field, nor for a field not found)
//   alert TITLE       presses the button titled TITLE of the alert shown
//   wait SECONDS      lets the application run
//   expect TEXT       checks that a visible text contains TEXT
//   screenshot FILE   writes the window as a PNG
// Steps that look for something on screen wait up to kFindTimeout for it. The first failed step
// ends the run with a message naming its line. Runs on the kit clock; main thread only. The
// runner must outlive the run, or be destroyed to cancel it.
class ScriptRunner {
public:
    static constexpr double kFindTimeout = 5.0;
    static constexpr double kPollInterval = 0.1;

    struct Step {
        int line = 0;
        QString command;
        QString
            name; // tap, type, alert, expect, swipe: the first argument (all of it but for type)
        QString text;      // type: the text typed
        double number = 0; // row, wait
        QString source;    // the line as written
    };

    // The steps of a script, or nothing with the error (naming the line) in error.
    static std::optional<std::vector<Step>> parse(const QString& script, const QString& scriptName,
                                                  QString* error);

    ScriptRunner(kit::Window& window, std::vector<Step> steps, QString scriptName);

    // Runs the steps; onFinished gets 0 and an empty text, or 1 and the failure.
    void start(std::function<void(int status, const QString& message)> onFinished);

    // What the steps see, for tests: the texts visible on the window, and the control a tap on
    // NAME aims at (nothing when none is visible), whether or not something covers it.
    static QStringList visibleTexts(kit::Window& window);
    static QWidget* findControl(kit::Window& window, const QString& name);

private:
    // Outcome of one attempt of a step: done, failed (message), or not yet (try again later).
    struct Attempt {
        enum class Kind { Done, Failed, Retry } kind;
        QString message;
    };
    void runNext();
    void runNextLater(double seconds);
    void attempt(double deadline);
    // The step as written, with a typed text hidden unless its field shows it.
    QString shownSource(const Step& step) const;
    Attempt perform(const Step& step);
    void finish(int status, const QString& message);

    kit::Window& m_window;
    std::vector<Step> m_steps;
    QString m_scriptName;
    std::size_t m_next = 0;
    std::function<void(int, const QString&)> m_onFinished;
    kit::ScheduledTask m_task;
};
