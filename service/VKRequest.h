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
// for a status from 200 to 299. Every other end of a call is a failure: requestFaile with the
// failure, then the alert "提示" with its description. Failures are a failed transfer (the
// engine's error, its limits on time and size included), a status from 400 to 599 (the status
// as the code), any other final status (304, 600, ...), and a call the dispatcher does not make
// because its action path lost its shape or its address does not parse. The one call that ends
// in neither callback and shows nothing is a "GET" whose record holds an unset property: it is
// never made (the text message's report relies on that).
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
    // so such a call is not sent and fails instead.
    static bool isWellFormedActionPath(const QString& requestApi);

    VKRequest(const VKRequest&) = delete;
    VKRequest& operator=(const VKRequest&) = delete;

private:
    VKRequest() = default;
};
