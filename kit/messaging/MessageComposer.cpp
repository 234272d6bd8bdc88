/*
 * Builds the text-message screen in code and keeps the recipients and body in members that mirror
 * its two fields, so setters and user edits both work before and after the view is loaded.
 * loadView makes the widgets, wires their signals to the private handlers and keeps QPointers that
 * every other method checks before use. send and cancel both end in finish, which reports one
 * result to the weakly held delegate, and updateControls derives every enabled and read-only state
 * from m_sending, m_finished and the recipients.
 */
#include "kit/messaging/MessageComposer.h"

#include "kit/components/ProgressHud.h"
#include "kit/messaging/MessageGateway.h"
#include "kit/ui/Button.h"
#include "kit/ui/Device.h"
#include "kit/ui/Font.h"
#include "kit/ui/Label.h"
#include "kit/ui/NavigationBar.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "kit/ui/Window.h"

#include <QPainter>
#include <QRegularExpression>

#include <utility>

namespace kit {

namespace {

// Top of the content under the status bar and navigation bar; the recipients row starts here.
constexpr int kBarBottom = Window::kStatusBarHeight + NavigationBar::kHeight;
constexpr int kRowHeight = 44;
constexpr int kMargin = 15;
constexpr int kInputBarHeight = 50;
constexpr int kFieldHeight = 34;
constexpr int kSendWidth = 56;
const QColor kHairline(200, 199, 204);
const QColor kInputBar(247, 247, 247);
const QColor kSecondaryText(142, 142, 147);
const QColor kSystemBlue(0, 122, 255);

// The composer's view: white, with the recipients row under the bar and the input bar at the
// bottom; its parts are laid out whenever it is resized.
class ComposerView : public QWidget {
public:
    ComposerView() { setObjectName(QStringLiteral("MessageComposer")); }

    NavigationBar* bar = nullptr;
    Label* toLabel = nullptr;
    TextField* recipients = nullptr;
    Label* caption = nullptr;
    TextField* body = nullptr;
    Button* send = nullptr;

protected:
    // The bar spans the top, the label keeps its natural width and the recipients field fills the
    // rest of its row, 5 points in from top and bottom.
    void resizeEvent(QResizeEvent*) override {
        const int w = width();
        const int h = height();
        bar->setGeometry(0, 0, w, kBarBottom);
        toLabel->setGeometry(kMargin, kBarBottom, toLabel->sizeHint().width(), kRowHeight);
        const int fieldLeft = toLabel->geometry().right() + 4;
        recipients->setGeometry(fieldLeft, kBarBottom + 5, w - fieldLeft - kMargin,
                                kRowHeight - 10);
        caption->setGeometry(0, kBarBottom + kRowHeight + 10, w, 20);
        const int barTop = h - kInputBarHeight;
        // The body is centred in the input bar ((50 - 34) / 2 = 8) and leaves room for the button:
        // at a width of 320 it spans 8 to 258 and the button 260 to 316.
        body->setGeometry(8, barTop + (kInputBarHeight - kFieldHeight) / 2, w - 8 - kSendWidth - 6,
                          kFieldHeight);
        send->setGeometry(w - kSendWidth - 4, barTop, kSendWidth, kInputBarHeight);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        // A half-point hairline along the bottom edge of the recipients row.
        p.fillRect(QRectF(0, kBarBottom + kRowHeight - 0.5, width(), 0.5), kHairline);
        const int barTop = height() - kInputBarHeight;
        p.fillRect(QRect(0, barTop, width(), kInputBarHeight), kInputBar);
        p.fillRect(QRectF(0, barTop, width(), 0.5), kHairline);
    }
};

QStringList parseRecipients(const QString& text) {
    // Splits on runs of ASCII or full-width commas and semicolons, the enumeration comma and
    // whitespace, dropping empty parts: "a, b；c" gives three entries and blank text none.
    static const QRegularExpression separators(QStringLiteral("[,，;；、\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

} // namespace

bool MessageComposer::canSendText() {
    return Device::canSendText();
}

MessageComposer::MessageComposer() : m_tint(kSystemBlue) {
    navigationItem().setTitle(QStringLiteral("新信息"));
}

MessageComposer::~MessageComposer() = default;

void MessageComposer::setMessageComposeDelegate(std::weak_ptr<MessageComposerDelegate> delegate) {
    m_delegate = std::move(delegate);
}

std::shared_ptr<MessageComposerDelegate> MessageComposer::messageComposeDelegate() const {
    return m_delegate.lock();
}

// Before the view exists only the member changes and loadView copies it into the field; the send
// button depends on the recipients, so its state is recomputed.
void MessageComposer::setRecipients(const QStringList& recipients) {
    m_recipients = recipients;
    if (m_recipientsField)
        m_recipientsField->setText(recipients.join(QStringLiteral(", ")));
    updateControls();
}

// No updateControls here: the body decides no control's state.
void MessageComposer::setBody(const QString& body) {
    m_body = body;
    if (m_bodyField)
        m_bodyField->setText(body);
}

void MessageComposer::setNavigationBarTintColor(const QColor& color) {
    // An invalid colour resets the tint to the default blue. The bar is searched for only once the
    // view is loaded, so an earlier call just stores the tint for loadView.
    m_tint = color.isValid() ? color : kSystemBlue;
    if (m_cancelButton) {
        m_cancelButton->setTitleColor(m_tint);
        m_cancelButton->setTitleColor(kSecondaryText, ControlState::Disabled);
    }
    if (auto* bar = isViewLoaded() ? view()->findChild<NavigationBar*>() : nullptr)
        bar->setTintColor(m_tint);
}

void MessageComposer::loadView() {
    auto* v = new ComposerView;
    v->resize(Screen::bounds());

    // The bar keeps the platform's own light look whatever the application set for its bars.
    v->bar = new NavigationBar(v);
    v->bar->setBarTintColor(QColor());
    v->bar->setTitleTextColor(QColor());
    v->bar->setTintColor(m_tint);
    auto* cancel = new Button;
    cancel->setObjectName(QStringLiteral("messageCancel"));
    cancel->setSystemType(true);
    cancel->setFont(systemFont(17));
    cancel->setTitle(QStringLiteral("取消"));
    cancel->resize(cancel->sizeHint().width(), kRowHeight);
    m_cancelButton = cancel;
    navigationItem().setRightBarButtonItem(BarButtonItem::customView(cancel));
    v->bar->setItem(&navigationItem(), {}, {});

    v->toLabel = new Label(QStringLiteral("收件人："), v);
    v->toLabel->setFont(systemFont(15));
    v->toLabel->setTextColor(kSecondaryText);

    v->recipients = new TextField(v);
    v->recipients->setObjectName(QStringLiteral("messageRecipients"));
    v->recipients->setFont(systemFont(15));
    v->recipients->setStyleSheet(
        QStringLiteral("QLineEdit { border: none; background: transparent; color: #007aff; }"));
    // Shown joined by ", ", which parseRecipients splits apart again when the user edits the
    // field.
    v->recipients->setText(m_recipients.join(QStringLiteral(", ")));
    m_recipientsField = v->recipients;

    v->caption = new Label(QStringLiteral("短信"), v);
    v->caption->setFont(systemFont(12));
    v->caption->setTextColor(kSecondaryText);
    v->caption->setAlignment(Qt::AlignCenter);

    v->body = new TextField(v);
    v->body->setObjectName(QStringLiteral("messageBody"));
    v->body->setFont(systemFont(16));
    v->body->setPlaceholderText(QStringLiteral("短信"));
    v->body->setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; border: 1px solid #c8c7cc; border-radius: 16px; "
        "padding: 0 10px; color: black; }"));
    v->body->setText(m_body);
    m_bodyField = v->body;

    v->send = new Button(v);
    v->send->setObjectName(QStringLiteral("messageSend"));
    v->send->setSystemType(true);
    v->send->setFont(boldSystemFont(17));
    v->send->setTitle(QStringLiteral("发送"));
    v->send->setTitleColor(kSystemBlue);
    v->send->setTitleColor(kSecondaryText, ControlState::Disabled);
    m_sendButton = v->send;

    // Each connection has its sending widget as context, so Qt drops it when that widget is
    // destroyed.
    QObject::connect(v->recipients, &QLineEdit::textEdited, v->recipients,
                     weakCallback(&MessageComposer::recipientsEdited));
    QObject::connect(v->body, &QLineEdit::textEdited, v->body,
                     weakCallback(&MessageComposer::bodyEdited));
    QObject::connect(v->send, &Button::touchUpInside, v->send,
                     weakCallback(&MessageComposer::send));
    QObject::connect(cancel, &Button::touchUpInside, cancel,
                     weakCallback(&MessageComposer::cancel));

    // setView comes first: setNavigationBarTintColor finds the bar only once isViewLoaded is true,
    // and updateControls needs the stored widget pointers to set the starting states.
    setView(v);
    setNavigationBarTintColor(m_tint);
    updateControls();
}

// The parsed list is not written back, so the field keeps what the user typed.
void MessageComposer::recipientsEdited(const QString& text) {
    m_recipients = parseRecipients(text);
    updateControls();
}

void MessageComposer::bodyEdited(const QString& text) {
    m_body = text;
}

void MessageComposer::viewWillAppear(Animated animated) {
    ViewController::viewWillAppear(animated);
    Application& application = Application::shared();
    // Only the first appearance records the presenter's style; a second one before disappearing
    // would otherwise save Default and restore that.
    if (!m_presenterStatusBarStyle)
        m_presenterStatusBarStyle = application.statusBarStyle();
    application.setStatusBarStyle(StatusBarStyle::Default);
}

void MessageComposer::viewWillDisappear(Animated animated) {
    ViewController::viewWillDisappear(animated);
    // std::exchange clears the saved style while restoring it, so a second disappearance leaves
    // the status bar alone.
    if (m_presenterStatusBarStyle)
        Application::shared().setStatusBarStyle(*std::exchange(m_presenterStatusBarStyle, {}));
}

void MessageComposer::send() {
    if (m_sending || m_finished)
        return;
    // Set before updateControls so both buttons are disabled and the fields read-only for the
    // whole send.
    m_sending = true;
    updateControls();
    if (isViewLoaded()) {
        m_hud = ProgressHud::showHUDAddedTo(view(), Animated::Yes);
        m_hud->setLabelText(QStringLiteral("正在发送..."));
    }
    // The composer stays until the carrier has answered.
    auto self = std::static_pointer_cast<MessageComposer>(shared_from_this());
    MessageGateway::send({m_recipients, m_body}, [self](bool taken) {
        self->m_sending = false;
        // Hidden without animation because the delegate may dismiss the screen as soon as finish
        // reports.
        if (self->m_hud)
            self->m_hud->hide(Animated::No);
        self->finish(taken ? MessageComposeResult::Sent : MessageComposeResult::Failed);
    });
}

void MessageComposer::cancel() {
    // A session whose message is with the gateway therefore always ends as Sent or Failed.
    if (m_sending || m_finished)
        return;
    finish(MessageComposeResult::Cancelled);
}

void MessageComposer::finish(MessageComposeResult result) {
    // Guarantees a single report however often finish is reached.
    if (m_finished)
        return;
    m_finished = true;
    updateControls();
    auto keep = shared_from_this(); // the delegate usually dismisses, and so releases, the composer
    // Without a live delegate the result goes nowhere, but the session still counts as finished.
    if (auto delegate = m_delegate.lock())
        delegate->messageComposerDidFinish(*this, result);
}

void MessageComposer::updateControls() {
    // Send also needs one entry that is not blank after trimming: ["", " "] leaves it disabled,
    // ["", "123"] enables it.
    const bool open = !m_sending && !m_finished;
    bool hasRecipient = false;
    for (const QString& recipient : m_recipients)
        hasRecipient = hasRecipient || !recipient.trimmed().isEmpty();
    if (m_sendButton)
        m_sendButton->setEnabled(open && hasRecipient);
    if (m_cancelButton)
        m_cancelButton->setEnabled(open);
    if (m_recipientsField)
        m_recipientsField->setReadOnly(!open);
    if (m_bodyField)
        m_bodyField->setReadOnly(!open);
}

} // namespace kit
