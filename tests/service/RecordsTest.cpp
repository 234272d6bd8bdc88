/*
 * Tests the request records and the parameter builder. Every record exposes requetType, requestApi
 * and deviceType, and toDictionary lists these, followed by the record's own properties, in
 * declaration order, with unset ones mapped to null. Records read userID, autoID, devicePID,
 * phone, name and password from the store once, when built. Command paths put the user in the path
 * and end either in fixed "123" or in six random digits that are drawn once per record.
 * VKBaseModel's mapping from a dictionary and KJProjectParamter's dotted-key builder are checked
 * last.
 */
#include "service/KJProjectParamter.h"
#include "service/KJUTilePrject.h"
#include "service/RequestRecords.h"
#include "service/VKBaseModel.h"
#include "tests/support/FoundationFixture.h"

#include <QRegularExpression>

#include <functional>
#include <memory>

using kit::Value;

namespace {

class RecordsTest : public testing_support::FoundationFixture {
protected:
    // Goes through saveDataToUserDefaulter, so test values are written through just like the app's
    // own saves.
    static void store(const char* key, const Value& value) {
        KJUTilePrject::saveDataToUserDefaulter(value, QString::fromLatin1(key));
    }
};

// Keeps the dictionary's key order, so comparing with a vector also checks the order.
std::vector<QString> keysOf(const VKBaseRequestModel& record) {
    return record.toDictionary().keys();
}

} // namespace

TEST_F(RecordsTest, BareBaseMapsToExactlyItsThreeProperties) {
    const VKBaseRequestModel base;
    EXPECT_EQ(Value(base.toDictionary()), Value(kit::Dictionary{
                                              {"requetType", "GET"},
                                              {"requestApi", ""},
                                              {"deviceType", "1"},
                                          }));
}

TEST_F(RecordsTest, MappingListsEveryPropertyInDeclarationOrderUnsetAsNull) {
    const VKLoginRequest login;
    // Unset password and user name map to null, while loginCtxtInfo_userNam starts as an empty
    // string, so unset and empty stay distinct.
    EXPECT_EQ(Value(login.toDictionary()),
              Value(kit::Dictionary{{"requetType", "GET"},
                                    {"requestApi", "login.do"},
                                    {"deviceType", "1"},
                                    {"loginCtxtInfo_userPassword", Value::null()},
                                    {"loginCtxtInfo_userName", Value::null()},
                                    {"loginCtxtInfo_userNam", ""}}));
    EXPECT_EQ(keysOf(login),
              (std::vector<QString>{"requetType", "requestApi", "deviceType",
                                    "loginCtxtInfo_userPassword", "loginCtxtInfo_userName",
                                    "loginCtxtInfo_userNam"}));
}

TEST_F(RecordsTest, PathsMethodsAndPropertiesOfEveryRecord) {
    // Stores user "u1" so that every command path below shows "u1" in the user position.
    store("userID", "u1");
    struct Case {
        const char* name;
        std::function<std::unique_ptr<VKBaseRequestModel>()> make;
        const char* path; // a regular expression
        const char* method;
        // Only the record's own keys; the three base keys are put in front of them at 273.
        std::vector<QString> own;
    };
    const QString dev = "vehicleSMSContextInfo_devicePID";
    const Case cases[] = {
        {"VKLoginRequest",
         [] { return std::make_unique<VKLoginRequest>(); },
         "login\\.do",
         "GET",
         {"loginCtxtInfo_userPassword", "loginCtxtInfo_userName", "loginCtxtInfo_userNam"}},
        {"VKAutoIDSearchDataRequest",
         [] { return std::make_unique<VKAutoIDSearchDataRequest>(); },
         "queryAutoSummaryById\\.do",
         "GET",
         {"vehicleCtxtInfo_autoID"}},
        {"VKCarListRequest",
         [] { return std::make_unique<VKCarListRequest>(); },
         "queryAutoSummariesLikeLicense\\.do",
         "GET",
         {"vehicleCtxtInfo_pageArgument_isAutoCount", "vehicleCtxtInfo_pageArgument_pageSize",
          "vehicleCtxtInfo_pageArgument_pageNo"}},
        {"KJAutoIDReuqest",
         [] { return std::make_unique<KJAutoIDReuqest>(); },
         "queryLatestSummaryReportByAutoId\\.do",
         "GET",
         {"vehicleCtxtInfo_autoID"}},
        {"KJUpdatePasswordRequest",
         [] { return std::make_unique<KJUpdatePasswordRequest>(); },
         "modifyUserPassword\\.do",
         "GET",
         {"loginCtxtInfo_userName", "loginCtxtInfo_useroldPassword", "loginCtxtInfo_userPassword",
          "loginCtxtInfo_newUserPassword"}},
        {"KJRemoteSMSControlRequest",
         [] { return std::make_unique<KJRemoteSMSControlRequest>(); },
         "remoteSMSControl\\.do",
         "GET",
         {dev, "vehicleSMSContextInfo_phoneNumber", "vehicleSMSContextInfo_controlSMSType",
          "vehicleSMSContextInfo_smsContent"}},
        {"KJReceiveBackResultRequest",
         [] { return std::make_unique<KJReceiveBackResultRequest>(); },
         "getRemoteControlResponse\\.do",
         "GET",
         {dev, "vehicleSMSContextInfo_phoneNumber"}},
        {"KJChargingRequest",
         [] { return std::make_unique<KJChargingRequest>(); },
         "smsctrl/v1/chg/u1/[0-9]{6}",
         "POST",
         {dev, "autoId", "userId"}},
        {"KJVehicleDelayChargeRequest",
         [] { return std::make_unique<KJVehicleDelayChargeRequest>(); },
         "smsctrl/v1/chg/u1/123",
         "POST",
         {"vehicleSMSContextInfo_delaySeconds", dev, "autoId", "userId"}},
        {"KJStopChargingRequest",
         [] { return std::make_unique<KJStopChargingRequest>(); },
         "smsctrl/v1/stpac/u1/123",
         "POST",
         {dev, "autoId", "userId"}},
        {"KJCloseClimateRequest",
         [] { return std::make_unique<KJCloseClimateRequest>(); },
         "smsctrl/v1/stpac/u1/123",
         "POST",
         {dev, "autoId", "userId"}},
        {"KJMakeVehicleAirConditionTemperatureRequest",
         [] { return std::make_unique<KJMakeVehicleAirConditionTemperatureRequest>(); },
         "smsctrl/v1/ac/u1/123",
         "POST",
         {"vehicleSMSContextInfo_temperature", dev, "autoId", "userId"}},
        {"KJMakeVehicleAirConditionHeatMrgdRequest",
         [] { return std::make_unique<KJMakeVehicleAirConditionHeatMrgdRequest>(); },
         "smsctrl/v1/bookheatmgr/u1/[0-9]{6}",
         "POST",
         {dev, "delaySeconds", "level", "autoId", "userId"}},
        {"KJStopVehicleAirConditionHeatMrgdRequest",
         [] { return std::make_unique<KJStopVehicleAirConditionHeatMrgdRequest>(); },
         "smsctrl/v1/cancelheatmgr/u1/[0-9]{6}",
         "POST",
         {dev, "autoId", "userId"}},
        {"KJUpdateViewRequest",
         [] { return std::make_unique<KJUpdateViewRequest>(); },
         "smsctrl/v1/query/u1/[0-9]{6}",
         "POST",
         {dev, "autoId", "userId"}},
        {"KJTboxStaticInfoRequest",
         [] { return std::make_unique<KJTboxStaticInfoRequest>(); },
         "tbox/v1/static/u1/123",
         "POST",
         {"userId", "autoId"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto record = c.make();
        // Anchoring makes the whole path match, so for example "xlogin.do" would fail
        // "login\\.do".
        const QRegularExpression path(QRegularExpression::anchoredPattern(c.path));
        EXPECT_TRUE(path.match(record->requestApi().text()).hasMatch())
            << record->requestApi().description().toStdString();
        EXPECT_EQ(record->requetType(), Value(c.method));
        EXPECT_EQ(record->deviceType(), Value("1"));
        std::vector<QString> expected{"requetType", "requestApi", "deviceType"};
        expected.insert(expected.end(), c.own.begin(), c.own.end());
        // Expects the three base keys first, then the record's own keys in declaration order.
        EXPECT_EQ(keysOf(*record), expected);
    }
}

TEST_F(RecordsTest, InitialisersReadTheStoreOnceWhenMade) {
    store("autoID", 77);
    store("devicePID", "D9");
    store("phone", "13800138000");
    store("name", "alice");
    store("password", "old-secret");

    KJRemoteSMSControlRequest sms;
    EXPECT_EQ(sms.vehicleSMSContextInfo_devicePID(), Value("D9"));
    EXPECT_EQ(sms.vehicleSMSContextInfo_phoneNumber(), Value("13800138000"));
    // A fixed value, not taken from the store.
    EXPECT_EQ(sms.vehicleSMSContextInfo_controlSMSType(), Value("72"));
    // The content is never set, so it maps to null.
    EXPECT_TRUE(sms.toDictionary().value(u"vehicleSMSContextInfo_smsContent").isNull());

    KJUpdatePasswordRequest password;
    EXPECT_EQ(password.loginCtxtInfo_userName(), Value("alice"));
    // The old password is read from the stored password, which the store keeps in the secret
    // store.
    EXPECT_EQ(password.loginCtxtInfo_useroldPassword(), Value("old-secret"));

    KJTboxStaticInfoRequest tbox;
    store("autoID", 78); // later changes do not reach an existing record
    // Storing 78 after construction does not change the 77 the record captured when it was made.
    EXPECT_EQ(tbox.autoId(), Value(77));
    EXPECT_TRUE(tbox.userId().isNothing());
    // With no user stored, userId is nothing and maps to null in the dictionary, which relies on
    // the test starting without a stored user.
    EXPECT_TRUE(tbox.toDictionary().value(u"userId").isNull());
}

TEST_F(RecordsTest, UserInThePath) {
    struct Case {
        Value user;
        const char* path;
    };
    const Case cases[] = {
        {Value(), "smsctrl/v1/chg/(null)/123"},
        {Value(qint64(4200000001)), "smsctrl/v1/chg/4200000001/123"},
        {Value("u-7"), "smsctrl/v1/chg/u-7/123"},
        // As it stands: the dispatcher refuses a path whose shape the user would change.
        {Value("../admin?x=1#f"), "smsctrl/v1/chg/../admin?x=1#f/123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        store("userID", c.user);
        KJVehicleDelayChargeRequest record;
        EXPECT_EQ(record.requestApi(), Value(c.path));
        // The dictionary carries the stored value itself, or null when nothing was stored.
        EXPECT_EQ(record.toDictionary().value(u"userId"),
                  c.user.isNothing() ? Value::null() : c.user);
    }
}

TEST_F(RecordsTest, NumericUserStaysANumber) {
    // 4200000001 is above the 32-bit signed maximum of 2147483647, so this checks the user id
    // stays a 64-bit integer and is neither cut short nor turned into text.
    store("userID", 4200000001LL);
    KJVehicleDelayChargeRequest record;
    EXPECT_TRUE(record.userId().isInteger());
    EXPECT_EQ(record.userId().longLongValue(), 4200000001LL);
    EXPECT_EQ(record.toDictionary().value(u"userId"), Value(qint64(4200000001)));
}

TEST_F(RecordsTest, RandomSuffixesAreIndependentDigits) {
    KJChargingRequest first;
    KJChargingRequest second;
    // Two records made one after the other draw their own six-digit suffixes, while the
    // stop-charging path always ends in "/123".
    EXPECT_NE(first.requestApi(), second.requestApi()); // one chance in a million to collide
    EXPECT_TRUE(KJStopChargingRequest().requestApi().text().endsWith("/123"));

    // Zero and negative lengths both give an empty string.
    EXPECT_EQ(first.randomStringWithLength(0), "");
    EXPECT_EQ(first.randomStringWithLength(-5), "");
    const QString digits = first.randomStringWithLength(6);
    EXPECT_TRUE(QRegularExpression("^[0-9]{6}$").match(digits).hasMatch()) << digits.toStdString();

    // Every digit comes up about equally often.
    int counts[10] = {};
    // 20000 digits give about 2000 of each. The spread is sqrt(20000·0.1·0.9) ≈ 42, so the bounds
    // of ±300 are about seven spreads wide and a fair generator almost never trips them.
    const QString many = first.randomStringWithLength(20000);
    for (QChar c : many)
        ++counts[c.digitValue()];
    for (int count : counts) {
        EXPECT_GT(count, 1700);
        EXPECT_LT(count, 2300);
    }
}

TEST_F(RecordsTest, ListRecordSentAgainKeepsItsFixedValues) {
    VKCarListRequest list;
    // Changing the page number must leave the fixed isAutoCount "true" and pageSize "10" in place.
    list.setVehicleCtxtInfo_pageArgument_pageNo(QString::asprintf("%d", 2));
    const auto parameters = list.toDictionary();
    EXPECT_EQ(parameters.value(u"vehicleCtxtInfo_pageArgument_isAutoCount"), Value("true"));
    EXPECT_EQ(parameters.value(u"vehicleCtxtInfo_pageArgument_pageSize"), Value("10"));
    EXPECT_EQ(parameters.value(u"vehicleCtxtInfo_pageArgument_pageNo"), Value("2"));
}

TEST_F(RecordsTest, ResentCommandRecordKeepsItsPath) {
    KJUpdateViewRequest record;
    const Value path = record.requestApi();
    // Mapping twice gives the same path, which shows the random suffix is drawn at construction
    // and not on each mapping.
    EXPECT_EQ(record.toDictionary().value(u"requestApi"), path);
    EXPECT_EQ(record.toDictionary().value(u"requestApi"), path);
}

TEST_F(RecordsTest, BaseModelTakesKnownKeysAndIgnoresOthers) {
    VKBaseModel model;
    // Known keys are taken and "unknown" is dropped, so only the model's two properties show up,
    // in their order.
    model.initWithDic({{"resultTypper", "r"}, {"m", 5}, {"unknown", "x"}});
    EXPECT_EQ(model.resultTypper(), Value("r"));
    EXPECT_EQ(model.m(), Value(5));
    EXPECT_EQ(model.toDictionary().keys(), (std::vector<QString>{"resultTypper", "m"}));
}

TEST_F(RecordsTest, ParameterBuilder) {
    store("name", "alice");
    // The first argument is not used: the user name comes from the stored "name", and the keys use
    // dotted names plus currentRequestURL.
    EXPECT_EQ(Value(KJProjectParamter::updatePassword("ignored", "old", "new")),
              Value(kit::Dictionary{{"loginCtxtInfo.userName", "alice"},
                                    {"loginCtxtInfo.userPassword", "old"},
                                    {"loginCtxtInfo.newUserPassword", "new"},
                                    {"currentRequestURL", "modifyUserPassword.do"}}));
    // The builder's charging path is this fixed text, with no random digits.
    EXPECT_EQ(KJProjectParamter::makeVehicleChargingSMS("D1").value(u"currentRequestURL"),
              Value("smsctrl/v1/chg/1/123"));
    // The builder gives an empty isAutoCount, unlike the record's "true".
    EXPECT_EQ(KJProjectParamter::queryAutoSummariesLikeLicense("x").value(
                  u"vehicleCtxtInfo.pageArgument.isAutoCount"),
              Value(""));
    EXPECT_EQ(KJProjectParamter::makeVehicleHeatMrgdMaskedSMS("D1", "h").value(
                  u"vehicleSMSContextInfo.level"),
              Value("h"));
    // The report parameters hold exactly one entry.
    EXPECT_EQ(KJProjectParamter::makeVehicleReportSMS().size(), 1);
}
