#pragma once

#include "kit/foundation/Value.h"
#include "kit/net/HttpRequest.h"

#include <QString>

#include <cstddef>
#include <functional>

class VKBaseRequestModel;

// The failure handed to requestFaile: the engine's error of a failed transfer (negative code,
// description in Chinese), or an answer's status from 400 to 599 as the code.
using VKError = kit::HttpError;

// The base address of the service: "http://", the compiled-in host,
// ":5006/VEDIVUverirArorev/mobile/".
QString VKServiceBaseURL();
// Tests: replaces the whole base address (an empty text restores the compiled-in one).
void setVKServiceBaseURLForTesting(const QString& baseURL);

// The one door to the telematics service. A screen hands it a filled record and two callbacks;
// the dispatcher sends every property of the record as a parameter (keys by VKWireKeyRule, plus
// "date"), then calls requestFinish with the decoded answer (nothing when the body is not JSON)
// for a status from 200 to 299, or requestFaile with the failure for a failed transfer or a
// status from 400 to 599, followed by the alert "提示" with the failure's description. Any other
// status, and a call whose address does not parse, calls neither and shows nothing.
// Main thread only; the callbacks run later on the main thread, at most one of them, once, and
// are kept alive until then.
class VKRequest {
public:
    using RequestFinish = std::function<void(const kit::Value& answer)>;
    using RequestFaile = std::function<void(const VKError& error)>;

    static VKRequest& shareInstance();

    // respondClass is not read; every caller passes nothing.
    void requestWithParamter(const VKBaseRequestModel& record, std::nullptr_t respondClass,
                             RequestFinish requestFinish, RequestFaile requestFaile);

    // Whether an action path keeps the shape its record gave it: no "?", "#", "%" or "\", no
    // "." or ".." segment, and a command path ("smsctrl/…", "tbox/…") made of exactly five
    // segments. A stored user id that breaks this would redirect a command to another path,
    // so such a call is not sent, like one whose address does not parse.
    static bool isWellFormedActionPath(const QString& requestApi);

    VKRequest(const VKRequest&) = delete;
    VKRequest& operator=(const VKRequest&) = delete;

private:
    VKRequest() = default;
};
