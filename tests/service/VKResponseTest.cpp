/*
 * Tests VKResponse's static readers, which interpret an answer already decoded into a kit::Value.
 * Each test is a table of JSON texts paired with the expected reading and checked in a loop. The
 * checks cover the top-level statusCode, the login vehicle id, objectType and result codes under
 * resultTypper.typedObject, a remote-control result under its own member, the result list, and SIM
 * data. Numbers and their exact text forms are accepted alike, while padded texts, wrong types,
 * missing members and answers that are not JSON all read as failure or nothing.
 */
#include "service/VKResponse.h"

#include <gtest/gtest.h>

using kit::Value;

namespace {

// Parses a literal; cases that are not JSON, such as "OK", go through here too, and the readers
// must treat the result as no object.
Value json(const char* text) {
    return Value::fromJson(QByteArray(text));
}

TEST(VKResponseTest, CommandSucceedsOnlyWithStatusCodeTwoHundred) {
    // 200 passes as an integer, as the text "200" or as 200.0. A trailing space, another code,
    // null, an array, a missing member, a top-level array or text that is not JSON all fail.
    const std::pair<const char*, bool> cases[] = {
        {R"({"statusCode":200})", true},    {R"({"statusCode":"200"})", true},
        {R"({"statusCode":200.0})", true},  {R"({"statusCode":"200 "})", false},
        {R"({"statusCode":201})", false},   {R"({"statusCode":null})", false},
        {R"({"statusCode":[200]})", false}, {R"({"message":"ok"})", false},
        {R"([{"statusCode":200}])", false}, {"OK", false},
    };
    for (const auto& [answer, success] : cases)
        EXPECT_EQ(VKResponse::isCommandSuccess(json(answer)), success) << answer;
    // A missing statusCode and a JSON null read as two different texts, "(null)" and "<null>".
    EXPECT_EQ(VKResponse::statusCodeText(json("{}")), "(null)");
    EXPECT_EQ(VKResponse::statusCodeText(json(R"({"statusCode":null})")), "<null>");
}

// Only a text or a number names the vehicle; anything else reads as no vehicle, so the login
// never starts a lookup that could not be sent.
TEST(VKResponseTest, LoginVehicleIdIsATextOrANumber) {
    // A nullptr id means the mobileAutoId member is left out of the built answer entirely.
    const std::pair<const char*, Value> cases[] = {
        {R"("10001")", Value("10001")},
        {"10001", Value(10001)},
        {"1.5", Value(1.5)},
        {R"("")", Value("")},
        {"[10001]", Value()},
        {R"({"id":1})", Value()},
        {"null", Value()},
        {nullptr, Value()},
    };
    for (const auto& [id, expected] : cases) {
        // Builds the answer around the case, e.g. "10001" becomes
        // {"resultTypper":{"objectType":1,"typedObject":{"mobileAutoId":10001}}}.
        const QByteArray member = id ? QByteArray(R"("mobileAutoId":)") + id : QByteArray();
        const QByteArray answer =
            R"({"resultTypper":{"objectType":1,"typedObject":{)" + member + "}}}";
        SCOPED_TRACE(answer.constData());
        EXPECT_EQ(VKResponse::loginVehicleId(Value::fromJson(answer)), expected);
    }
    // An empty Value with no answer at all reads as nothing, not as a null or empty id.
    EXPECT_TRUE(VKResponse::loginVehicleId(Value()).isNothing());
}

TEST(VKResponseTest, LoginAndLookupTestWholeNumbers) {
    // Login needs objectType 1 plus resultCode 1 and resultDetailsCode 4; lookup needs only the
    // two codes, so objectType 2 still passes lookup. Text forms such as "1" and "4" count as the
    // numbers.
    const struct {
        const char* answer;
        bool login;
        bool lookup;
    } cases[] = {
        {R"({"resultTypper":{"objectType":1,"typedObject":{"resultCode":1,"resultDetailsCode":4}}})",
         true, true},
        {R"({"resultTypper":{"objectType":2,"typedObject":{"resultCode":1,"resultDetailsCode":4}}})",
         false, true},
        {R"({"resultTypper":{"objectType":"1","typedObject":{"resultCode":"1","resultDetailsCode":"4"}}})",
         true, true},
        {R"({"resultTypper":{"objectType":1,"typedObject":{"resultCode":2,"resultDetailsCode":4}}})",
         false, false},
        {R"({"resultTypper":{"objectType":1,"typedObject":{"resultCode":1,"resultDetailsCode":5}}})",
         false, false},
        {R"({"resultTypper":{"objectType":1}})", false, false},
        {R"({"typedObject":{"resultCode":1,"resultDetailsCode":4}})", false, false},
        {R"({"resultTypper":[1]})", false, false},
        {"not json", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VKResponse::isLoginSuccess(json(c.answer)), c.login) << c.answer;
        EXPECT_EQ(VKResponse::isLookupSuccess(json(c.answer)), c.lookup) << c.answer;
    }
    const Value login = json(
        R"({"resultTypper":{"objectType":1,"typedObject":{"userId":10001,"mobileAutoId":"7"}}})");
    // typedObject reads resultTypper.typedObject and keeps userId as an integer; objectType reads
    // resultTypper.objectType.
    EXPECT_EQ(VKResponse::typedObject(login)["userId"], Value(qint64(10001)));
    EXPECT_EQ(VKResponse::objectType(login).longLongValue(), 1);
}

TEST(VKResponseTest, TextResultCodeOfPasswordChangeAndDemonstrationAnswers) {
    using Outcome = VKResponse::Outcome;
    // 1 or "1" means Success and 2 means Failure; 3, a padded " 1" and a missing code all mean
    // Neither.
    const std::pair<const char*, Outcome> cases[] = {
        {R"({"resultTypper":{"typedObject":{"resultCode":"1"}}})", Outcome::Success},
        {R"({"resultTypper":{"typedObject":{"resultCode":1}}})", Outcome::Success},
        {R"({"resultTypper":{"typedObject":{"resultCode":2}}})", Outcome::Failure},
        {R"({"resultTypper":{"typedObject":{"resultCode":3}}})", Outcome::Neither},
        {R"({"resultTypper":{"typedObject":{"resultCode":" 1"}}})", Outcome::Neither},
        {R"({"resultTypper":{"typedObject":{}}})", Outcome::Neither},
    };
    for (const auto& [answer, outcome] : cases)
        EXPECT_EQ(VKResponse::textResultCode(json(answer)), outcome) << answer;
}

TEST(VKResponseTest, RemoteControlReportIsReadUnderItsOwnMember) {
    // The result is read from the "remoteSMSControl.do" member, where "2" and 2 both mean failure
    // and "1" does not.
    EXPECT_TRUE(VKResponse::isRemoteSMSControlFailure(
        json(R"({"remoteSMSControl.do":{"typedObject":{"resultCode":"2"}}})")));
    EXPECT_TRUE(VKResponse::isRemoteSMSControlFailure(
        json(R"({"remoteSMSControl.do":{"typedObject":{"resultCode":2}}})")));
    EXPECT_FALSE(VKResponse::isRemoteSMSControlFailure(
        json(R"({"remoteSMSControl.do":{"typedObject":{"resultCode":"1"}}})")));
    // Under the usual member the result is not found, so no failure is shown.
    const Value misplaced = json(R"({"resultTypper":{"typedObject":{"resultCode":"2"}}})");
    EXPECT_FALSE(VKResponse::isRemoteSMSControlFailure(misplaced));
    // Nothing is found under the remote member, and the missing value describes itself as
    // "(null)".
    EXPECT_EQ(VKResponse::remoteSMSControlObject(misplaced)["resultCode"].description(), "(null)");
}

// Only a JSON array yields rows; a single object in its place, or no member at all, gives an empty
// list.
TEST(VKResponseTest, ResultListMustBeAnArray) {
    const Value rows =
        json(R"({"resultTypper":{"typedObject":{"resultList":[{"responseString":"a"},{"x":1}]}}})");
    ASSERT_EQ(VKResponse::resultList(rows).size(), 2u);
    EXPECT_EQ(VKResponse::resultList(rows)[0]["responseString"], Value("a"));
    EXPECT_TRUE(
        VKResponse::resultList(
            json(R"({"resultTypper":{"typedObject":{"resultList":{"responseString":"a"}}}})"))
            .empty());
    EXPECT_TRUE(VKResponse::resultList(json("{}")).empty());
}

TEST(VKResponseTest, SimDataNeedsStatusResponseCodeAndAnIccid) {
    // All three must hold: statusCode 200 (number or text), responseCode 1 (number or text) and an
    // iccid that is present and not just blanks.
    const std::pair<const char*, bool> cases[] = {
        {R"({"statusCode":"200","responseCode":1,"iccid":"89860012345678901234"})", true},
        {R"({"statusCode":200,"responseCode":"1","iccid":"8986"})", true},
        {R"({"statusCode":200,"responseCode":0,"iccid":"8986"})", false},
        {R"({"statusCode":500,"responseCode":1,"iccid":"8986"})", false},
        {R"({"statusCode":200,"responseCode":1,"iccid":"  "})", false},
        {R"({"statusCode":200,"responseCode":1,"iccid":null})", false},
        {R"({"statusCode":200,"responseCode":1})", false},
    };
    for (const auto& [answer, success] : cases)
        EXPECT_EQ(VKResponse::isSimDataSuccess(json(answer)), success) << answer;
}

} // namespace
