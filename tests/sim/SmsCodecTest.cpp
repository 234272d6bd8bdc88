// The text messages the simulated on-board unit understands.

#include "sim/SmsCodec.h"

#include <gtest/gtest.h>

namespace {

using sim::Command;
using sim::CommandKind;
using Status = sim::SmsParse::Status;

// Each body goes through parseSms on its own. Words match in any case and with blanks around them
// ("  chg 1800 ", "heat h"). The number after a word is range-checked: CHG 0 and CHG 86401 are
// Unknown while 1800 is accepted, AC 40 is Unknown while 22 is accepted, and HEAT with no level is
// Unknown.
TEST(SmsCodec, PlainMessagesParse) {
    struct Case {
        const char* body;
        Status status;
        // Compared with Command's equality. The cases fill kind, then delay in seconds,
        // temperature and the heat level letter; HEAT L yields the letter in lower case.
        Command command;
    };
    const Case cases[] = {
        {"CHG", Status::Command, {CommandKind::Charge}},
        {"  chg 1800 ", Status::Command, {CommandKind::Charge, 1800}},
        {"CHG 0", Status::Unknown, {}},
        {"CHG 86401", Status::Unknown, {}},
        {"CHG soon", Status::Unknown, {}},
        {"充电", Status::Command, {CommandKind::Charge}},
        {"Stop", Status::Command, {CommandKind::Stop}},
        {"停止充电", Status::Command, {CommandKind::Stop}},
        {"AC", Status::Command, {CommandKind::AirConditioner}},
        {"ac 22", Status::Command, {CommandKind::AirConditioner, 0, 22}},
        {"AC 40", Status::Unknown, {}},
        {"HEAT L", Status::Command, {CommandKind::BookHeat, 0, 18, 'l'}},
        {"heat h", Status::Command, {CommandKind::BookHeat, 0, 18, 'h'}},
        {"预热", Status::Command, {CommandKind::BookHeat}},
        {"HEAT OFF", Status::Command, {CommandKind::CancelHeat}},
        {"HEAT", Status::Unknown, {}},
        {"status", Status::Command, {CommandKind::Query}},
        {"", Status::Empty, {}},
        {" \r\n", Status::Empty, {}},
        {"hello", Status::Unknown, {}},
    };
    for (const auto& c : cases) {
        const auto parsed = sim::parseSms(c.body);
        EXPECT_EQ(parsed.status, c.status) << '"' << c.body << '"';
        // Only a Command result carries a meaningful command, so Empty and Unknown cases check the
        // status alone; a body of blanks and line ends counts as Empty, not Unknown.
        if (c.status == Status::Command) {
            EXPECT_EQ(parsed.command, c.command) << '"' << c.body << '"';
        }
    }
}

// Every command kind goes through maskSms and back through parseSms unchanged, and no masked text
// holds a space.
TEST(SmsCodec, MaskedMessagesRoundTripAndRejectTampering) {
    const Command commands[] = {{CommandKind::Charge},
                                {CommandKind::Charge, 3600},
                                {CommandKind::Stop},
                                {CommandKind::AirConditioner, 0, 20},
                                {CommandKind::BookHeat, 0, 18, 'l'},
                                {CommandKind::CancelHeat},
                                {CommandKind::Query}};
    for (const auto& command : commands) {
        const auto masked = sim::maskSms(command);
        const auto parsed = sim::parseSms(masked);
        EXPECT_EQ(parsed.status, Status::Command) << masked;
        EXPECT_EQ(parsed.command, command) << masked;
        EXPECT_EQ(masked.find(' '), std::string::npos) << masked;
    }
    // The expected text pins the masked format. Each bad case breaks one part of it: the last
    // field off by one, a hex field of odd length, no last field, non-hex digits, or fields that
    // pass but name no command. All of them give BadMask rather than Unknown.
    EXPECT_EQ(sim::maskSms({CommandKind::Stop}), "EVR#53544F50#46");
    for (const char* bad : {"EVR#53544F50#47", "EVR#53544F5#46", "EVR#53544F50", "EVR#ZZ#00",
                            "EVR#48454C4C4F#74" /* HELLO, right sum, no command */})
        EXPECT_EQ(sim::parseSms(bad).status, Status::BadMask) << bad;
}

} // namespace
