#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kit {

// A system alert: title, message and buttons. One alert is on screen at a time; an alert shown
// while another is up waits until the earlier one has been closed. An alert without an action
// of its own that reads like one up or waiting (same title, message and buttons) is not shown
// again; once that one is closed, it can be. Main thread only.
class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    // onButton receives the index of the pressed button.
    static std::shared_ptr<AlertView> make(const QString& title, const QString& message,
                                           const QStringList& buttons,
                                           std::function<void(int)> onButton = {});
    virtual ~AlertView() = default;

    // Queues the alert; it becomes visible once no earlier alert is up. Does nothing for an
    // alert that is up or waiting, or that reads like one up or waiting (see above).
    void show();
    // Presses the button at index on the visible alert (the phone's script and tests).
    void press(int index);

    const QString& title() const { return m_title; }
    const QString& message() const { return m_message; }
    const QStringList& buttons() const { return m_buttons; }
    bool isVisible() const { return m_visible; }

    // The visible alert, or nothing.
    static std::shared_ptr<AlertView> visibleAlert();
    // Observes every alert as it is shown (queued), for tests and the phone's script.
    static void setShowObserver(std::function<void(const AlertView&)> observer);
    // Tests: closes every alert and forgets the queue.
    static void dismissAll();

protected:
    AlertView(QString title, QString message, QStringList buttons,
              std::function<void(int)> onButton);

private:
    friend struct AlertViewAccess;
    QString m_title;
    QString m_message;
    QStringList m_buttons;
    std::function<void(int)> m_onButton;
    bool m_visible = false;
};

} // namespace kit
