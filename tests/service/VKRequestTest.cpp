/*
 * Runs VKRequest end to end against a ScriptedServer. Each test builds a request record, sends it
 * with send() or sendAndWait(), and pumps the event loop until a handler has run. It then checks
 * what the server recorded (method, path, query, headers, body), the lines logged under the
 * "evremote.service" category, the order of callback and alert events, and the alert texts. SetUp
 * points the service base URL at the scripted server and installs seams for the user name,
 * preferred languages, cellular state, alert display and Qt message handling. TearDown first lets
 * every pending call finish and then undoes each seam, so no test leaks state into the next.
 */
#include "service/VKRequest.h"

#include "kit/ui/AlertView.h"
#include "kit/ui/Device.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKServiceOperation.h"
#include "service/VKSession.h"
#include "tests/support/FoundationFixture.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/Seams.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using namespace std::chrono_literals;
using kit::Value;
using testing_support::pumpUntil;
using testing_support::ScriptedResponse;
using testing_support::ScriptedServer;

namespace {

// Path prefix of every service call on the scripted server; expected paths are built by appending
// an action path such as "login.do" to it.
const QByteArray kServicePath = "/VEDIVUverirArorev/mobile/";

// Log lines of the service category, captured while a test runs.
QStringList g_serviceLog;

// Keeps only messages whose category is exactly "evremote.service"; every other message is dropped
// rather than passed on to the previous handler while a test runs.
void captureServiceLog(QtMsgType, const QMessageLogContext& context, const QString& message) {
    if (context.category && QByteArray(context.category) == "evremote.service")
        g_serviceLog << message;
}

// Tally for one send, shared by shared_ptr between the test and both callbacks so it outlives
// send(); the counters let a test prove that exactly one handler ran, and which one.
struct Call {
    int finishes = 0;
    int failures = 0;
    Value answer;
    VKError error;
    // True once either handler has run; used as the wait condition for pumpUntil.
    bool ended() const { return finishes + failures > 0; }
};

class VKRequestTest : public testing_support::FoundationFixture {
protected:
    void SetUp() override {
        FoundationFixture::SetUp();
        // Every VKRequest call in this fixture goes to the scripted server's URL under
        // kServicePath, never to the built-in base address.
        setVKServiceBaseURLForTesting(QString::fromLatin1(server.url(kServicePath)));
        // The provider reads the userName field each time it is called, so a test can change
        // userName between sends; it starts empty.
        VKSession::setUserNameProvider([this] { return userName; });
        kit::Device::setPreferredLanguages({QStringLiteral("zh-Hans")});
        kit::Device::setCellular(false);
        // Appends "alert" to events so its order relative to the callbacks' entries can be
        // checked, and stores title, message and comma-joined buttons as one "|"-separated string.
        kit::AlertView::setShowObserver([this](const kit::AlertView& alert) {
            events << QStringLiteral("alert");
            alerts.push_back(alert.title() + u'|' + alert.message() + u'|' +
                             alert.buttons().join(u','));
        });
        g_serviceLog.clear();
        // The previous handler is kept so TearDown can put it back.
        m_previousHandler = qInstallMessageHandler(captureServiceLog);
    }

    void TearDown() override {
        // Delayed responses are released first; otherwise calls still waiting on a long scripted
        // delay would keep the engine busy and the idle wait would time out.
        server.releaseDelays();
        EXPECT_TRUE(pumpUntil(testing_support::engineIdle));
        // The handler is restored only after the engine is idle, so log lines from calls that
        // finish during teardown are still captured and not printed.
        qInstallMessageHandler(m_previousHandler);
        // The observer is cleared before dismissAll so dismissing leftover alerts records nothing
        // into this test's fields.
        kit::AlertView::setShowObserver({});
        kit::AlertView::dismissAll();
        kit::Device::reset();
        testing_support::resetServiceSeams();
        FoundationFixture::TearDown();
    }

    // Returns at once, without waiting; the returned Call is filled in later by whichever callback
    // runs.
    std::shared_ptr<Call> send(const VKBaseRequestModel& record) {
        auto call = std::make_shared<Call>();
        VKRequest::shareInstance().requestWithParamter(
            record, nullptr,
            [this, call](const Value& answer) {
                // These event names are what the order checks compare against, next to the
                // observer's "alert".
                events << QStringLiteral("requestFinish");
                ++call->finishes;
                call->answer = answer;
            },
            [this, call](const VKError& error) {
                events << QStringLiteral("requestFaile");
                ++call->failures;
                call->error = error;
            });
        return call;
    }

    // Sends the record and waits until the server has answered and a handler ran.
    std::shared_ptr<Call> sendAndWait(const VKBaseRequestModel& record) {
        auto call = send(record);
        // EXPECT rather than ASSERT, so a timeout is reported but the caller still gets the Call
        // back, with ended() false.
        EXPECT_TRUE(pumpUntil([&] { return call->ended(); }));
        return call;
    }

    // Sets only the user name and password; the other login parameters come from the record
    // itself.
    static VKLoginRequest login(const QString& name, const QString& password) {
        VKLoginRequest record;
        record.setLoginCtxtInfo_userName(name);
        record.setLoginCtxtInfo_userPassword(password);
        return record;
    }

    // Collects the keys into a set so order is ignored; key order is checked separately in
    // ParametersGoOutInTheirFixedOrder.
    static QSet<QString> keysOf(const Value& dictionary) {
        QSet<QString> keys;
        for (const QString& key : dictionary.dictionary().keys())
            keys << key;
        return keys;
    }

    // One scripted server per test, created with the fixture; its requests() list grows with every
    // call the test makes.
    ScriptedServer server;
    QString userName;
    // Ordered record of "requestFinish", "requestFaile" and "alert" entries, used to check that
    // the caller hears of a failure before the alert appears.
    QStringList events;
    QStringList alerts;

private:
    QtMessageHandler m_previousHandler = nullptr;
};

// The stored userID 42 shows up twice: in the path segment after "chg/" and as the number userId
// in the JSON body, while the stored autoID 7 becomes autoId.
TEST_F(VKRequestTest, ChargingRecordPostsExactlyItsSevenParametersAsJson) {
    KJUTilePrject::saveDataToUserDefaulter(qint64(42), QStringLiteral("userID"));
    KJUTilePrject::saveDataToUserDefaulter(qint64(7), QStringLiteral("autoID"));
    KJChargingRequest record;
    record.setVehicleSMSContextInfo_devicePID(QStringLiteral("860012345678"));

    sendAndWait(record);
    const auto request = server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    // The path is the base prefix plus the record's own action text, so the path check also checks
    // what requestApi() returns.
    EXPECT_EQ(request.path, kServicePath + record.requestApi().text().toLatin1());
    EXPECT_TRUE(request.path.startsWith(kServicePath + "smsctrl/v1/chg/42/"));
    // A POST carries nothing in the query; all seven parameters are in the body.
    EXPECT_TRUE(request.rawQuery.isEmpty());
    EXPECT_EQ(request.header("Content-Type"), "application/json; charset=utf-8");

    const Value body = Value::fromJson(request.body);
    EXPECT_EQ(keysOf(body), (QSet<QString>{"requetType", "requestApi", "deviceType", "date",
                                           "devicePID", "autoId", "userId"}));
    EXPECT_EQ(body["requetType"], Value("POST"));
    EXPECT_EQ(body["devicePID"], Value("860012345678"));
    EXPECT_TRUE(body["userId"].isInteger()) << "a stored number travels as a number";
    EXPECT_EQ(body["userId"].longLongValue(), 42);
    EXPECT_EQ(body["autoId"].longLongValue(), 7);
    EXPECT_EQ(body["date"], Value("2026-01-01 08:00:00"));
    // Compact JSON has no space after ":" or ",", and no newline anywhere in the body.
    EXPECT_FALSE(request.body.contains("\": ") || request.body.contains(", \"") ||
                 request.body.contains('\n'))
        << "compact JSON";
}

// A GET record sends its parameters only in the query string: no body and no Content-Type header.
TEST_F(VKRequestTest, LoginRecordGetsItsParametersInTheEscapedQuery) {
    sendAndWait(login(QStringLiteral("a b&c"), QStringLiteral("pw")));
    const auto request = server.lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, kServicePath + "login.do");
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_EQ(request.headerCount("Content-Type"), 0);

    const QStringList keys = request.queryKeys();
    // Seven keys, one of them "loginCtxtInfo.userNam" with an empty value, as the next checks
    // show.
    EXPECT_EQ(keys.size(), 7);
    EXPECT_EQ(
        QSet<QString>(keys.begin(), keys.end()),
        (QSet<QString>{"requetType", "requestApi", "deviceType", "date", "loginCtxtInfo.userName",
                       "loginCtxtInfo.userPassword", "loginCtxtInfo.userNam"}));
    EXPECT_EQ(request.queryValue("requetType"), "GET");
    EXPECT_EQ(request.queryValue("deviceType"), "1");
    EXPECT_EQ(request.queryValue("loginCtxtInfo.userName"), "a b&c");
    EXPECT_EQ(request.queryValue("loginCtxtInfo.userPassword"), "pw");
    EXPECT_TRUE(request.hasQuery("loginCtxtInfo.userNam"));
    EXPECT_EQ(request.queryValue("loginCtxtInfo.userNam"), "");

    // Escaping as it travels: letters, digits and dots stay, a blank, colons and "&" do not.
    const QByteArray raw = request.rawQuery;
    // rawQuery is the query as it arrived, before decoding, so these checks see the escapes
    // themselves: "a b&c" travels as a%20b%26c and the colons in the date as %3A.
    EXPECT_TRUE(raw.contains("requestApi=login.do")) << raw.constData();
    EXPECT_TRUE(raw.contains("date=2026-01-01%2008%3A00%3A00")) << raw.constData();
    EXPECT_TRUE(raw.contains("loginCtxtInfo.userName=a%20b%26c")) << raw.constData();
}

// Two logins, the first answered with success and the second with status 500, so the log holds
// lines for both outcomes.
TEST_F(VKRequestTest, LogShowsPropertyNamesThenWireKeysAndNeverAPassword) {
    server.on(kServicePath + "login.do",
              ScriptedResponse::json("{\"ok\":1,\n\"userPassword\":\"answer-pw\"}"));
    sendAndWait(login(QStringLiteral("alice"), QStringLiteral("s3cret-pw")));
    server.on(kServicePath + "login.do", ScriptedResponse::json("{}", 500));
    sendAndWait(login(QStringLiteral("alice"), QStringLiteral("s3cret-pw")));

    const QString log = g_serviceLog.join(u'\n');
    EXPECT_FALSE(log.contains(QLatin1String("s3cret-pw"))) << qPrintable(log);
    EXPECT_FALSE(log.contains(QLatin1String("answer-pw"))) << qPrintable(log);

    // One "request:" line per call shows the record's property names (with underscores), while the
    // "mParam:" lines show the dotted wire keys.
    const QStringList request = g_serviceLog.filter(QRegularExpression("^request:"));
    const QStringList param = g_serviceLog.filter(QRegularExpression("^mParam:"));
    ASSERT_EQ(request.size(), 2);
    ASSERT_EQ(param.size(), 4) << "mParam is logged twice per call";
    EXPECT_TRUE(request[0].contains(QLatin1String("loginCtxtInfo_userName")));
    EXPECT_FALSE(request[0].contains(QLatin1String("loginCtxtInfo.userName")));
    EXPECT_TRUE(param[0].contains(QLatin1String("\"loginCtxtInfo.userName\":\"alice\"")));
    EXPECT_FALSE(param[0].contains(QLatin1String("loginCtxtInfo_userName")));
    EXPECT_EQ(param[0], param[1]);
    // Exactly one answer line for the success and one failure line that mentions 500; the failed
    // call logs no "respond:" line matching "ok":1.
    EXPECT_EQ(g_serviceLog.filter(QRegularExpression("^respond:.*\"ok\":1")).size(), 1);
    EXPECT_EQ(g_serviceLog.filter(QRegularExpression("^requestFaile:.*500")).size(), 1);
}

// The answer's log line: the body as it came when it decoded, fits on one line and names no
// password; compact JSON, every password value masked, otherwise; "(null)" when it did not
// decode.
TEST_F(VKRequestTest, AnswerLogLineShowsTheBodyOrItsMaskedJson) {
    // Each case pairs a raw answer body with the text expected after "respond:"; the expected
    // texts are spelled out in the comment above the test.
    struct Case {
        QByteArray body;
        QString logged;
    };
    const Case cases[] = {
        {" \t{\"ok\" : 1}\r\n", R"({"ok" : 1})"},
        {"{\"ok\":1,\n\"a\":[2, \"x\"]}", R"({"ok":1,"a":[2,"x"]})"},
        {R"({"userPassword":"answer-pw","n":"bob"})", R"({"userPassword":"******","n":"bob"})"},
        {R"({"a":{"newPASSWORD":7}})", R"({"a":{"newPASSWORD":"******"}})"},
        {R"({"q":"x=1&password=answer-pw"})", R"({"q":"x=1&password=******"})"},
        {R"({"name":"张三"})", R"({"name":"张三"})"},
        {"oops", "(null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        // Cleared per case so the filter below sees only this call's answer line.
        g_serviceLog.clear();
        // server.on replaces the scripted answer for the path each time round the loop, so every
        // case gets its own body.
        server.on(kServicePath + "login.do", ScriptedResponse::json(c.body));
        sendAndWait(login(QStringLiteral("alice"), QStringLiteral("s3cret-pw")));
        const QStringList respond = g_serviceLog.filter(QRegularExpression("^respond:"));
        ASSERT_EQ(respond.size(), 1);
        EXPECT_EQ(respond[0], QStringLiteral("respond:") + c.logged);
    }
}

// Dates have one-second resolution. The first call is at 0 s, the second at 0.9 s and still in the
// same second, and the third at 1.1 s (0.9 + 0.2), which moves the text on by one second.
TEST_F(VKRequestTest, CallsWithinOneSecondCarryTheSameDate) {
    sendAndWait(login("a", "b"));
    clock().advance(0.9);
    sendAndWait(login("a", "b"));
    clock().advance(0.2);
    sendAndWait(login("a", "b"));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].queryValue("date"), "2026-01-01 08:00:00");
    EXPECT_EQ(requests[1].queryValue("date"), "2026-01-01 08:00:00");
    EXPECT_EQ(requests[2].queryValue("date"), "2026-01-01 08:00:01");
}

// A GET record with a property left unset sends nothing at all. Neither callback runs and no alert
// is shown, so the call never ends.
TEST_F(VKRequestTest, UnsetPropertyStopsAGetButTravelsAsNullInAPost) {
    KJRemoteSMSControlRequest remote; // no message text
    VKLoginRequest noPassword;
    noPassword.setLoginCtxtInfo_userName(QStringLiteral("alice"));
    auto first = send(remote);
    auto second = send(noPassword);
    // Waiting for engine idle rather than for the calls, because these calls never end.
    ASSERT_TRUE(pumpUntil(testing_support::engineIdle));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(first->ended());
    EXPECT_FALSE(second->ended());
    EXPECT_TRUE(alerts.isEmpty());

    // The same gap in a POST record still sends: unset values become JSON null, and the unset
    // userID becomes the text "(null)" in the path.
    KJChargingRequest charging; // no devicePID, nothing stored
    sendAndWait(charging);
    const Value body = Value::fromJson(server.lastRequest().body);
    EXPECT_TRUE(body["devicePID"].isNull());
    EXPECT_TRUE(body["userId"].isNull());
    // The last six characters of the action path are expected right after the "(null)" segment.
    EXPECT_TRUE(server.lastRequest().path.endsWith(
        "/smsctrl/v1/chg/(null)/" + charging.requestApi().text().right(6).toLatin1()));
}

TEST_F(VKRequestTest, SessionCookieOnlyAfterLoginAndAlwaysOneCookie) {
    sendAndWait(login("a", "b"));
    // With userName still empty, the login goes out without any Cookie header.
    EXPECT_EQ(server.lastRequest().headerCount("Cookie"), 0);

    // The scripted server hands header values over percent-decoded, so what arrives is the user
    // name itself, and what matters on the wire is that it stayed one field with one cookie.
    const QString names[] = {
        "alice", "a b", "bob;admin=1", "x,y", "eve\r\nX-Injected: 1", QStringLiteral("张三")};
    // Each name is tried on a login and on a charging call, so both a GET and a POST carry the
    // cookie.
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        userName = name;
        sendAndWait(login("a", "b"));
        sendAndWait(KJChargingRequest());
        const auto requests = server.requests();
        // The last two recorded requests are the two calls just sent for this name.
        for (const auto& request : {requests.end()[-2], requests.end()[-1]}) {
            EXPECT_EQ(request.headerCount("Cookie"), 1);
            EXPECT_EQ(QString::fromUtf8(request.header("Cookie")), "username=" + name);
            // A name holding CR LF must not split into a second header line, so no X-Injected
            // header may appear.
            EXPECT_EQ(request.headerCount("X-Injected"), 0);
        }
    }
}

TEST_F(VKRequestTest, AcceptLanguageListsThePhonesLanguagesThenEnglish) {
    kit::Device::setPreferredLanguages({QStringLiteral("zh-Hans"), QStringLiteral("en")});
    sendAndWait(login("a", "b"));
    // The phone's languages are joined with ", " in order, and "en-us" is always appended:
    // "zh-Hans, en" becomes "zh-Hans, en, en-us".
    EXPECT_EQ(server.lastRequest().header("Accept-Language"), "zh-Hans, en, en-us");
}

// Status 500 makes the error code equal to the HTTP status, and the alert's message is that
// error's description.
TEST_F(VKRequestTest, FailureReachesTheCallerFirstThenTheAlert) {
    server.on(kServicePath + "login.do", ScriptedResponse::json(R"({"error":1})", 500));
    auto call = sendAndWait(login("a", "b"));
    // sendAndWait stops once the failure callback has run; waiting for idle also lets the alert,
    // shown after the callback, reach the observer.
    ASSERT_TRUE(pumpUntil(testing_support::engineIdle));
    EXPECT_EQ(call->finishes, 0);
    EXPECT_EQ(call->failures, 1);
    EXPECT_EQ(call->error.code, 500);
    EXPECT_EQ(events, (QStringList{"requestFaile", "alert"}));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0],
              QStringLiteral("提示|") + call->error.description + QStringLiteral("|好的"));
}

TEST_F(VKRequestTest, AnswerThatIsNotJsonFinishesWithNothing) {
    server.on(kServicePath + "login.do", ScriptedResponse::text("OK"));
    auto call = sendAndWait(login("a", "b"));
    EXPECT_EQ(call->finishes, 1);
    EXPECT_TRUE(call->answer.isNothing());
    EXPECT_TRUE(alerts.isEmpty());

    server.on(kServicePath + "login.do", ScriptedResponse::json(R"({"resultTypper":{}})"));
    call = sendAndWait(login("a", "b"));
    EXPECT_TRUE(call->answer["resultTypper"].isDictionary());
}

// A final status that is neither success nor a failure status still ends the call, so a
// waiting overlay always comes down.
TEST_F(VKRequestTest, StatusOutsideSuccessAndFailureFailsWithTheAlert) {
    // 304, 600 and 999 all fail with BadServerResponse, and the alert message carries the status
    // number itself.
    for (int status : {304, 600, 999}) {
        SCOPED_TRACE(status);
        events.clear();
        alerts.clear();
        // once() serves the scripted answer a single time, so each status in the loop is used by
        // exactly one call.
        server.once(kServicePath + "login.do", ScriptedResponse::json("{}", status));
        auto call = sendAndWait(login("a", "b"));
        ASSERT_TRUE(pumpUntil(testing_support::engineIdle));
        EXPECT_EQ(call->finishes, 0);
        EXPECT_EQ(call->failures, 1);
        EXPECT_EQ(call->error.code, kit::HttpError::BadServerResponse);
        EXPECT_EQ(events, (QStringList{"requestFaile", "alert"}));
        EXPECT_EQ(alerts,
                  (QStringList{QStringLiteral("提示|服务器响应无效（%1）。|好的").arg(status)}));
    }
}

TEST_F(VKRequestTest, AnswerBeyondTheEnginesLimitFailsWithTheAlert) {
    // One byte over the engine's default body limit is enough to fail with BodyTooLarge instead of
    // finishing.
    server.on(kServicePath + "login.do",
              ScriptedResponse::json(QByteArray(kit::HttpRequest::kDefaultMaxBodySize + 1, ' ')));
    auto call = sendAndWait(login("a", "b"));
    EXPECT_EQ(call->error.code, kit::HttpError::BodyTooLarge);
    EXPECT_EQ(alerts, (QStringList{QStringLiteral("提示|服务器返回的数据过大。|好的")}));
}

TEST_F(VKRequestTest, IdleCallTimesOutWithTheEnginesErrorAndAlert) {
    // The production idle timeout is checked first, then shortened to 1 s so the 30 s scripted
    // delay trips it within the 10 s wait below.
    EXPECT_EQ(VKServiceOperation::kTimeoutInterval, 50s);
    VKServiceOperation::setTimeoutIntervalForTesting(1s);
    server.on(kServicePath + "login.do", ScriptedResponse::delayed(30s));

    auto call = send(login("a", "b"));
    ASSERT_TRUE(pumpUntil([&] { return call->ended(); }, 10s));
    EXPECT_EQ(call->error.code, kit::HttpError::TimedOut);
    EXPECT_EQ(call->error.description, QStringLiteral("请求超时。"));
    EXPECT_EQ(alerts, (QStringList{QStringLiteral("提示|请求超时。|好的")}));
}

// Both a 302 and a 307 are followed as a POST with the same JSON body and Content-Type, and the
// moved address's answer reaches the caller.
TEST_F(VKRequestTest, RedirectedCommandKeepsMethodAndBody) {
    KJUTilePrject::saveDataToUserDefaulter(qint64(42), QStringLiteral("userID"));
    for (int status : {302, 307}) {
        SCOPED_TRACE(status);
        // Requests are cleared per status so exactly two, the original and the redirected one, are
        // counted each time.
        server.clearRequests();
        KJUpdateViewRequest record;
        record.setVehicleSMSContextInfo_devicePID(QStringLiteral("860012345678"));
        const QByteArray from = kServicePath + record.requestApi().text().toLatin1();
        server.once(from, ScriptedResponse::redirect(status, server.url(kServicePath + "moved")));
        server.once(kServicePath + "moved", ScriptedResponse::json(R"({"statusCode":"200"})"));

        auto call = sendAndWait(record);
        EXPECT_EQ(call->answer["statusCode"], Value("200"));
        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].method, "POST");
        EXPECT_EQ(requests[1].body, requests[0].body);
        EXPECT_EQ(requests[1].header("Content-Type"), "application/json; charset=utf-8");
    }
}

// All seven logins hang on a 30 s delay, so six are in flight at once and the seventh is held in
// the engine's waiting queue.
TEST_F(VKRequestTest, SixCallsRunAtOnceTheSeventhWaits) {
    server.on(kServicePath + "login.do", ScriptedResponse::delayed(30s));
    std::vector<std::shared_ptr<Call>> calls;
    for (int i = 0; i < 7; ++i)
        calls.push_back(send(login(QString::number(i), "b")));
    ASSERT_TRUE(pumpUntil([&] { return server.inFlight() == 6; }));
    EXPECT_EQ(kit::HttpEngine::shared().waitingCount(), 1);
    EXPECT_EQ(server.requestCount(), 6);

    // Once the delays are released, the queued seventh call is sent last, which is why the last
    // request's user name is "6".
    server.releaseDelays();
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(calls.begin(), calls.end(), [](auto& c) { return c->ended(); });
    }));
    EXPECT_EQ(server.requestCount(), 7);
    EXPECT_EQ(server.maxInFlight(), 6);
    EXPECT_EQ(server.lastRequest().queryValue("loginCtxtInfo.userName"), "6");
}

// On a cellular link the in-flight limit drops to three, so the fourth call waits.
TEST_F(VKRequestTest, CellularLinkRunsThreeCallsAtOnce) {
    kit::Device::setCellular(true);
    server.on(kServicePath + "login.do", ScriptedResponse::delayed(30s));
    for (int i = 0; i < 4; ++i)
        send(login("a", "b"));
    ASSERT_TRUE(pumpUntil([&] { return server.inFlight() == 3; }));
    EXPECT_EQ(kit::HttpEngine::shared().waitingCount(), 1);
    EXPECT_EQ(server.requestCount(), 3);
}

// A path that a stored user id would bend, or an address that does not parse, is not sent:
// the call fails, after requestWithParamter has returned, so a waiting overlay comes down.
TEST_F(VKRequestTest, UserIdThatWouldReshapeACommandPathFailsUnsent) {
    // Each stored userID would add a path segment, a query, a fragment, a dot segment, an escape
    // or a non-ASCII character to the command path; every one fails without reaching the server.
    const Value hostile[] = {
        Value("1/../../login.do"), Value("a/b"), Value("1?x=1"), Value("1#frag"),
        Value("%2e%2e"),           Value(".."),  Value("a b"),   Value(QStringLiteral("张")),
    };
    for (const Value& userId : hostile) {
        SCOPED_TRACE(userId.description().toStdString());
        kit::AlertView::dismissAll(); // the alert before, which reads the same
        events.clear();
        alerts.clear();
        // Values are stored as they are, texts included, and read back when the record builds its
        // path.
        KJUTilePrject::saveDataToUserDefaulter(userId, QStringLiteral("userID"));
        KJStopChargingRequest record;
        record.setVehicleSMSContextInfo_devicePID(QStringLiteral("1"));
        auto call = send(record);
        EXPECT_FALSE(call->ended()) << "no callback before requestWithParamter returns";
        ASSERT_TRUE(pumpUntil([&] { return call->ended(); }));
        EXPECT_EQ(call->failures, 1);
        EXPECT_EQ(call->error.description, QStringLiteral("请求地址无效，未能发送。"));
        EXPECT_EQ(events, (QStringList{"requestFaile", "alert"}));
        EXPECT_EQ(alerts, (QStringList{QStringLiteral("提示|请求地址无效，未能发送。|好的")}));
    }
    EXPECT_EQ(server.requestCount(), 0);

    // A plain numeric userID passes the same check, and the path is sent as built.
    KJUTilePrject::saveDataToUserDefaulter(qint64(10001), QStringLiteral("userID"));
    sendAndWait(KJStopChargingRequest());
    EXPECT_EQ(server.lastRequest().path, kServicePath + "smsctrl/v1/stpac/10001/123");
}

// A vehicle id sent as a number goes into the query escaped like a text.
TEST_F(VKRequestTest, NumberInTheQueryIsEscaped) {
    VKAutoIDSearchDataRequest record;
    record.setVehicleCtxtInfo_autoID(1e20);
    // 1e20 written as text is "1e+20"; its "+" must travel as %2B, or the server would decode it
    // as a space.
    sendAndWait(record);
    EXPECT_TRUE(server.lastRequest().rawQuery.contains("vehicleCtxtInfo.autoID=1e%2B20"))
        << server.lastRequest().rawQuery.constData();
    EXPECT_EQ(server.lastRequest().queryValue("vehicleCtxtInfo.autoID"), "1e+20");
}

// The service has always received the renamed keys after the others, in the record's order.
TEST_F(VKRequestTest, ParametersGoOutInTheirFixedOrder) {
    sendAndWait(login("a", "b"));
    EXPECT_EQ(
        server.lastRequest().queryKeys(),
        (QStringList{"requetType", "requestApi", "deviceType", "date", "loginCtxtInfo.userPassword",
                     "loginCtxtInfo.userName", "loginCtxtInfo.userNam"}));

    // The POST record's body keys are compared as an ordered list, so the order the record
    // produces must match exactly.
    KJMakeVehicleAirConditionHeatMrgdRequest heat;
    heat.setLevel(QStringLiteral("h"));
    sendAndWait(heat);
    EXPECT_EQ(Value::fromJson(server.lastRequest().body).dictionary().keys(),
              (std::vector<QString>{"requetType", "requestApi", "deviceType", "delaySeconds",
                                    "level", "autoId", "userId", "date", "devicePID"}));
}

TEST_F(VKRequestTest, RefusedConnectionFailsWithTheEnginesDescription) {
    {
        // The inner server is destroyed at the end of the block, so its address refuses
        // connections and the call fails with CannotConnectToHost.
        ScriptedServer gone;
        setVKServiceBaseURLForTesting(QString::fromLatin1(gone.url(kServicePath)));
    }
    auto call = sendAndWait(login("a", "b"));
    EXPECT_EQ(call->error.code, kit::HttpError::CannotConnectToHost);
    EXPECT_EQ(alerts, (QStringList{QStringLiteral("提示|未能连接到服务器。|好的")}));
}

} // namespace
