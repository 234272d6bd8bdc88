#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace kit {

// A text message as the composer hands it over.
struct TextMessage {
    QStringList recipients;
    QString body;
};

// The carrier of the simulated phone: delivers a sent text message by one HTTP "POST" per
// recipient to the compiled-in gateway address, with the JSON body
// {"recipient": ..., "body": ..., "sender": ...} ("sender" only when the phone has a number).
// The network took the message when every recipient's request was answered with a status from
// 200 to 299; any other status, a failed transfer or no answer within kTimeout means it did not.
// Main thread only; runs on the process's HTTP queue and never blocks.
class MessageGateway {
public:
    static constexpr std::chrono::seconds kTimeout{20};

    // The gateway's address: the compiled-in one, or the one a test set.
    static QByteArray address();
    // Tests: replaces the address (an empty one restores the compiled-in address).
    static void setAddressForTesting(const QByteArray& address);

    // The phone's own number, sent as "sender". The application installs a provider (it knows
    // which number the user gave); without one, or when it gives an empty text, no sender is sent.
    static void setSenderNumberProvider(std::function<QString()> provider);
    static QString senderNumber();

    // Hands message to the carrier. onDone runs exactly once, later (never before send
    // returns), on the main thread: true when the network took the message for every recipient,
    // false otherwise (a message without recipients is never taken).
    using Completion = std::function<void(bool taken)>;
    static void send(const TextMessage& message, Completion onDone);

    // The request body for one recipient (exposed for tests).
    static QByteArray requestBody(const QString& recipient, const QString& body,
                                  const QString& sender);
};

} // namespace kit
