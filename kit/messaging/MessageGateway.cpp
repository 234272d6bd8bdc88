#include "kit/messaging/MessageGateway.h"

#include "kit/foundation/Clock.h"
#include "kit/foundation/Log.h"
#include "kit/foundation/Value.h"
#include "kit/net/HttpEngine.h"
#include "kit/net/HttpOperation.h"

#include <memory>

namespace kit {

namespace {

QByteArray& testAddress() {
    static QByteArray address;
    return address;
}

std::function<QString()>& senderProvider() {
    static std::function<QString()> provider;
    return provider;
}

// One send: finishes once every recipient's request has been answered or given up.
struct Delivery {
    int pending = 0;
    bool allTaken = true;
    MessageGateway::Completion onDone;

    void recipientDone(bool taken) {
        allTaken = allTaken && taken;
        if (--pending == 0)
            finish();
    }
    void finish() {
        // Always from the run loop, so the caller never sees its completion before send returns.
        RunLoop::post([onDone = std::move(onDone), taken = allTaken] {
            if (onDone)
                onDone(taken);
        });
    }
};

// One recipient's request, shared by its two handlers. The queue releases both handlers once
// the transfer has ended; when neither was called (a status outside both of their ranges),
// the last release counts the recipient as not taken.
struct Recipient {
    std::shared_ptr<Delivery> delivery;
    bool answered = false;

    void answer(bool taken) {
        if (answered)
            return;
        answered = true;
        delivery->recipientDone(taken);
    }
    ~Recipient() { answer(false); }
};

} // namespace

QByteArray MessageGateway::address() {
    return testAddress().isEmpty() ? QByteArray(EVREMOTE_MESSAGE_GATEWAY) : testAddress();
}

void MessageGateway::setAddressForTesting(const QByteArray& address) {
    testAddress() = address;
}

void MessageGateway::setSenderNumberProvider(std::function<QString()> provider) {
    senderProvider() = std::move(provider);
}

QString MessageGateway::senderNumber() {
    return senderProvider() ? senderProvider()() : QString();
}

QByteArray MessageGateway::requestBody(const QString& recipient, const QString& body,
                                       const QString& sender) {
    Dictionary fields{{QStringLiteral("recipient"), recipient},
                      {QStringLiteral("body"), body.isNull() ? QStringLiteral("") : body}};
    if (!sender.isEmpty())
        fields.insert(QStringLiteral("sender"), sender);
    return Value(std::move(fields)).toJson();
}

void MessageGateway::send(const TextMessage& message, Completion onDone) {
    auto delivery = std::make_shared<Delivery>();
    delivery->onDone = std::move(onDone);
    if (message.recipients.isEmpty()) {
        delivery->allTaken = false;
        delivery->finish();
        return;
    }
    delivery->pending = int(message.recipients.size());
    const QString sender = senderNumber();
    for (const QString& to : message.recipients) {
        HttpRequest request;
        request.method = "POST";
        request.url = address();
        request.headers.push_back({"Content-Type", "application/json; charset=utf-8"});
        request.body = requestBody(to, message.body, sender);
        // No answer within kTimeout, however slowly it comes, counts as not delivered.
        request.idleTimeout = kTimeout;
        request.transferTimeout = kTimeout;
        auto operation = HttpOperation::make(std::move(request));
        auto recipient = std::make_shared<Recipient>();
        recipient->delivery = delivery;
        operation->setCompletionHandler(
            [recipient](const HttpResponse&) { recipient->answer(true); });
        operation->setFailureHandler([recipient, to](const HttpError& error) {
            qCInfo(lcNet).noquote()
                << "text message to" << to << "not taken:" << error.code << error.description;
            recipient->answer(false);
        });
        HttpEngine::shared().enqueue(std::move(operation));
    }
}

} // namespace kit
