/*
 * Checks that maskPasswords hides password values both in structured Values and in plain text,
 * while leaving other values and nulls as they are. It also checks that maskedJson produces the
 * same JSON as masking a copy and then serialising it.
 */
#include "kit/foundation/Log.h"

#include <gtest/gtest.h>

using kit::Value;

TEST(Log, MasksPasswordValuesAtAnyDepth) {
    // Password keys are matched in any letter case and at any depth, including inside lists. A key
    // holding null stays null. A string value holding key=value pairs has its password pair masked
    // too.
    const Value record = kit::Dictionary{
        {"loginCtxtInfo.userPassword", "secret1"},
        {"loginCtxtInfo.userName", "alice"},
        {"nested", kit::List{kit::Dictionary{{"newUserPassword", 123456}}}},
        {"PASSWORD", Value::null()},
        {"body", "a=1&loginCtxtInfo.useroldPassword=secret2"},
    };
    const QString printed = QString::fromUtf8(kit::maskPasswords(record).toJson());
    EXPECT_FALSE(printed.contains("secret1"));
    EXPECT_FALSE(printed.contains("123456"));
    EXPECT_FALSE(printed.contains("secret2"));
    EXPECT_TRUE(printed.contains("alice"));
    EXPECT_TRUE(printed.contains(R"("PASSWORD":null)"));
}

TEST(Log, MasksPasswordValuesInTexts) {
    struct Case {
        const char* text;
        const char* masked;
    };
    // In these cases a quoted JSON value, even one with an escaped quote, is replaced whole. A
    // bare number becomes the quoted mask. A URL value ends at the next '&', a value written as "=
    // abc;" ends at ';', and text with no password key comes back unchanged.
    const Case cases[] = {
        {R"({"loginCtxtInfo.userPassword":"p\"w","name":"bob"})",
         R"({"loginCtxtInfo.userPassword":"******","name":"bob"})"},
        {R"({"userPassword": 123456})", R"({"userPassword": "******"})"},
        {"http://h/login.do?loginCtxtInfo.userName=bob&loginCtxtInfo.userPassword=s3cr%26t&x=1",
         "http://h/login.do?loginCtxtInfo.userName=bob&loginCtxtInfo.userPassword=******&x=1"},
        {"{\n    \"loginCtxtInfo.userPassword\" = abc;\n    name = bob;\n}",
         "{\n    \"loginCtxtInfo.userPassword\" = ******;\n    name = bob;\n}"},
        {"password=hunter2", "password=******"},
        {"nothing to hide", "nothing to hide"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kit::maskPasswords(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked));
    }
}

// The log's JSON masks what the masked copy masks, without making the copy.
TEST(Log, MaskedJsonMasksAsTheMaskedCopyDoes) {
    // The cases add a dictionary as a password's value, a list holding a key=value string, and an
    // empty dictionary, each compared byte for byte.
    const Value cases[] = {
        kit::Dictionary{{"loginCtxtInfo.userPassword", "secret1"}, {"name", "alice"}},
        kit::Dictionary{{"a", kit::List{kit::Dictionary{{"newUserPassword", 123456}}}}},
        kit::Dictionary{{"password", kit::Dictionary{{"inner", "x"}}}, {"PASSWORD", Value::null()}},
        kit::Dictionary{{"body", "a=1&loginCtxtInfo.useroldPassword=secret2"}},
        kit::List{"password=hunter2", 1, true},
        kit::Dictionary{},
    };
    for (const Value& value : cases) {
        SCOPED_TRACE(value.toJson().toStdString());
        EXPECT_EQ(kit::maskedJson(value), kit::maskPasswords(value).toJson());
    }
}
