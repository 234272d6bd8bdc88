#pragma once

// Helpers of the tests of the text-message family and its screens (tests/app): the fixture
// stores a vehicle and points the message gateway at the scripted server.

#include "tests/support/AppFixture.h"

#include "app/SmsFallbackViewController.h"

#include "kit/foundation/NotificationCenter.h"
#include "kit/foundation/Value.h"
#include "kit/messaging/MessageComposer.h"
#include "kit/messaging/MessageGateway.h"
#include "kit/ui/Device.h"
#include "service/KJUTilePrject.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace sms_testing {

// The keys every service call carries besides its record's own.
inline QSet<QString> withCommonKeys(QSet<QString> keys) {
    return keys + QSet<QString>{"requetType", "requestApi", "deviceType", "date"};
}

inline QSet<QString> keysOf(const kit::Value& dictionary) {
    QSet<QString> keys;
    for (const QString& key : dictionary.dictionary().keys())
        keys << key;
    return keys;
}

class SmsFixture : public testing_support::AppFixture {
protected:
    static constexpr const char* kGatewayPath = "/sim/sms";

    void SetUp() override {
        AppFixture::SetUp();
        kit::Device::setCanSendText(true);
        kit::MessageGateway::setAddressForTesting(server().url(kGatewayPath));
        for (const char* name : {"HiddenNavigationBar", "ShowNavigationBar"}) {
            const QString key = QString::fromLatin1(name);
            kit::NotificationCenter::defaultCenter().addObserver(
                m_observer, key, [this, key](const kit::Notification&) { m_posted << key; });
        }
    }

    // A logged-in user's vehicle as the login and the dashboard leave it in the store.
    static void storeVehicle(const kit::Value& connectType = "1",
                             const kit::Value& simCode = "1064899000001") {
        store(KJPreferenceKey::userID, 10001);
        store(KJPreferenceKey::autoID, 2001);
        store(KJPreferenceKey::devicePID, "865312040020001");
        store(KJPreferenceKey::phone, "13800138000");
        store(KJPreferenceKey::connectType, connectType);
        store(KJPreferenceKey::simCode, simCode);
    }
    static void store(const QString& key, const kit::Value& value) {
        KJUTilePrject::saveDataToUserDefaulter(value, key);
    }

    // Notification names of the two bar notifications, in the order posted.
    QStringList posted() const { return m_posted; }

private:
    std::shared_ptr<int> m_observer = std::make_shared<int>();
    QStringList m_posted;
};

} // namespace sms_testing
