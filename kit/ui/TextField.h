#pragma once

#include <QLineEdit>

#include <memory>

namespace kit {

class TextField;

// The field's delegate: asked before every change and at the return key, told when editing
// begins and ends. Defaults allow everything.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    // Whether the characters in [location, location + length) may become replacement.
    virtual bool textFieldShouldChangeCharacters(TextField&, int location, int length,
                                                 const QString& replacement) {
        (void)location, (void)length, (void)replacement;
        return true;
    }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual void textFieldDidEndEditing(TextField&) {}
};

// A one-line text field. Every edit by the user (typing, deleting, pasting, the input method)
// goes through the delegate's textFieldShouldChangeCharacters first; setText() from code does
// not. Usable as a Designer promoted widget.
class TextField : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool secureTextEntry READ isSecureTextEntry WRITE setSecureTextEntry)
public:
    explicit TextField(QWidget* parent = nullptr);

    // Held weakly: a delegate that no longer exists is not asked.
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) {
        m_delegate = std::move(delegate);
    }
    std::shared_ptr<TextFieldDelegate> delegate() const { return m_delegate.lock(); }

    bool isSecureTextEntry() const { return echoMode() == QLineEdit::Password; }
    void setSecureTextEntry(bool secure);

    // Focus, as the platform's first responder.
    void becomeFirstResponder();
    void resignFirstResponder();
    bool isFirstResponder() const;

    // Types text at the cursor, one character at a time through the delegate (the phone's
    // script and tests). Returns the number of characters the delegate let in.
    int typeText(const QString& text);
    // Presses the return key: asks the delegate; returns its answer.
    bool pressReturn();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool replace(int location, int length, const QString& replacement);
    bool shouldChange(int location, int length, const QString& replacement);
    std::weak_ptr<TextFieldDelegate> m_delegate;
};

} // namespace kit
