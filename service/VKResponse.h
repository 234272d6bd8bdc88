#pragma once

#include "kit/foundation/Value.h"

#include <QString>

// Reading the service's answers. The ".do" actions answer with the object "resultTypper"
// holding "objectType" and "typedObject" ("remoteSMSControl.do" uses the member
// "remoteSMSControl.do" instead); the commands under "smsctrl/v1/" and "tbox/v1/static/"
// answer with a flat object holding "statusCode". A missing level, an answer that is not an
// object, or no answer at all reads every field below it as missing: "(null)" as text, 0 as a
// whole number. Fields are read with kit::Value's readers: description() as text ("%@"),
// longLongValue() as a whole number, doubleValue() as a floating-point number.
class VKResponse {
public:
    // "typedObject" of a ".do" answer (nothing when missing).
    static kit::Value typedObject(const kit::Value& answer);
    // "objectType" of a ".do" answer.
    static kit::Value objectType(const kit::Value& answer);
    // "typedObject" of the "remoteSMSControl.do" answer, read under its own member.
    static kit::Value remoteSMSControlObject(const kit::Value& answer);
    // "resultList" of a ".do" answer when it is an array; empty otherwise (an object included).
    static kit::List resultList(const kit::Value& answer);
    // "statusCode" of a command answer as text: "200" for the number 200 and the text "200".
    static QString statusCodeText(const kit::Value& answer);
    // Members of the flat command and SIM data answers: "statusCode", "responseCode", "message"
    // and "iccid" (nothing when missing).
    static kit::Value statusCode(const kit::Value& answer);
    static kit::Value responseCode(const kit::Value& answer);
    static kit::Value message(const kit::Value& answer);
    static kit::Value iccid(const kit::Value& answer);
    // "currentRequestURL" of an answer that names its action (the upgrade check).
    static kit::Value currentRequestURL(const kit::Value& answer);

    // The vehicle of a login answer: its "mobileAutoId" when that is a text or a number (taken
    // unchanged), nothing otherwise (a list, an object or the JSON null is no vehicle id).
    static kit::Value loginVehicleId(const kit::Value& answer);

    // Login: "objectType" 1, "resultCode" 1 and "resultDetailsCode" 4, as whole numbers.
    static bool isLoginSuccess(const kit::Value& answer);
    // Vehicle lookup: "resultCode" 1 and "resultDetailsCode" 4, as whole numbers.
    static bool isLookupSuccess(const kit::Value& answer);
    // Commands under "smsctrl/v1/": "statusCode" is the text "200".
    static bool isCommandSuccess(const kit::Value& answer);
    // SIM data: "statusCode" 200 and "responseCode" 1 as whole numbers, and "iccid" not blank.
    static bool isSimDataSuccess(const kit::Value& answer);

    // "resultCode" of a ".do" answer as text: "1" success, "2" failure (password change,
    // demonstration answers); anything else is neither.
    enum class Outcome { Success, Failure, Neither };
    static Outcome textResultCode(const kit::Value& answer);
    // The remote-control report failed: its "resultCode" (under "remoteSMSControl.do") is "2".
    static bool isRemoteSMSControlFailure(const kit::Value& answer);
};
