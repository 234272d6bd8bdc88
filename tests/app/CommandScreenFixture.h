#pragma once

// The fixture of the climate and pre-heat screen tests: a logged-in user's vehicle in the store
// (user "u1", vehicle 2001, device "T-1", phone 13800138000), and every answer handled within its
// own test, never by the next one's alerts.

#include "tests/support/AppFixture.h"

#include "service/KJUTilePrject.h"

namespace testing_support {

class CommandScreenFixture : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("u1"), KJPreferenceKey::userID);
        KJUTilePrject::saveDataToUserDefaulter(2001, KJPreferenceKey::autoID);
        KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("T-1"), KJPreferenceKey::devicePID);
        KJUTilePrject::saveDataToUserDefaulter(QStringLiteral("13800138000"),
                                               KJPreferenceKey::phone);
    }
    void TearDown() override {
        EXPECT_TRUE(waitUntil(engineIdle));
        clock().runPending();
        AppFixture::TearDown();
    }
};

} // namespace testing_support
