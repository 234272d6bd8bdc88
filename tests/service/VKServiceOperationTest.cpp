/*
 * Tests the pieces VKRequest builds a call from. VKWireKeyRule turns property names into wire
 * keys, percentEncoded and queryString escape parameters, and isStrictURL accepts or rejects a
 * whole address. The tests also cover sessionCookie, VKServiceOperation::make, which chooses
 * between a GET query and a JSON body by method, and VKRequest's action-path check and
 * base-address override. Most tests pair inputs with expected outputs in a table. make gives no
 * operation when the address it composes fails the strict check, so the escaping and address rules
 * tested here decide whether a call is sent at all.
 */
#include "service/VKServiceOperation.h"

#include "kit/ui/Device.h"
#include "service/PercentEncoding.h"
#include "service/VKRequest.h"
#include "service/VKSession.h"
#include "service/VKWireKeyRule.h"

#include <gtest/gtest.h>

using kit::Dictionary;
using kit::Value;

namespace {

// Base address used to build addresses as text for these checks.
const QString kBase = QStringLiteral("http://127.0.0.1:5006/VEDIVUverirArorev/mobile/");

TEST(VKWireKeyRuleTest, PropertyNamesBecomeTheServicesKeys) {
    // The "vehicleSMSContextInfo_" prefix is dropped, any other underscore becomes a dot, and a
    // name without an underscore is kept unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"vehicleSMSContextInfo_devicePID", "devicePID"},
        {"vehicleSMSContextInfo_delaySeconds", "delaySeconds"},
        {"vehicleSMSContextInfo_smsContent", "smsContent"},
        {"loginCtxtInfo_userName", "loginCtxtInfo.userName"},
        {"vehicleCtxtInfo_pageArgument_pageNo", "vehicleCtxtInfo.pageArgument.pageNo"},
        {"requetType", "requetType"},
        {"autoId", "autoId"},
        {"date", "date"},
    };
    for (const auto& [property, key] : cases)
        EXPECT_EQ(VKWireKeyRule::parameterKey(property), key) << property;
}

TEST(VKServiceOperationTest, EscapingKeepsOnlyUnreservedCharacters) {
    // Letters, digits and "-_.~" stay; every other character is encoded as its UTF-8 bytes in
    // uppercase hex, e.g. 张 as %E5%BC%A0 and the emoji as four bytes. An empty text stays empty.
    const std::pair<QString, QString> cases[] = {
        {"login.do", "login.do"},
        {"2026-01-01 08:00:00", "2026-01-01%2008%3A00%3A00"},
        {"a b&c", "a%20b%26c"},
        {"A-z_0.9~", "A-z_0.9~"},
        {"+/?#%=", "%2B%2F%3F%23%25%3D"},
        {QStringLiteral("张"), "%E5%BC%A0"},
        {"", ""},
        {QString("\x01\x1f") + QChar(0x7f), "%01%1F%7F"},
        {QStringLiteral("a张b 三c"), "a%E5%BC%A0b%20%E4%B8%89c"},
        {QStringLiteral("é\U0001F600"), "%C3%A9%F0%9F%98%80"},
        // A surrogate without its pair is not a character: it goes as "?".
        {QString(QChar(0xD800)) + u'x', "%3Fx"},
        {QString(u'x') + QChar(0xDC00), "x%3F"},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(QString::fromLatin1(percentEncoded(text)), escaped) << text.toStdString();
}

TEST(VKServiceOperationTest, QueryEscapesTextsButWritesOtherValuesPlainly) {
    // Texts are escaped, an integer is written plainly, true as 1 and null as "<null>", with pairs
    // kept in insertion order and joined by "&".
    const Dictionary parameters{{"requestApi", "login.do"},
                                {"userId", qint64(42)},
                                {"flag", true},
                                {"name", "a&b"},
                                {"unset", Value::null()}};
    EXPECT_EQ(VKServiceOperation::queryString(parameters),
              "requestApi=login.do&userId=42&flag=1&name=a%26b&unset=<null>");
}

TEST(VKServiceOperationTest, QueryEscapesKeysAsValuesInTheDictionarysOrder) {
    // Keys are escaped exactly as values are, so "=" in a key becomes %3D, and an empty value
    // still leaves "x=".
    const Dictionary parameters{
        {QStringLiteral("名 字"), QStringLiteral("张三")}, {"a=b", "c&d=e"}, {"x", ""}};
    EXPECT_EQ(VKServiceOperation::queryString(parameters),
              "%E5%90%8D%20%E5%AD%97=%E5%BC%A0%E4%B8%89&a%3Db=c%26d%3De&x=");
}

// A number could carry "+" or "e" into the query: it is escaped as its text form is.
TEST(VKServiceOperationTest, NumbersInTheQueryAreEscapedLikeTexts) {
    // A number is escaped through its text form: 1e20 becomes "1e+20" and then 1e%2B20, while "-5"
    // and "0.5" need no escapes.
    const Dictionary parameters{{"big", 1e20}, {"neg", qint64(-5)}, {"half", 0.5}};
    EXPECT_EQ(VKServiceOperation::queryString(parameters), "big=1e%2B20&neg=-5&half=0.5");
}

TEST(VKServiceOperationTest, StrictAddressCheck) {
    // Rejected: ports above 65535, spaces, quotes, angle brackets, braces, "|^`\" and DEL,
    // brackets outside an address literal, broken % escapes, non-ASCII and an empty text. A
    // relative "login.do" and user info before the host are accepted.
    const std::pair<QString, bool> cases[] = {
        {kBase + "login.do?a=1&b=%20", true},
        {kBase + "smsctrl/v1/chg/(null)/123456", true},
        {"http://[::1]:5006/x", true},
        {"http://127.0.0.1:99999/x", false},
        {"http://127.0.0.1:5006/x", true},
        {kBase + "login.do?a=<null>", false},
        {kBase + "login.do?a=b c", false},
        {kBase + "login.do?a=\"b\"", false},
        {kBase + QStringLiteral("smsctrl/v1/chg/张/123"), false},
        {kBase + "a%2", false},
        {kBase + "a%zz", false},
        {kBase + "a#b#c", false},
        {kBase + "a{b}", false},
        {kBase + "a[0]", false},
        {kBase + "a\tb", false},
        {"", false},
        // Every character a URL never carries unescaped, brackets outside an address literal.
        {kBase + "a|b", false},
        {kBase + "a^b", false},
        {kBase + "a`b", false},
        {kBase + "a\\b", false},
        {kBase + "a>b", false},
        {kBase + "a" + QChar(0x7f), false},
        {kBase + "x?q=[1]", false},
        {kBase + "x#[1]", false},
        {"http://h]/a", false},
        {"http://h?[x", false},
        {"http://h#[x", false},
        // Host and port.
        {"http://[::1/x", false},
        {"http://[1.2.3]/x", false},
        {"http://[v1.x]/x", true},
        {"http://h:8a/x", false},
        {"http://h:65536/x", false},
        {"http://H:65535", true},
        {"http://a b/x", false},
        {"http://-h/x", false},
        {"http://h%41/x", false},
        {"http://u:p@h/x", true},
        {"1http://h/", false},
        // Escapes, sub-delimiters, query and fragment.
        {"http://h/a%", false},
        {"http://h/%41", true},
        {"http://h/~a!$&'()*+,;=:@", true},
        {"http://h/a?x=/?:@", true},
        {"http://h/a?b#c", true},
        {"login.do", true},
    };
    for (const auto& [address, valid] : cases)
        EXPECT_EQ(VKServiceOperation::isStrictURL(address), valid) << address.toStdString();
}

// The answer for one address does not leak into the next, however they alternate.
TEST(VKServiceOperationTest, StrictAddressCheckAnswersEachAddressAnew) {
    // Valid and invalid addresses alternate, some repeated, so any state carried from one check to
    // the next would show as a wrong answer.
    const QString valid = kBase + "login.do";
    const QString invalid = kBase + "login.do?a=<null>";
    const std::pair<QString, bool> sequence[] = {
        {valid, true}, {valid, true}, {invalid, false},       {invalid, false},      {valid, true},
        {"", false},   {valid, true}, {kBase + "a b", false}, {kBase + "a_b", true},
    };
    for (const auto& [address, strict] : sequence)
        EXPECT_EQ(VKServiceOperation::isStrictURL(address), strict) << address.toStdString();
}

// A call is made exactly when its whole address passes the strict check, whatever its values.
TEST(VKServiceOperationTest, CallIsMadeWhenItsWholeAddressIsStrict) {
    // The values mix text that needs escaping, numbers, a bool, nothing, null, lists and a
    // dictionary, and each is put under two keys.
    const Value values[] = {
        "a b<>#[]%",
        qint64(-1),
        1e20,
        true,
        Value(),
        Value::null(),
        Value(kit::List{}),
        Value(kit::List{1}),
        Value(Dictionary{{"k", "v"}}),
    };
    const QString addresses[] = {kBase + "x.do", kBase + "x.do#top", "http://[::1]:5006/x",
                                 kBase + "a b"};
    for (const QString& address : addresses) {
        for (const Value& value : values) {
            const Dictionary parameters{{"requestApi", "x.do"}, {"v", value}, {"w", value}};
            // The expected answer is computed the same way make composes its address: base, "?",
            // then the query string.
            const QString whole = address + u'?' + VKServiceOperation::queryString(parameters);
            EXPECT_EQ(bool(VKServiceOperation::make(address, parameters)),
                      VKServiceOperation::isStrictURL(whole))
                << whole.toStdString();
        }
    }
}

TEST(VKServiceOperationTest, SessionCookieEncodesWhatCouldEndItOrAddAnother) {
    // ";" and "," could end the cookie or start another, CR LF a new header line, and "%" would be
    // ambiguous, so all are percent-encoded, as are tab, DEL and non-ASCII. A space, ":" and "="
    // stay as they are.
    const std::pair<QString, QByteArray> cases[] = {
        {"alice", "username=alice"},
        {"a b", "username=a b"},
        {"bob;admin=1", "username=bob%3Badmin=1"},
        {"x,y", "username=x%2Cy"},
        // A "%" is encoded too, so that the value decodes back to the name.
        {"a%41", "username=a%2541"},
        {"eve\r\nX: 1", "username=eve%0D%0AX: 1"},
        {QString("t\tab") + QChar(0x7f), "username=t%09ab%7F"},
        {QStringLiteral("张三"), "username=%E5%BC%A0%E4%B8%89"},
    };
    for (const auto& [name, cookie] : cases)
        EXPECT_EQ(VKServiceOperation::sessionCookie(name), cookie) << name.toStdString();
}

TEST(VKServiceOperationTest, MethodDecidesWhereParametersGo) {
    // With no user name provider, no Cookie header is added.
    VKSession::setUserNameProvider({});
    kit::Device::setPreferredLanguages({"zh-Hans"});
    const Dictionary parameters{{"requestApi", "x.do"}, {"devicePID", Value::null()}};
    const Dictionary texts{{"requestApi", "x.do"}, {"n", qint64(1)}};

    // An empty method string gives a GET with the parameters in the URL's query, no body and no
    // Content-Type.
    auto get = VKServiceOperation::make(kBase + "x.do", texts, QString());
    ASSERT_TRUE(get);
    EXPECT_EQ(get->request().method, "GET");
    EXPECT_EQ(get->request().url, (kBase + "x.do?requestApi=x.do&n=1").toLatin1());
    EXPECT_TRUE(get->request().body.isEmpty());
    EXPECT_TRUE(kit::headerValue(get->request().headers, "Content-Type").isNull());
    EXPECT_TRUE(kit::headerValue(get->request().headers, "Cookie").isNull());
    EXPECT_EQ(kit::headerValue(get->request().headers, "Accept-Language"), "zh-Hans, en-us");
    EXPECT_EQ(get->request().idleTimeout, VKServiceOperation::kTimeoutInterval);

    // Here devicePID is null, so the GET query would carry "<null>", which the strict check
    // rejects; make returns nothing for "GET", and nothing for "DELETE" either.
    EXPECT_FALSE(VKServiceOperation::make(kBase + "x.do", parameters, "GET"));
    EXPECT_FALSE(VKServiceOperation::make(kBase + "x.do", parameters, "DELETE"));

    // POST and PUT both leave the URL without a query and send the parameters as compact JSON in
    // insertion order, with null kept as JSON null.
    for (const QString method : {"POST", "PUT"}) {
        auto post = VKServiceOperation::make(kBase + "x.do", parameters, method);
        ASSERT_TRUE(post);
        EXPECT_EQ(post->request().url, (kBase + "x.do").toLatin1());
        EXPECT_EQ(post->request().body, R"({"requestApi":"x.do","devicePID":null})");
        EXPECT_EQ(kit::headerValue(post->request().headers, "Content-Type"),
                  "application/json; charset=utf-8");
    }

    // An empty parameter dictionary gives an empty body and no Content-Type header, even for a
    // POST.
    auto emptyPost = VKServiceOperation::make(kBase + "x.do", Dictionary(), "POST");
    ASSERT_TRUE(emptyPost);
    EXPECT_TRUE(emptyPost->request().body.isEmpty());
    EXPECT_TRUE(kit::headerValue(emptyPost->request().headers, "Content-Type").isNull());
}

TEST(VKRequestPathTest, ActionPathMustKeepItsShape) {
    // A single segment ending in ".do" passes, as does a smsctrl or tbox path with an id segment
    // then a last segment. Extra slashes, "..", "?", "#", an escaped slash or a missing segment
    // fail; "(null)" is allowed as the id.
    const std::pair<const char*, bool> cases[] = {
        {"login.do", true},
        {"makeVehicleChargeDoneMasked.do", true},
        {"smsctrl/v1/chg/10001/123456", true},
        {"smsctrl/v1/chg/(null)/123", true},
        {"tbox/v1/static/10001/123", true},
        {"smsctrl/v1/chg/a/b/123", false},
        {"smsctrl/v1/chg/../123", false},
        {"smsctrl/v1/chg/1?x=/123", false},
        {"smsctrl/v1/chg/1#x/123", false},
        {"smsctrl/v1/chg/a%2Fb/123", false},
        {"smsctrl/v1/chg/123", false},
        {"../login.do", false},
    };
    for (const auto& [path, wellFormed] : cases)
        EXPECT_EQ(VKRequest::isWellFormedActionPath(path), wellFormed) << path;
}

TEST(VKRequestPathTest, BaseAddressIsTheCompiledInHostOnTheFixedPortAndPath) {
    // An empty override falls back to the built-in base: http, port 5006 and the fixed path. The
    // override is cleared again at the end so later tests see the default.
    setVKServiceBaseURLForTesting({});
    const QString base = VKServiceBaseURL();
    EXPECT_TRUE(base.startsWith("http://"));
    EXPECT_TRUE(base.endsWith(":5006/VEDIVUverirArorev/mobile/"));
    setVKServiceBaseURLForTesting("http://127.0.0.1:1/p/");
    EXPECT_EQ(VKServiceBaseURL(), "http://127.0.0.1:1/p/");
    setVKServiceBaseURLForTesting({});
}

} // namespace
