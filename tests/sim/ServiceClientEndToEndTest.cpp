// The application's service client against a freshly started evremote-sim: the same records,
// dispatcher and HTTP engine that the screens use, over a real loopback connection.

#include "kit/ui/AlertView.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKRequest.h"
#include "service/VKSession.h"
#include "tests/support/FoundationFixture.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/Seams.h"
#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>

namespace {

using kit::Value;
using testing_support::pumpUntil;
using testing_support::SimProcess;

// Drives the client's request records through VKRequest's shared dispatcher against a simulator
// process started for each test. SetUp starts the simulator, points the service base URL at it,
// gives the session its user name from the fixture's userName field and collects the message of
// every alert shown. TearDown waits for the engine to go idle before undoing those seams and
// stopping the process. send() pumps the event loop until one of the two callbacks fires. report()
// and startCharging() build their records from values saved in preferences, so a test must save
// the auto ID and device PID before calling them.
class ServiceClientEndToEnd : public testing_support::FoundationFixture {
protected:
    void SetUp() override {
        FoundationFixture::SetUp();
        SimProcess::Options options;
        options.binary = EVREMOTE_SIM_BINARY;
        std::string error;
        sim = SimProcess::start(options, &error);
        // A fatal failure here stops gtest from running the test body, so the body may use sim
        // without checking it for null.
        ASSERT_TRUE(sim) << error;
        setVKServiceBaseURLForTesting(QString::fromStdString(sim->serviceUrl()));
        // The lambda reads the field each time it is called, so setting userName after login takes
        // effect without reinstalling the provider.
        VKSession::setUserNameProvider([this] { return userName; });
        kit::AlertView::setShowObserver(
            [this](const kit::AlertView& alert) { alerts << alert.message(); });
    }

    void TearDown() override {
        // Waiting for the engine to go idle first keeps an unfinished transfer from outliving the
        // seams and the simulator that are torn down next.
        EXPECT_TRUE(pumpUntil(testing_support::engineIdle));
        kit::AlertView::setShowObserver({});
        kit::AlertView::dismissAll();
        testing_support::resetServiceSeams();
        // The simulator stops only after the seams are reset, so the base URL no longer points at
        // a dead port.
        sim.reset();
        FoundationFixture::TearDown();
    }

    // Sends the record and waits for its answer; the decoded answer, nothing on a failure.
    Value send(const VKBaseRequestModel& record) {
        // Both callbacks capture these locals by reference. If pumpUntil gives up, answer stays a
        // default Value and the EXPECT below records the timeout.
        bool ended = false;
        Value answer;
        VKRequest::shareInstance().requestWithParamter(
            record, nullptr,
            [&](const Value& a) {
                answer = a;
                ended = true;
            },
            [&](const VKError& error) {
                // The failure path still sets ended, so a failed transfer ends the pump at once
                // instead of waiting for the timeout.
                ADD_FAILURE() << "transfer failed: " << error.description.toStdString();
                ended = true;
            });
        EXPECT_TRUE(pumpUntil([&] { return ended; }));
        return answer;
    }

    Value report() {
        KJAutoIDReuqest record; // as the dashboard fills it
        record.setVehicleCtxtInfo_autoID(
            KJUTilePrject::receiveValueForKey(KJPreferenceKey::autoID));
        // The report sits in the same resultTypper/typedObject nesting that the test unwraps for
        // the login and lookup answers.
        return send(record)["resultTypper"]["typedObject"];
    }

    Value startCharging() {
        KJChargingRequest record; // path with the stored "userID", body with the stored ids
        record.setVehicleSMSContextInfo_devicePID(
            KJUTilePrject::receiveValueForKey(KJPreferenceKey::devicePID));
        return send(record);
    }

    std::unique_ptr<SimProcess> sim;
    QString userName;
    QStringList alerts;
};

TEST_F(ServiceClientEndToEnd, LogsInLooksUpListsReportsAndCommands) {
    // Login, as the login screen sends it.
    VKLoginRequest login;
    login.setLoginCtxtInfo_userName(QStringLiteral("demo"));
    login.setLoginCtxtInfo_userPassword(QStringLiteral("demo1234"));
    const auto loginAnswer = send(login)["resultTypper"];
    // The type and both result codes are asserted before any account field is read, so a refused
    // login stops the test here instead of saving empty ids.
    ASSERT_EQ(loginAnswer["objectType"].intValue(), 1);
    const auto account = loginAnswer["typedObject"];
    ASSERT_EQ(account["resultCode"].intValue(), 1);
    ASSERT_EQ(account["resultDetailsCode"].intValue(), 4);
    // Set only after login succeeds, so the name provider returns this name for the requests that
    // follow.
    userName = QStringLiteral("demo");
    // Saved so that report() and startCharging() read this account's vehicle and user from
    // preferences.
    KJUTilePrject::saveDataToUserDefaulter(account["mobileAutoId"], KJPreferenceKey::autoID);
    KJUTilePrject::saveDataToUserDefaulter(account["userId"], KJPreferenceKey::userID);

    // The vehicle lookup.
    VKAutoIDSearchDataRequest lookup;
    lookup.setVehicleCtxtInfo_autoID(account["mobileAutoId"]);
    const auto vehicle = send(lookup)["resultTypper"]["typedObject"];
    ASSERT_EQ(vehicle["resultCode"].intValue(), 1);
    ASSERT_EQ(vehicle["resultDetailsCode"].intValue(), 4);
    EXPECT_FALSE(vehicle["autoLicense"].text().isEmpty());
    KJUTilePrject::saveDataToUserDefaulter(vehicle["terminalPID"], KJPreferenceKey::devicePID);
    KJUTilePrject::saveDataToUserDefaulter(vehicle["simCode"], KJPreferenceKey::simCode);

    // Both list pages, the record kept and its page raised as the tab container does.
    VKCarListRequest list;
    const auto first = send(list)["resultTypper"]["typedObject"];
    // With 13 items and 10 on page one, page two must hold the remaining 3. The second send reuses
    // the same record with only pageNo changed.
    EXPECT_EQ(first["resultList"].list().size(), 10u);
    EXPECT_EQ(first["itemCount"].intValue(), 13);
    list.setVehicleCtxtInfo_pageArgument_pageNo(QStringLiteral("2"));
    const auto second = send(list)["resultTypper"]["typedObject"];
    EXPECT_EQ(second["resultList"].list().size(), 3u);
    EXPECT_EQ(second["itemCount"].intValue(), 13);

    // The latest report, a command, and the report an hour later.
    const auto before = report();
    // Values are compared through their text description, so a number sent as a string still
    // matches.
    EXPECT_EQ(before["currentSOC"].description(), QStringLiteral("124"));
    EXPECT_EQ(before["connectType"].description(), QStringLiteral("1"));
    EXPECT_FALSE(before["uploadTime"].text().isEmpty());

    const auto command = startCharging();
    EXPECT_EQ(command["statusCode"].description(), QStringLiteral("200"))
        << command.toJson().toStdString();

    // Moves the simulator's clock on by 3600 seconds. The next report must show a charging step, a
    // higher SOC and a new upload time.
    ASSERT_EQ(sim->advance(3600).status, 200);
    const auto after = report();
    EXPECT_EQ(after["chargingStep"].intValue(), 1);
    EXPECT_GT(after["currentSOC"].intValue(), before["currentSOC"].intValue());
    EXPECT_NE(after["uploadTime"].text(), before["uploadTime"].text());

    // A vehicle whose link is down refuses the command; its report says how it can be reached.
    KJUTilePrject::saveDataToUserDefaulter(Value(qint64(2003)), KJPreferenceKey::autoID);
    KJUTilePrject::saveDataToUserDefaulter(Value(QStringLiteral("865312040020003")),
                                           KJPreferenceKey::devicePID);
    const auto refused = startCharging();
    EXPECT_NE(refused["statusCode"].description(), QStringLiteral("200"));
    EXPECT_EQ(report()["connectType"].description(), QStringLiteral("3"));

    // Any alert shown during the whole flow was collected by the SetUp observer and fails the test
    // here.
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(u'\n').toStdString();
}

TEST_F(ServiceClientEndToEnd, ServiceFaultsReachTheFailureCallback) {
    // The fault makes login.do answer 503. addFault itself must answer 200 for the fault to be in
    // place before the login is sent.
    ASSERT_EQ(sim->addFault(R"({"path": "login.do", "kind": "status", "status": 503})").status,
              200);
    VKLoginRequest login;
    login.setLoginCtxtInfo_userName(QStringLiteral("demo"));
    login.setLoginCtxtInfo_userPassword(QStringLiteral("demo1234"));
    bool ended = false;
    int code = 0;
    VKRequest::shareInstance().requestWithParamter(
        login, nullptr,
        [&](const Value&) {
            ADD_FAILURE() << "a 503 answer reached requestFinish";
            ended = true;
        },
        [&](const VKError& error) {
            code = error.code;
            ended = true;
        });
    ASSERT_TRUE(pumpUntil([&] { return ended; }));
    // The HTTP status of the failed answer arrives as the error's code.
    EXPECT_EQ(code, 503);
}

} // namespace
