/*
 * Sends every user edit of this one-line field through a single replace step, which checks the
 * length limit and asks the delegate before the text changes. Key presses, input method commits
 * and scripted typing each work out a range (the selection, or the cursor with zero length) and
 * the text to put there, then call replace; a refused change leaves the text as it was. Focus
 * changes and the return key are reported to the delegate, which is held weakly and skipped once
 * it is gone.
 */
#include "kit/ui/TextField.h"

#include "kit/ui/Font.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>

namespace kit {

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
    setFont(systemFont(15));
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

void TextField::setSecureTextEntry(bool secure) {
    setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal);
}

void TextField::becomeFirstResponder() {
    setFocus(Qt::OtherFocusReason);
}

void TextField::resignFirstResponder() {
    if (hasFocus())
        clearFocus();
}

bool TextField::isFirstResponder() const {
    return hasFocus();
}

// With no live delegate, every change is allowed.
bool TextField::shouldChange(int location, int length, const QString& replacement) {
    if (auto d = m_delegate.lock())
        return d->textFieldShouldChangeCharacters(*this, location, length, replacement);
    return true;
}

bool TextField::replace(int location, int length, const QString& replacement) {
    // The length limit is checked before the delegate is asked, so the delegate never sees a
    // change the limit would refuse. With maxLength 5 and text "abcd", replacing one character
    // with "xy" gives 4 - 1 + 2 = 5 and passes; "xyz" gives 6 and is refused.
    if (maxLength() > 0 && text().size() - length + replacement.size() > maxLength())
        return false;
    if (!shouldChange(location, length, replacement))
        return false;
    QString t = text();
    t.replace(location, length, replacement);
    // setText() keeps no undo history; the cursor goes after the replacement.
    setText(t);
    setCursorPosition(location + int(replacement.size()));
    // setText() emits textChanged but not textEdited, so the user-edit signal is sent here by
    // hand.
    emit textEdited(t);
    return true;
}

int TextField::typeText(const QString& text) {
    int accepted = 0;
    // Each character is a separate replace. A refused character leaves any selection in place, so
    // the next character replaces that selection instead.
    for (const QChar c : text) {
        int start = cursorPosition();
        int length = 0;
        if (hasSelectedText()) {
            start = selectionStart();
            length = int(selectedText().size());
        }
        if (replace(start, length, QString(c)))
            ++accepted;
    }
    return accepted;
}

bool TextField::pressReturn() {
    emit returnPressed();
    if (auto d = m_delegate.lock())
        return d->textFieldShouldReturn(*this);
    return true;
}

void TextField::keyPressEvent(QKeyEvent* event) {
    if (isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    // The range that every editing key below acts on: the selection when there is one, else an
    // empty range at the cursor.
    int start = cursorPosition();
    int length = 0;
    if (hasSelectedText()) {
        start = selectionStart();
        length = int(selectedText().size());
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The key is consumed whatever the delegate answers.
        pressReturn();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        // Newlines are dropped to keep the field on one line. The whole paste is accepted or
        // refused as one change.
        replace(start, length, QApplication::clipboard()->text().remove(QLatin1Char('\n')));
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Cut)) {
        // Cutting is refused in password echo modes, so hidden text never reaches the clipboard.
        // The clipboard is written only when the deletion was allowed.
        if (length > 0 && echoMode() == QLineEdit::Normal) {
            const QString cut = selectedText();
            if (replace(start, length, QString()))
                QApplication::clipboard()->setText(cut);
        }
        event->accept();
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        // With no selection, Backspace takes the character before the cursor and Delete the one
        // after it; at the start or the end there is nothing to take. Cursor at 3 with Backspace
        // gives replace(2, 1, "").
        if (length == 0) {
            if (key == Qt::Key_Backspace && start > 0) {
                start -= 1;
                length = 1;
            } else if (key == Qt::Key_Delete && start < text().size()) {
                length = 1;
            }
        }
        if (length > 0)
            replace(start, length, QString());
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Printable text without Control or Meta is typed; shortcuts fall through to QLineEdit.
    if (!typed.isEmpty() && typed.at(0).isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        replace(start, length, typed);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event); // cursor movement, selection, copy
}

void TextField::inputMethodEvent(QInputMethodEvent* event) {
    // Composing text alone is left to QLineEdit to show; only committed text is an edit.
    if (event->commitString().isEmpty() && event->replacementLength() == 0) {
        QLineEdit::inputMethodEvent(event); // preedit only
        return;
    }
    // replacementStart is relative to the cursor: with the cursor at 5, start -2 and length 2, the
    // commit replaces [3, 5).
    int start = cursorPosition() + event->replacementStart();
    int length = event->replacementLength();
    // A commit with no replacement range of its own replaces the selection.
    if (hasSelectedText() && length == 0) {
        start = selectionStart();
        length = int(selectedText().size());
    }
    replace(start, length, event->commitString());
    event->accept();
}

void TextField::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (auto d = m_delegate.lock())
        d->textFieldDidBeginEditing(*this);
}

void TextField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (auto d = m_delegate.lock())
        d->textFieldDidEndEditing(*this);
}

} // namespace kit
