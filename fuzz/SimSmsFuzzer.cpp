// The simulated unit's text-message codec: any message parses to one outcome, and a command
// read from it survives its plain and its masked form unchanged.

#include "fuzz/FuzzCheck.h"

#include "sim/SmsCodec.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const sim::SmsParse parsed = sim::parseSms(body);
    if (parsed.status != sim::SmsParse::Status::Command)
        return 0;

    const sim::Command& command = parsed.command;
    FUZZ_CHECK(command.delaySeconds >= 0 && command.delaySeconds <= 86400);
    FUZZ_CHECK(command.temperature >= 16 && command.temperature <= 32);
    FUZZ_CHECK(command.level == 'h' || command.level == 'l');
    (void)sim::commandTitle(command);

    const sim::SmsParse plain = sim::parseSms(sim::plainSms(command));
    FUZZ_CHECK(plain.status == sim::SmsParse::Status::Command);
    const sim::SmsParse masked = sim::parseSms(sim::maskSms(command));
    FUZZ_CHECK(masked.status == sim::SmsParse::Status::Command);
    FUZZ_CHECK(plain.command == command);
    FUZZ_CHECK(masked.command == command);
    return 0;
}
