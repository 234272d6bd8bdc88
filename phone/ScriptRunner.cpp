/*
 * Runs a scripted session against the phone window. parse turns the script text into Steps. start
 * then runs them one at a time through ScheduledTask, and perform acts out each step. It searches
 * the window's widgets from the top down and sends synthetic mouse or key events to whatever a
 * finger at the chosen point would touch. A step that cannot act yet is retried every
 * kPollInterval until kFindTimeout has passed since it began. A Failed result, or a passed
 * deadline, ends the run with status 1 through finish, which calls the callback at most once.
 * m_next is the index of the step being run and m_task the pending scheduled call.
 */
#include "phone/ScriptRunner.h"

#include "kit/components/Banner.h"
#include "kit/components/ModalPopup.h"
#include "kit/components/ProgressHud.h"
#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/ScheduledTask.h"
#include "kit/ui/AlertView.h"
#include "kit/ui/Button.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TableView.h"
#include "kit/ui/TableViewCell.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The step names parse accepts. runNext handles wait and perform handles the others.
const QStringList kCommands = {"tap",   "row",  "swipe",  "type",
                               "alert", "wait", "expect", "screenshot"};

// How far apart the points of a swipe's moves are, in points.
constexpr int kSwipeMoveStep = 10;
// How far inside the table's visible part a swipe starts and ends, in points.
constexpr int kSwipeInset = 2;

// What a log line or a message shows in place of a text typed into a field that hides it.
const QString kHiddenText = QStringLiteral("******");

// Strips a comment: "#" at the start of the line or after a blank.
QString withoutComment(const QString& line) {
    // A "#" counts only at the start of a line or after whitespace: "expect Total #2" loses "#2",
    // but "type code a#b" keeps "a#b".
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('#') && (i == 0 || line[i - 1].isSpace()))
            return line.left(i);
    }
    return line;
}

// Checks that the widget and its ancestors are visible up to the window, that its size is
// non-empty and that its own rectangle meets the window. Clipping by ancestors is left to aimAt.
bool shown(const QWidget* w, kit::Window& window) {
    if (!w || !w->isVisibleTo(&window))
        return false;
    const QRect onWindow(w->mapTo(&window, QPoint(0, 0)), w->size());
    return onWindow.intersects(window.rect()) && !w->size().isEmpty();
}

// The window's widgets from the top down: layers from the topmost, and inside each the later
// children (drawn above) before the earlier ones, children before their parent.
void collectTopDown(QWidget* w, std::vector<QWidget*>& out) {
    // The recursion puts each child's whole subtree before its parent. For a parent P with
    // children A then B, the order is B's subtree, A's subtree, then P.
    const auto children = w->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (auto* child = qobject_cast<QWidget*>(*it))
            collectTopDown(child, out);
    out.push_back(w);
}

// layers() lists the layers bottom first, so it is walked in reverse.
std::vector<QWidget*> topDown(kit::Window& window) {
    std::vector<QWidget*> out;
    const auto layers = window.layers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        collectTopDown(*it, out);
    return out;
}

// kit::Button is asked first so that its currentTitle wins over any later match. A widget of none
// of these kinds has no title.
QString visibleTitle(const QWidget* w) {
    if (auto* b = qobject_cast<const kit::Button*>(w))
        return b->currentTitle();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const kit::Banner*>(w))
        return b->text();
    return {};
}

// The topmost visible text field named name, or nothing.
QLineEdit* findField(kit::Window& window, const QString& name) {
    // Matches objectName exactly, ignoring titles. The first match in top-down order is the
    // topmost.
    for (QWidget* w : topDown(window)) {
        auto* field = qobject_cast<QLineEdit*>(w);
        if (field && w->objectName() == name && shown(w, window))
            return field;
    }
    return nullptr;
}

// The widgets a script can tap or type into.
bool isControl(const QWidget* w) {
    // The popup's layer counts as a control so that a tap can land outside the card.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const kit::Banner*>(w) || qobject_cast<const kit::TableView*>(w) ||
           (w && w == kit::ModalPopup::shared().layer());
}

// Where a finger aimed at w lands, in window coordinates: the centre of the part of w that its
// ancestors leave on the window; on the popup's layer, the middle of its band above the card
// (a tap outside the popup). Nothing when no part of w is on the window.
std::optional<QPoint> aimAt(const QWidget* w, kit::Window& window) {
    // Cuts w's rectangle down by each ancestor's rectangle up to the window and then by the
    // window. For example, a button at y 500 to 599 inside a scroll area ending at y 549 leaves
    // 500 to 549, which is aimed at y 524.
    QRect part(w->mapTo(&window, QPoint(0, 0)), w->size());
    for (const QWidget* a = w->parentWidget(); a && a != &window; a = a->parentWidget())
        part &= QRect(a->mapTo(&window, QPoint(0, 0)), a->size());
    part &= window.rect();
    if (part.isEmpty())
        return std::nullopt;
    const QWidget* card = kit::ModalPopup::shared().container();
    // The band runs from the top of the visible part (at least kStatusBarHeight, 20) down to the
    // card. A layer from y 0 with the card at y 300 is tapped at y 160. When the card reaches up
    // into the band, the centre is used instead.
    if (w == kit::ModalPopup::shared().layer() && card && card->parentWidget() == w) {
        const int cardTop = card->mapTo(&window, QPoint(0, 0)).y();
        const int bandTop = std::max(part.top(), kit::Window::kStatusBarHeight);
        if (cardTop > bandTop)
            return QPoint(part.center().x(), (bandTop + cardTop) / 2);
    }
    return part.center();
}

// What a finger at point touches: the deepest widget there that takes touches (the status bar
// lets them through), or nothing.
QWidget* touchedAt(kit::Window& window, QPoint point) {
    // childAt gives the deepest visible child at the point, or null when no child of the window is
    // there.
    return window.childAt(point);
}

// Whether a finger aimed at target reaches it (or a widget inside it).
bool reaches(const QWidget* touched, const QWidget* target) {
    // A null touched never reaches anything.
    return touched && (touched == target || target->isAncestorOf(touched));
}

// What lies over target where touched is: the child of their nearest common ancestor that holds
// touched (an overlay, a popup's layer, a presented screen...).
QWidget* coverOver(QWidget* touched, const QWidget* target) {
    // Climbs from touched until the parent also contains target. With touched a label inside an
    // overlay O, and O and a screen S both on the window with target inside S, the result is O.
    // touched must not be null.
    QWidget* cover = touched;
    while (cover->parentWidget() && !cover->parentWidget()->isAncestorOf(target))
        cover = cover->parentWidget();
    return cover;
}

// Gives the objectName, or the class name when that is empty, followed by the quoted text when
// there is one. A ProgressHud shows its label text.
QString describe(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    QString text;
    if (auto* hud = qobject_cast<const kit::ProgressHud*>(w))
        text = hud->labelText();
    else
        text = visibleTitle(w);
    return text.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, text);
}

// A finger's press and release at point on the window, delivered to touched; a widget that does
// not take them passes them on to its parent, as on the phone.
void pressAndRelease(QWidget* touched, kit::Window& window, QPoint point) {
    // The press may delete touched (a button closing its screen, say), so the QPointer is checked
    // before the release. Both events carry the same local position, computed once.
    QPointer<QWidget> receiver(touched);
    const QPointF local = touched->mapFrom(&window, QPointF(point));
    const QPointF global = window.mapToGlobal(QPointF(point));
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(point), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(touched, &press);
    if (!receiver) // the press took it away
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(point), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &release);
}

// A finger pressed at from, moved to to and lifted there (window coordinates). Every event goes
// to touched, the widget first touched, as a touch stays with the view it began on.
void drag(QWidget* touched, kit::Window& window, QPoint from, QPoint to) {
    // One move for every 10 points of vertical distance, with at least one. From y 500 to y 102
    // that is 398 / 10 = 39 moves, the last one exactly at to. Local positions are recomputed for
    // each event from the current receiver.
    QPointer<QWidget> receiver(touched);
    auto send = [&](QEvent::Type type, QPoint point, Qt::MouseButton button,
                    Qt::MouseButtons buttons) {
        if (!receiver) // an earlier event took it away
            return;
        const QPointF local = receiver->mapFrom(&window, QPointF(point));
        const QPointF global = window.mapToGlobal(QPointF(point));
        QMouseEvent event(type, local, QPointF(point), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(receiver, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    const int steps = std::max(1, std::abs(to.y() - from.y()) / kSwipeMoveStep);
    for (int i = 1; i <= steps; ++i)
        send(QEvent::MouseMove, from + (to - from) * i / steps, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Why a finger at the centre of table does not reach it, or nothing when it does.
QString coveredTable(kit::TableView* table, kit::Window& window) {
    // Runs the same checks as a tap, in the same order, with messages about the table.
    const auto point = aimAt(table, window);
    if (!point)
        return QStringLiteral("the table is out of sight");
    QWidget* touched = touchedAt(window, *point);
    if (!touched)
        return QStringLiteral("the table takes no touch");
    if (!reaches(touched, table))
        return QStringLiteral("the table is covered by %1")
            .arg(describe(coverOver(touched, table)));
    return {};
}

// The topmost visible table, or nothing.
kit::TableView* topmostTable(kit::Window& window) {
    // The table found may still be covered; callers check that with coveredTable.
    for (QWidget* w : topDown(window))
        if (auto* table = qobject_cast<kit::TableView*>(w); table && shown(table, window))
            return table;
    return nullptr;
}

// The controls a finger can reach now, from the top down: name and title of each, and the rows
// of a table.
QStringList offeredControls(kit::Window& window) {
    // Lists only enabled, shown controls that a finger aimed at them would reach. An entry is the
    // objectName plus the quoted title, or the row count of section 0 for a table. A control with
    // neither name nor title is left out, and duplicates are dropped while the first order is
    // kept.
    QStringList offered;
    for (QWidget* w : topDown(window)) {
        if (!isControl(w) || !shown(w, window) || !w->isEnabled())
            continue;
        const auto point = aimAt(w, window);
        if (!point || !reaches(touchedAt(window, *point), w))
            continue;
        QString entry;
        if (auto* table = qobject_cast<kit::TableView*>(w)) {
            entry = QStringLiteral("a table of %1 rows").arg(table->numberOfRows(0));
        } else {
            const QString title = visibleTitle(w).trimmed();
            entry = w->objectName();
            if (!title.isEmpty())
                entry += (entry.isEmpty() ? QString() : QStringLiteral(" ")) +
                         QStringLiteral("\"%1\"").arg(title);
        }
        if (!entry.isEmpty() && !offered.contains(entry))
            offered << entry;
    }
    return offered;
}

} // namespace

// Splits on newlines with 1-based line numbers. source keeps the trimmed line, comment included,
// for messages. The command runs up to the first whitespace. The first bad line gives "name:line:
// source: why" and no steps at all.
std::optional<std::vector<ScriptRunner::Step>>
ScriptRunner::parse(const QString& script, const QString& scriptName, QString* error) {
    std::vector<Step> steps;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString source = lines[i].trimmed();
        const QString line = withoutComment(lines[i]).trimmed();
        if (line.isEmpty())
            continue;
        Step step;
        step.line = int(i + 1);
        step.source = source;
        const qsizetype space = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
        step.command = space < 0 ? line : line.left(space);
        const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
        auto bad = [&](const QString& why) {
            if (error)
                *error =
                    QStringLiteral("%1:%2: %3: %4").arg(scriptName).arg(step.line).arg(source, why);
            return std::nullopt;
        };
        if (!kCommands.contains(step.command))
            return bad(QStringLiteral("unknown step (steps: %1)")
                           .arg(kCommands.join(QStringLiteral(", "))));
        // Every command needs an argument, wait included; "wait 0" is allowed.
        if (rest.isEmpty())
            return bad(QStringLiteral("missing argument"));
        if (step.command == QLatin1String("swipe")) {
            if (rest != QLatin1String("up") && rest != QLatin1String("down"))
                return bad(QStringLiteral("wants up or down"));
            step.name = rest;
        } else if (step.command == QLatin1String("row") || step.command == QLatin1String("wait")) {
            bool ok = false;
            step.number = rest.toDouble(&ok);
            if (!ok || step.number < 0 ||
                (step.command == QLatin1String("row") && step.number != int(step.number)))
                return bad(step.command == QLatin1String("row")
                               ? QStringLiteral("wants a row number from 0")
                               : QStringLiteral("wants seconds, 0 or more"));
        } else if (step.command == QLatin1String("type")) {
            // The name runs up to the first whitespace and the text is the rest. Blanks inside the
            // text, and extra blanks after the name, are kept. "type pin" alone gives an empty
            // text, which perform turns into clearing the field.
            const qsizetype gap = rest.indexOf(QRegularExpression(QStringLiteral("\\s")));
            step.name = gap < 0 ? rest : rest.left(gap);
            step.text = gap < 0 ? QString() : rest.mid(gap + 1);
        } else {
            // tap, alert, expect and screenshot take the whole rest as their name, spaces
            // included.
            step.name = rest;
        }
        steps.push_back(step);
    }
    return steps;
}

// The window is held by reference, so it must outlive the runner.
ScriptRunner::ScriptRunner(kit::Window& window, std::vector<Step> steps, QString scriptName)
    : m_window(window), m_steps(std::move(steps)), m_scriptName(std::move(scriptName)) {}

// Resets to the first step. The first step runs through ScheduledTask::after with zero delay
// rather than inside start.
void ScriptRunner::start(std::function<void(int, const QString&)> onFinished) {
    m_onFinished = std::move(onFinished);
    m_next = 0;
    runNextLater(0);
}

// The pending step is cancelled with the runner, so a task never reaches a runner that is gone.
void ScriptRunner::runNextLater(double seconds) {
    m_task = kit::ScheduledTask::after(seconds, [this] { runNext(); });
}

void ScriptRunner::runNext() {
    // Running past the last step ends the run with status 0 and no message.
    if (m_next >= m_steps.size()) {
        finish(0, {});
        return;
    }
    const Step& step = m_steps[m_next];
    // Uses shownSource so that text typed into a hidden field does not reach the log.
    qCInfo(lcKit).noquote() << QStringLiteral("script %1:%2: %3")
                                   .arg(m_scriptName)
                                   .arg(step.line)
                                   .arg(shownSource(step));
    // wait never goes through attempt; it only delays the next step by its number of seconds.
    if (step.command == QLatin1String("wait")) {
        ++m_next;
        runNextLater(step.number);
        return;
    }
    // The deadline is fixed once per step on the monotonic clock, and all retries of the step
    // share it.
    attempt(kit::Clock::current().monotonic() + kFindTimeout);
}

void ScriptRunner::attempt(double deadline) {
    const Step& step = m_steps[m_next];
    const Attempt result = perform(step);
    if (result.kind == Attempt::Kind::Done) {
        ++m_next;
        runNextLater(0);
        return;
    }
    // The deadline is checked after perform, so every step is tried at least once. A retry past
    // the deadline reports its own last message.
    if (result.kind == Attempt::Kind::Failed || kit::Clock::current().monotonic() >= deadline) {
        finish(1, QStringLiteral("%1:%2: %3: %4")
                      .arg(m_scriptName)
                      .arg(step.line)
                      .arg(shownSource(step), result.message));
        return;
    }
    m_task = kit::ScheduledTask::after(kPollInterval, [this, deadline] { attempt(deadline); });
}

// The alert is looked up once. expect, screenshot and alert work while an alert is shown; tap,
// row, swipe and type then fail at once instead of retrying.
ScriptRunner::Attempt ScriptRunner::perform(const Step& step) {
    using Kind = Attempt::Kind;
    auto alert = kit::AlertView::visibleAlert();

    if (step.command == QLatin1String("expect")) {
        // A substring of any visible text is enough. A miss is retried, and the message names the
        // timeout.
        for (const QString& text : visibleTexts(m_window))
            if (text.contains(step.name))
                return {Kind::Done, {}};
        return {Kind::Retry, QStringLiteral("no visible text contains \"%1\" after %2 s")
                                 .arg(step.name)
                                 .arg(kFindTimeout)};
    }
    if (step.command == QLatin1String("screenshot")) {
        // Written at the screen's scale, so the PNG has the device's pixel size.
        if (!m_window.writeSnapshot(step.name, kit::Screen::scale()))
            return {Kind::Failed, QStringLiteral("cannot write %1").arg(step.name)};
        return {Kind::Done, {}};
    }
    if (step.command == QLatin1String("alert")) {
        if (!alert)
            return {Kind::Retry, QStringLiteral("no alert is shown")};
        // The button title must match exactly. A wrong title fails at once, as the alert is
        // already on screen.
        const int index = int(alert->buttons().indexOf(step.name));
        if (index < 0)
            return {
                Kind::Failed,
                QStringLiteral("the alert \"%1\" has no button \"%2\" (it has: %3)")
                    .arg(alert->title(), step.name, alert->buttons().join(QStringLiteral(", ")))};
        alert->press(index);
        return {Kind::Done, {}};
    }

    const QString inTheWay = alert ? QStringLiteral("the alert \"%1: %2\" is in the way")
                                         .arg(alert->title(), alert->message())
                                   : QString();
    if (step.command == QLatin1String("tap")) {
        // findControl matches any shown widget by name or title, not only controls. A miss is
        // retried with the list of what a finger can reach.
        QWidget* target = findControl(m_window, step.name);
        if (!target) {
            const QStringList offered = offeredControls(m_window);
            return {Kind::Retry,
                    QStringLiteral("no visible control named or titled \"%1\"; the screen on top "
                                   "offers: %2")
                        .arg(step.name, offered.isEmpty() ? QStringLiteral("nothing")
                                                          : offered.join(QStringLiteral(", ")))};
        }
        if (alert)
            return {Kind::Failed, inTheWay};
        if (!target->isEnabled())
            return {Kind::Retry, QStringLiteral("\"%1\" is disabled").arg(step.name)};
        // After the alert and enabled checks, the order out of sight, no touch, covered retries
        // each case. The press then goes to touched, which may be a widget inside target.
        const auto point = aimAt(target, m_window);
        QWidget* touched = point ? touchedAt(m_window, *point) : nullptr;
        if (!point)
            return {Kind::Retry,
                    QStringLiteral("\"%1\" is out of sight (a table shows more with swipe up)")
                        .arg(step.name)};
        if (!touched)
            return {Kind::Retry, QStringLiteral("\"%1\" takes no touch").arg(step.name)};
        if (!reaches(touched, target))
            return {Kind::Retry, QStringLiteral("\"%1\" is covered by %2")
                                     .arg(step.name, describe(coverOver(touched, target)))};
        pressAndRelease(touched, m_window, *point);
        return {Kind::Done, {}};
    }
    if (step.command == QLatin1String("row")) {
        if (alert)
            return {Kind::Failed, inTheWay};
        kit::TableView* table = topmostTable(m_window);
        if (!table)
            return {Kind::Retry, QStringLiteral("no visible table")};
        const int row = int(step.number);
        // A row past the end is retried, since the table may grow before the deadline.
        if (row >= table->numberOfRows(0))
            return {Kind::Retry,
                    QStringLiteral("the topmost table has %1 rows").arg(table->numberOfRows(0))};
        if (QString covered = coveredTable(table, m_window); !covered.isEmpty())
            return {Kind::Retry, covered};
        // The list scrolls the row to the top as far as it goes; then a finger taps its cell.
        table->scrollToRow({0, row});
        // Scrolling first puts the row where aimAt can find its cell on the window. A missing cell
        // or one out of sight is retried.
        kit::TableViewCell* cell = table->cellForRow({0, row});
        const auto point = cell ? aimAt(cell, m_window) : std::nullopt;
        if (!point)
            return {Kind::Retry, QStringLiteral("row %1 is not in sight").arg(row)};
        QWidget* touched = touchedAt(m_window, *point);
        if (!reaches(touched, cell))
            return {Kind::Retry, QStringLiteral("row %1 is covered by %2")
                                     .arg(row)
                                     .arg(touched ? describe(coverOver(touched, cell))
                                                  : QStringLiteral("nothing"))};
        pressAndRelease(touched, m_window, *point);
        return {Kind::Done, {}};
    }
    if (step.command == QLatin1String("swipe")) {
        if (alert)
            return {Kind::Failed, inTheWay};
        kit::TableView* table = topmostTable(m_window);
        const auto centre = table ? aimAt(table, m_window) : std::nullopt;
        if (!centre)
            return {Kind::Retry, QStringLiteral("no visible table")};
        if (QString covered = coveredTable(table, m_window); !covered.isEmpty())
            return {Kind::Retry, covered};
        // Across the part of the table on the window, from near one edge to near the other.
        QRect part(table->mapTo(&m_window, QPoint(0, 0)), table->size());
        for (const QWidget* a = table->parentWidget(); a && a != &m_window; a = a->parentWidget())
            part &= QRect(a->mapTo(&m_window, QPoint(0, 0)), a->size());
        part &= m_window.rect();
        const QPoint low(centre->x(), part.y() + part.height() - kSwipeInset);
        const QPoint high(centre->x(), part.top() + kSwipeInset);
        const bool up = step.name == QLatin1String("up");
        const QPoint from = up ? low : high;
        // The start point, not the centre, must reach the table, as every drag event goes to the
        // widget touched there.
        QWidget* touched = touchedAt(m_window, from);
        if (!reaches(touched, table))
            return {Kind::Retry, QStringLiteral("the table is covered by %1")
                                     .arg(touched ? describe(coverOver(touched, table))
                                                  : QStringLiteral("nothing"))};
        drag(touched, m_window, from, up ? high : low);
        return {Kind::Done, {}};
    }
    if (step.command == QLatin1String("type")) {
        if (alert)
            return {Kind::Failed, inTheWay};
        // A disabled or read-only field fails at once. Focus and selectAll come first so that the
        // new text replaces the old. An empty text sends a Backspace to a kit::TextField, and
        // insert with empty text deletes the selection of a plain QLineEdit.
        if (QLineEdit* field = findField(m_window, step.name)) {
            if (!field->isEnabled() || field->isReadOnly())
                return {Kind::Failed,
                        QStringLiteral("the field \"%1\" does not take text").arg(step.name)};
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            if (auto* textField = qobject_cast<kit::TextField*>(field)) {
                if (step.text.isEmpty()) {
                    QKeyEvent del(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
                    QApplication::sendEvent(textField, &del);
                } else {
                    textField->typeText(step.text);
                }
            } else {
                field->insert(step.text);
            }
            return {Kind::Done, {}};
        }
        return {Kind::Retry, QStringLiteral("no visible text field named \"%1\"").arg(step.name)};
    }
    return {Kind::Failed, QStringLiteral("unknown step")};
}

// The text is masked with kHiddenText unless the field is found and shows its text normally. A
// field that is not found yet is masked too, and an empty text is never masked.
QString ScriptRunner::shownSource(const Step& step) const {
    if (step.command != QLatin1String("type") || step.text.isEmpty())
        return step.source;
    const QLineEdit* field = findField(m_window, step.name);
    if (field && field->echoMode() == QLineEdit::Normal)
        return step.source;
    return QStringLiteral("type %1 %2").arg(step.name, kHiddenText);
}

void ScriptRunner::finish(int status, const QString& message) {
    // The callback is moved out and cleared before it is called, so a finish from inside it, or
    // any later one, does nothing.
    if (auto onFinished = std::move(m_onFinished)) {
        m_onFinished = nullptr;
        onFinished(status, message);
    }
}

// Alert texts come first, then the shown widgets from the top down. A field counts only when its
// echo mode is Normal and a HUD only while showing. Coverage is not checked, so text under a popup
// counts. Empty strings are dropped.
QStringList ScriptRunner::visibleTexts(kit::Window& window) {
    QStringList texts;
    if (auto alert = kit::AlertView::visibleAlert())
        texts << alert->title() << alert->message() << alert->buttons();
    for (QWidget* w : topDown(window)) {
        if (!shown(w, window))
            continue;
        if (auto* field = qobject_cast<QLineEdit*>(w)) {
            if (field->echoMode() == QLineEdit::Normal)
                texts << field->text();
        } else if (auto* hud = qobject_cast<kit::ProgressHud*>(w)) {
            if (hud->isShowing())
                texts << hud->labelText();
        } else {
            const QString title = visibleTitle(w);
            if (!title.isEmpty())
                texts << title;
        }
    }
    texts.removeAll(QString());
    return texts;
}

QWidget* ScriptRunner::findControl(kit::Window& window, const QString& name) {
    for (QWidget* w : topDown(window)) {
        if (!shown(w, window))
            continue;
        // The first shown widget, from the top down, whose objectName or trimmed title equals
        // name. Titles are compared only for a non-empty name.
        if (w->objectName() == name || (!name.isEmpty() && visibleTitle(w).trimmed() == name))
            return w;
    }
    return nullptr;
}
