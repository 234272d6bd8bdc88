/*
 * Reads fields out of a decoded service answer by chained subscripting. Each step yields nothing
 * when a level is missing, so every reader returns a value even when there is no answer. The
 * success tests are built from these readers. A login adds the objectType check to the lookup
 * test, and commands compare statusCode as text.
 */
#include "service/VKResponse.h"

#include "service/KJUTilePrject.h"

namespace {

const QString kResultTypper = QStringLiteral("resultTypper");
const QString kRemoteSMSControl = QStringLiteral("remoteSMSControl.do");
const QString kTypedObject = QStringLiteral("typedObject");

} // namespace

kit::Value VKResponse::typedObject(const kit::Value& answer) {
    return answer[kResultTypper][kTypedObject];
}

kit::Value VKResponse::objectType(const kit::Value& answer) {
    return answer[kResultTypper][u"objectType"];
}

kit::Value VKResponse::remoteSMSControlObject(const kit::Value& answer) {
    return answer[kRemoteSMSControl][kTypedObject];
}

kit::List VKResponse::resultList(const kit::Value& answer) {
    const kit::Value list = typedObject(answer)[u"resultList"];
    return list.isList() ? list.list() : kit::List();
}

QString VKResponse::statusCodeText(const kit::Value& answer) {
    return statusCode(answer).description();
}

kit::Value VKResponse::statusCode(const kit::Value& answer) {
    return answer[u"statusCode"];
}

kit::Value VKResponse::responseCode(const kit::Value& answer) {
    return answer[u"responseCode"];
}

kit::Value VKResponse::message(const kit::Value& answer) {
    return answer[u"message"];
}

kit::Value VKResponse::iccid(const kit::Value& answer) {
    return answer[u"iccid"];
}

kit::Value VKResponse::currentRequestURL(const kit::Value& answer) {
    return answer[u"currentRequestURL"];
}

kit::Value VKResponse::loginVehicleId(const kit::Value& answer) {
    const kit::Value id = typedObject(answer)[u"mobileAutoId"];
    return id.isText() || id.isNumber() ? id : kit::Value();
}

bool VKResponse::isLoginSuccess(const kit::Value& answer) {
    // A login answer whose objectType is 2 fails even when resultCode is 1 and resultDetailsCode
    // is 4.
    return objectType(answer).longLongValue() == 1 && isLookupSuccess(answer);
}

bool VKResponse::isLookupSuccess(const kit::Value& answer) {
    const kit::Value result = typedObject(answer);
    return result[u"resultCode"].longLongValue() == 1 &&
           result[u"resultDetailsCode"].longLongValue() == 4;
}

bool VKResponse::isCommandSuccess(const kit::Value& answer) {
    return statusCodeText(answer) == u"200";
}

bool VKResponse::isSimDataSuccess(const kit::Value& answer) {
    return statusCode(answer).longLongValue() == 200 && responseCode(answer).longLongValue() == 1 &&
           !Helper::isEmptyOrNull(iccid(answer));
}

VKResponse::Outcome VKResponse::textResultCode(const kit::Value& answer) {
    // Because the comparison is on text, the number 1 and the text "1" both give Success. A
    // missing resultCode reads as "(null)" and gives Neither.
    const QString code = typedObject(answer)[u"resultCode"].description();
    if (code == u"1")
        return Outcome::Success;
    if (code == u"2")
        return Outcome::Failure;
    return Outcome::Neither;
}

bool VKResponse::isRemoteSMSControlFailure(const kit::Value& answer) {
    // Only "2" counts as a failure. A missing member reads as "(null)", so an absent report is not
    // treated as failed.
    return remoteSMSControlObject(answer)[u"resultCode"].description() == u"2";
}
