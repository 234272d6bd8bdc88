// The answer envelope readers: every reader takes any decoded answer, and the outcomes that
// exclude each other never hold together.

#include "fuzz/FuzzCheck.h"

#include "kit/foundation/Value.h"
#include "service/VKResponse.h"

#include <QByteArray>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kit::Value answer =
        kit::Value::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));

    (void)VKResponse::typedObject(answer).description();
    (void)VKResponse::objectType(answer).longLongValue();
    (void)VKResponse::remoteSMSControlObject(answer).description();
    for (const kit::Value& row : VKResponse::resultList(answer))
        (void)row.description();
    (void)VKResponse::statusCodeText(answer);

    const bool login = VKResponse::isLoginSuccess(answer);
    const bool lookup = VKResponse::isLookupSuccess(answer);
    const bool command = VKResponse::isCommandSuccess(answer);
    const bool sim = VKResponse::isSimDataSuccess(answer);
    (void)VKResponse::isRemoteSMSControlFailure(answer);
    const auto outcome = VKResponse::textResultCode(answer);

    // A successful login is a successful lookup too (the same codes and one more); a command
    // success and a SIM data success both need the status 200.
    FUZZ_CHECK(!login || lookup);
    FUZZ_CHECK(!command || VKResponse::statusCodeText(answer) == QStringLiteral("200"));
    FUZZ_CHECK(!sim || answer[u"statusCode"].longLongValue() == 200);
    // A ".do" success and failure exclude each other.
    FUZZ_CHECK(!(lookup && outcome == VKResponse::Outcome::Failure));
    // Nothing at all reads as no success of any kind.
    if (answer.isNothing())
        FUZZ_CHECK(!login && !lookup && !command && !sim &&
                   outcome == VKResponse::Outcome::Neither);
    return 0;
}
