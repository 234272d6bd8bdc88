#pragma once

#include "kit/ui/Application.h"
#include "kit/ui/ViewController.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kit {

class Button;
class MessageComposer;
class ProgressHud;
class TextField;

// How a composer session ended, with the platform's numbers.
enum class MessageComposeResult : int { Cancelled = 0, Sent = 1, Failed = 2 };

// Told once how a composer session ended. Held weakly by the composer.
class MessageComposerDelegate {
public:
    virtual ~MessageComposerDelegate() = default;
    virtual void messageComposerDidFinish(MessageComposer& composer,
                                          MessageComposeResult result) = 0;
};

// The phone's text-message composer: a screen presented over the window with a bar ("新信息",
// "取消"), the recipients and an editable body with its "发送" button. Send hands the message to
// the MessageGateway and shows "正在发送..." meanwhile; the delegate then hears Sent when the
// network took it and Failed when it did not; Cancel reports Cancelled at once. The delegate
// hears exactly one result per composer, and dismissing the composer is its business. While
// the composer is on screen the status bar is dark. Make it with std::make_shared; main thread
// only.
class MessageComposer : public ViewController {
public:
    // Whether the phone can send text messages at all (the simulated device's setting).
    static bool canSendText();

    MessageComposer();
    ~MessageComposer() override;

    void setMessageComposeDelegate(std::weak_ptr<MessageComposerDelegate> delegate);
    std::shared_ptr<MessageComposerDelegate> messageComposeDelegate() const;

    // Recipients as given (an empty number stays an entry); the user may edit them.
    const QStringList& recipients() const { return m_recipients; }
    void setRecipients(const QStringList& recipients);
    // The body as given (nothing reads as empty); the user may edit it.
    const QString& body() const { return m_body; }
    void setBody(const QString& body);

    // The colour of the bar's buttons (the platform's blue by default).
    QColor navigationBarTintColor() const { return m_tint; }
    void setNavigationBarTintColor(const QColor& color);

    // The "发送" button's action: hands the message to the gateway. Ignored while a message is
    // on its way and once the session has ended.
    void send();
    // The "取消" button's action: ends the session as Cancelled. Ignored while sending.
    void cancel();

    bool isSending() const { return m_sending; }
    bool hasFinished() const { return m_finished; }

protected:
    void loadView() override;
    void viewWillAppear(Animated animated) override;
    void viewWillDisappear(Animated animated) override;

private:
    void recipientsEdited(const QString& text);
    void bodyEdited(const QString& text);
    void finish(MessageComposeResult result);
    void updateControls();

    std::weak_ptr<MessageComposerDelegate> m_delegate;
    QStringList m_recipients;
    QString m_body;
    QColor m_tint;
    bool m_sending = false;
    bool m_finished = false;
    std::optional<StatusBarStyle> m_presenterStatusBarStyle;
    QPointer<TextField> m_recipientsField;
    QPointer<TextField> m_bodyField;
    QPointer<Button> m_sendButton;
    QPointer<Button> m_cancelButton;
    QPointer<ProgressHud> m_hud;
};

} // namespace kit
