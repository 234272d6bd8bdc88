#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

// What a vehicle can be asked to do, by the service over its data link or by a text message to
// the SIM card of its on-board unit.
enum class CommandKind { Charge, Stop, AirConditioner, BookHeat, CancelHeat, Query };

struct Command {
    CommandKind kind = CommandKind::Query;
    std::int64_t delaySeconds = 0; // Charge: start that many seconds later (0: now)
    int temperature = 18;          // AirConditioner: degrees Celsius
    char level = 'h';              // BookHeat: 'h' high, 'l' low

    bool operator==(const Command&) const = default;
};

// Text messages that the simulated on-board unit understands (case and surrounding blanks do not
// matter):
//   "CHG" or "充电"                        charge now
//   "CHG <seconds>"                        charge after a delay (1 to 86400 seconds)
//   "STOP", "停止" or "停止充电"           stop charging and switch the air conditioning off
//   "AC", "AC <16..32>" or "开空调"        air conditioning on (18 degrees unless given)
//   "HEAT H", "HEAT L" or "预热"           book the winter pre-heating, high or low level
//   "HEAT OFF" or "取消预热"               cancel the pre-heating
//   "QUERY", "STATUS", "查询" or "状态"    report the state
// and the masked form that the service hands out for the phone to send:
//   "EVR#" <upper-case hex of the plain command> "#" <two hex digits: byte sum modulo 256>.
// An empty message asks the unit to carry out the command that the service could not deliver to
// it over the data link a moment ago (see SimWorld).
// The value of a hexadecimal digit, or -1 for any other character.
int hexDigit(char c);

struct SmsParse {
    enum class Status { Command, Empty, Unknown, BadMask };
    Status status = Status::Unknown;
    Command command;
};

SmsParse parseSms(std::string_view body);
std::string plainSms(const Command& command);
std::string maskSms(const Command& command);
// A short Chinese name of the command, used in the unit's reply texts.
std::string commandTitle(const Command& command);

} // namespace sim
