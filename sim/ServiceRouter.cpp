/*
 * Turns one HTTP call into one reply for the simulated vehicle service. handle first settles the
 * session user from the "username" cookie. Paths ending in .do must be GET and go to a fixed table
 * of handlers that answer with the typed result envelope. Every other path goes to commandCall,
 * which splits it into a vehicle command or a SIM card query and answers POSTs with a flat status
 * object. Each handler gets a Call holding the world, the request and the session, and leaves all
 * state to SimWorld.
 */
#include "sim/ServiceRouter.h"

#include "sim/HttpServer.h"

#include "sim/JsonWriter.h"
#include "sim/SimWorld.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace sim {

using nlohmann::json;

namespace {

// Kinds of typed results ("objectType").
enum ObjectType {
    kLoginResult = 1,
    kVehicleSummary = 2,
    kVehicleList = 3,
    kLatestReport = 4,
    kPasswordChange = 5,
    kSmsReport = 6,
    kReplyList = 7,
    kMaskedMessage = 8,
};

// Outcome details ("resultDetailsCode").
enum Detail {
    kSuccess = 4,
    kNotFound = 5,
    kNotLoggedIn = 20,
};

// A missing key reads as empty, just like a key sent with no value; hasParam tells the two apart
// where a default has to apply.
std::string param(const WireRequest& r, const std::string& key) {
    const auto it = r.query.find(key);
    return it == r.query.end() ? std::string() : it->second;
}

bool hasParam(const WireRequest& r, const std::string& key) {
    return r.query.find(key) != r.query.end();
}

// Only the whole text counts: "12x", "", " 5" and "+5" all give nullopt, while "-3" gives -3, and
// a value beyond the int64 range fails.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// A JSON body value as the text the service compares: a text itself, a whole number in decimal,
// nothing for null or a missing key.
std::string textOf(const json& body, const char* key) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return {};
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number_integer())
        return std::to_string(it->get<std::int64_t>());
    if (it->is_number_unsigned())
        return std::to_string(it->get<std::uint64_t>());
    if (it->is_number_float()) {
        const double v = it->get<double>();
        // A float with no fractional part reads like an integer, so 30.0 gives "30" and later
        // passes wholeNumber. The 1e15 bound keeps the cast in range and exact. 30.5 falls through
        // to its dumped text and fails wholeNumber.
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
            return std::to_string(static_cast<std::int64_t>(v));
        return it->dump(-1, ' ', false, json::error_handler_t::replace);
    }
    // Booleans become "1" and "0", and arrays and objects their JSON text, so every present
    // non-null value yields some text.
    if (it->is_boolean())
        return it->get<bool>() ? "1" : "0";
    return it->dump(-1, ' ', false, json::error_handler_t::replace);
}

// Text that is not UTF-8 (a user name, a message) is replaced, never thrown.
WireReply jsonReply(const JsonObject& body, int status = 200) {
    WireReply reply;
    reply.status = status;
    reply.body = body.text();
    return reply;
}

// The typed envelope: {"<member>": {"objectType": ..., "typedObject": ...}}.
WireReply typed(int objectType, const JsonObject& typedObject,
                const char* member = "resultTypper") {
    JsonObject inner;
    inner.add("objectType", objectType).add("typedObject", typedObject);
    JsonObject envelope;
    // member is the outer key; smsReport passes its action name in place of the default.
    envelope.add(member, inner);
    return jsonReply(envelope);
}

// fields with the outcome of the call.
JsonObject outcome(int resultCode, int detail, JsonObject fields = {}) {
    // The handler's fields come first and the two codes last, because members keep the order in
    // which they are added.
    fields.add("resultCode", resultCode).add("resultDetailsCode", detail);
    return fields;
}

// The status goes on the HTTP reply itself, unlike the command refusals, which travel in the body
// of a 200 reply.
WireReply error(int status, const std::string& message) {
    JsonObject body;
    body.add("error", message);
    return jsonReply(body, status);
}

WireReply notFound(const std::string& what) {
    return error(404, "no such action: " + what);
}

WireReply wrongMethod(const std::string& what) {
    return error(405, "wrong method for " + what);
}

} // namespace

std::string ServiceRouter::cookieValue(const std::string& cookieHeader, const std::string& name) {
    std::size_t pos = 0;
    // Using <= lets the segment after the last semicolon be read, even an empty one; after it, pos
    // becomes size + 1 and the loop ends.
    while (pos <= cookieHeader.size()) {
        auto end = cookieHeader.find(';', pos);
        if (end == std::string::npos)
            end = cookieHeader.size();
        auto pair = cookieHeader.substr(pos, end - pos);
        const auto first = pair.find_first_not_of(' ');
        pair = first == std::string::npos ? std::string() : pair.substr(first);
        const auto eq = pair.find('=');
        // Names are compared exactly once leading spaces are dropped, so "username =bob" does not
        // match, and the first matching pair wins.
        if (eq != std::string::npos && pair.substr(0, eq) == name) {
            auto value = pair.substr(eq + 1);
            while (!value.empty() && value.back() == ' ')
                value.pop_back();
            // One pair of surrounding quotes is removed: for the header a=1; username="bob" the
            // value is bob.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return value;
        }
        pos = end + 1;
    }
    return {};
}

namespace {

// One call as its handler sees it.
struct Call {
    SimWorld& world;
    const WireRequest& r;
    std::string user; // the session's user, from the "username" cookie
    bool loggedIn = false;
};

// The ".do" actions, all answered to GET.

WireReply login(const Call& c) {
    const auto& r = c.r;
    const auto login =
        c.world.login(param(r, "loginCtxtInfo.userName"), param(r, "loginCtxtInfo.userPassword"));
    if (!login.ok)
        return typed(kLoginResult, outcome(2, kNotFound));
    JsonObject result;
    // The reply echoes the user name as sent in the query.
    result.add("userId", login.userId).add("userName", param(r, "loginCtxtInfo.userName"));
    if (login.mobileAutoId)
        result.add("mobileAutoId", *login.mobileAutoId);
    return typed(kLoginResult, outcome(1, kSuccess, std::move(result)));
}

WireReply maskedStop(const Call&) {
    JsonObject result;
    result.add("maskSMSContent", maskSms(Command{CommandKind::Stop}));
    return typed(kMaskedMessage, outcome(1, kSuccess, std::move(result)));
}

// What the world tells of one of the caller's vehicles ("vehicleCtxtInfo.autoID"), as a typed
// result: not logged in, not found, or the vehicle's fields.
using VehicleLookup = std::optional<JsonObject> (SimWorld::*)(const std::string& userName,
                                                              const std::string& autoID);
// Summary and latest report share this order of checks: with no session the answer is detail 20
// before the world is asked, and an empty answer from the world gives detail 5.
WireReply ownVehicle(const Call& c, int objectType, VehicleLookup lookup) {
    if (!c.loggedIn)
        return typed(objectType, outcome(2, kNotLoggedIn));
    auto fields = (c.world.*lookup)(c.user, param(c.r, "vehicleCtxtInfo.autoID"));
    if (!fields)
        return typed(objectType, outcome(2, kNotFound));
    return typed(objectType, outcome(1, kSuccess, std::move(*fields)));
}

WireReply summaryById(const Call& c) {
    return ownVehicle(c, kVehicleSummary, &SimWorld::summary);
}

WireReply summariesLikeLicense(const Call& c) {
    constexpr std::int64_t kMaxPageSize = 100;
    const auto& r = c.r;
    // Even a refusal carries an empty resultList, so the reply always has the list.
    auto empty = [](int code, int detail) {
        JsonObject result;
        result.add("resultList", JsonArray());
        return outcome(code, detail, std::move(result));
    };
    if (!c.loggedIn)
        return typed(kVehicleList, empty(2, kNotLoggedIn));
    // An absent page argument takes its default (page 1, size 10). One that is present but not a
    // whole number refuses the call: pageSize=abc, pageSize=0 or pageSize=101 all give detail 5
    // with an empty list.
    const auto pageNo = hasParam(r, "vehicleCtxtInfo.pageArgument.pageNo")
                            ? wholeNumber(param(r, "vehicleCtxtInfo.pageArgument.pageNo"))
                            : std::optional<std::int64_t>(1);
    const auto pageSize = hasParam(r, "vehicleCtxtInfo.pageArgument.pageSize")
                              ? wholeNumber(param(r, "vehicleCtxtInfo.pageArgument.pageSize"))
                              : std::optional<std::int64_t>(10);
    if (!pageNo || !pageSize || *pageNo < 1 || *pageSize < 1 || *pageSize > kMaxPageSize)
        return typed(kVehicleList, empty(2, kNotFound));
    const auto page = c.world.list(c.user, *pageNo, *pageSize);
    JsonObject result;
    result.add("resultList", page.rows).add("pageNo", *pageNo).add("pageSize", *pageSize);
    // itemCount is added only for the exact text "true".
    if (param(r, "vehicleCtxtInfo.pageArgument.isAutoCount") == "true")
        result.add("itemCount", page.total);
    return typed(kVehicleList, outcome(1, kSuccess, std::move(result)));
}

WireReply latestReport(const Call& c) {
    return ownVehicle(c, kLatestReport, &SimWorld::latestReport);
}

WireReply changePassword(const Call& c) {
    const auto name = param(c.r, "loginCtxtInfo.userName");
    // A query name other than the session's user is answered as not logged in, before the world is
    // asked.
    if (!c.loggedIn || name != c.user)
        return typed(kPasswordChange, outcome(2, kNotLoggedIn));
    const bool changed = c.world.changePassword(name, param(c.r, "loginCtxtInfo.userPassword"),
                                                param(c.r, "loginCtxtInfo.newUserPassword"));
    return typed(kPasswordChange, changed ? outcome(1, kSuccess) : outcome(2, kNotFound));
}

WireReply smsReport(const Call& c) {
    const auto& r = c.r;
    if (!c.loggedIn)
        return typed(kSmsReport, outcome(2, kNotLoggedIn), "remoteSMSControl.do");
    const bool recorded =
        c.world.recordSmsReport(c.user, param(r, "devicePID"), param(r, "phoneNumber"),
                                param(r, "controlSMSType"), param(r, "smsContent"));
    return typed(kSmsReport, recorded ? outcome(1, kSuccess) : outcome(2, kNotFound),
                 "remoteSMSControl.do");
}

WireReply remoteReplies(const Call& c) {
    const auto& r = c.r;
    const auto answer = [](int code, int detail, const JsonArray& list) {
        JsonObject result;
        result.add("resultList", list);
        return typed(kReplyList, outcome(code, detail, std::move(result)));
    };
    if (!c.loggedIn)
        return answer(2, kNotLoggedIn, {});
    const auto replies =
        c.world.takeReplies(c.user, param(r, "devicePID"), param(r, "phoneNumber"));
    // nullopt from the world means not found, while an empty list is still a success with an empty
    // resultList.
    if (!replies)
        return answer(2, kNotFound, {});
    JsonArray list;
    for (const auto& text : *replies) {
        JsonObject reply;
        reply.add("responseString", text).add("devicePID", param(r, "devicePID"));
        list.add(reply);
    }
    return answer(1, kSuccess, list);
}

using Action = WireReply (*)(const Call&);

const std::map<std::string, Action, std::less<>>& doActions() {
    // Built once, on first use, and C++ makes that first initialisation thread-safe. Lookup is by
    // the exact action text, so case matters.
    static const std::map<std::string, Action, std::less<>> actions = {
        {"login.do", login},
        {"makeVehicleChargeDoneMasked.do", maskedStop},
        {"queryAutoSummaryById.do", summaryById},
        {"queryAutoSummariesLikeLicense.do", summariesLikeLicense},
        {"queryLatestSummaryReportByAutoId.do", latestReport},
        {"modifyUserPassword.do", changePassword},
        {"remoteSMSControl.do", smsReport},
        {"getRemoteControlResponse.do", remoteReplies},
    };
    return actions;
}

// The commands: "smsctrl/v1/<command>/<user>/<suffix>" (a command to a vehicle) and
// "tbox/v1/static/<user>/<suffix>" (a vehicle's SIM card), answered to POST with a JSON object.

int statusCode(SimWorld::CommandResult::Status status) {
    using Status = SimWorld::CommandResult::Status;
    // Each world status becomes an HTTP-style number that is written into the reply body; a value
    // outside the enumeration falls back to 500.
    switch (status) {
    case Status::Done:
        return 200;
    case Status::NotLoggedIn:
        return 401;
    case Status::Forbidden:
        return 403;
    case Status::UnknownVehicle:
        return 404;
    case Status::Mismatch:
        return 400;
    case Status::LinkDown:
        return 503;
    case Status::Refused:
        return 409;
    }
    return 500;
}

// The flat status of a command: {"statusCode", "responseCode", "message"} and more.
template <typename Status>
JsonObject commandStatus(Status statusCode, int responseCode, const std::string& message) {
    // Status is a template parameter because the vehicle commands write statusCode as a JSON
    // string ("200") while the SIM card answer writes it as a number (200).
    JsonObject status;
    status.add("statusCode", statusCode).add("responseCode", responseCode).add("message", message);
    return status;
}

WireReply badCommand(const std::string& message) {
    // The refusal is carried in the body: the HTTP status stays 200 and statusCode is the string
    // "400".
    return jsonReply(commandStatus("400", 0, message));
}

WireReply simCard(const Call& c, const SimWorld::CommandRequest& request) {
    using Status = SimWorld::CommandResult::Status;
    const auto found = c.world.identify(request);
    // A failure to identify the vehicle is passed on with the world's message and its mapped
    // status as a number.
    if (found.status != Status::Done)
        return jsonReply(commandStatus(statusCode(found.status), 0, found.message));
    // A vehicle that lacks either the SIM code or the ICCID answers 404 in the body.
    if (found.vehicle->simCode.empty() || found.vehicle->iccid.empty())
        return jsonReply(commandStatus(404, 0, "该车辆没有SIM卡信息"));
    return jsonReply(commandStatus(200, 1, "成功").add("iccid", found.vehicle->iccid));
}

// The command of a kind with the options of its body; a refusal when an option is invalid.
std::optional<WireReply> commandOf(const std::string& kind, const json& body, Command& command) {
    // Options are read through textOf, so absent, null and empty values leave the command's
    // defaults in place.
    if (kind == "chg") {
        command.kind = CommandKind::Charge;
        const auto delay = textOf(body, "delaySeconds");
        if (!delay.empty()) {
            const auto seconds = wholeNumber(delay);
            // Accepts 1 to 86400 seconds: 600, "600" and 600.0 all give 600, while 0, 86401 or 1.5
            // refuse the call.
            if (!seconds || *seconds < 1 || *seconds > 86400)
                return badCommand("延迟时间无效");
            command.delaySeconds = *seconds;
        }
    } else if (kind == "stpac") {
        command.kind = CommandKind::Stop;
    } else if (kind == "ac") {
        command.kind = CommandKind::AirConditioner;
        const auto temperature = textOf(body, "temperature");
        if (!temperature.empty()) {
            const auto degrees = wholeNumber(temperature);
            // A temperature outside 16 to 32, or one that is not whole, refuses the call before
            // the world sees the command.
            if (!degrees || *degrees < 16 || *degrees > 32)
                return badCommand("温度无效");
            command.temperature = static_cast<int>(*degrees);
        }
    } else if (kind == "bookheatmgr") {
        command.kind = CommandKind::BookHeat;
        const auto level = textOf(body, "level");
        if (!level.empty() && level != "h" && level != "l")
            return badCommand("预热档位无效");
        command.level = level == "l" ? 'l' : 'h';
    } else if (kind == "cancelheatmgr") {
        command.kind = CommandKind::CancelHeat;
    } else {
        // Only "query" reaches here, because commandCall admits no other kind.
        command.kind = CommandKind::Query;
    }
    return std::nullopt;
}

WireReply vehicleCommand(const Call& c, const SimWorld::CommandRequest& request,
                         const std::string& kind, const std::string& requestId, const json& body) {
    using Status = SimWorld::CommandResult::Status;
    Command command;
    // An invalid option returns before the world is asked, so the command is never sent.
    if (auto refusal = commandOf(kind, body, command))
        return *refusal;
    const auto result = c.world.command(request, command);
    const bool done = result.status == Status::Done;
    // responseCode is 1 only when the world reports Done, and only then is the message prefixed.
    auto answer = commandStatus(std::to_string(statusCode(result.status)), done ? 1 : 0,
                                done ? "指令已执行：" + result.message : result.message);
    answer.add("requestId", requestId);
    // autoId appears whenever the world resolved a vehicle, even when the command failed.
    if (result.vehicle)
        answer.add("autoId", result.vehicle->autoID);
    if (kind == "bookheatmgr") {
        // The same booking also serves a screen that reads the typed envelope and sends the
        // masked text itself: it gets the text whenever the caller may command the vehicle.
        const bool mayCommand = result.status == Status::Done ||
                                result.status == Status::LinkDown ||
                                result.status == Status::Refused;
        JsonObject masked;
        if (mayCommand)
            masked.add("maskSMSContent", maskSms(command));
        JsonObject inner;
        inner.add("objectType", static_cast<int>(kMaskedMessage))
            .add("typedObject",
                 mayCommand ? outcome(1, kSuccess, std::move(masked)) : outcome(2, kNotFound));
        answer.add("resultTypper", inner);
    }
    return jsonReply(answer);
}

// The segments of path after prefix, when there are exactly count of them and none is empty.
// (A split, not a regular expression: the standard library's matcher recurses for every
// character and overflows the stack on a long path.)
std::optional<std::vector<std::string>> segmentsAfter(const std::string& path,
                                                      std::string_view prefix, std::size_t count) {
    // For example, smsctrl/v1/chg/10001/123 with prefix smsctrl/v1/ and count 3 gives chg, 10001
    // and 123; a trailing slash adds an empty segment and gives nullopt.
    if (!std::string_view(path).starts_with(prefix))
        return std::nullopt;
    std::vector<std::string> segments;
    std::size_t from = prefix.size();
    for (;;) {
        const std::size_t end = path.find('/', from);
        segments.push_back(path.substr(from, end == std::string::npos ? end : end - from));
        // The loop stops as soon as one segment too many appears, so a long path costs at most
        // count + 1 segments.
        if (segments.back().empty() || segments.size() > count)
            return std::nullopt;
        if (end == std::string::npos)
            break;
        from = end + 1;
    }
    if (segments.size() != count)
        return std::nullopt;
    return segments;
}

WireReply commandCall(const Call& c) {
    static const std::set<std::string, std::less<>> kCommands = {
        "chg", "stpac", "ac", "bookheatmgr", "cancelheatmgr", "query"};
    const auto& r = c.r;
    // smsctrl/v1/<command>/<user>/<request id>, or tbox/v1/static/<user>/<SIM number>
    auto command = segmentsAfter(r.action, "smsctrl/v1/", 3);
    // An smsctrl path with an unknown command is dropped here and, since it cannot match the tbox
    // prefix either, gets a 404.
    if (command && !kCommands.contains((*command)[0]))
        command.reset();
    const auto staticCall = command ? std::nullopt : segmentsAfter(r.action, "tbox/v1/static/", 2);
    const bool isCommand = command.has_value();
    const bool isStatic = staticCall.has_value();
    // The path is checked before the method, so a GET to a command path gets 405 while a GET to an
    // unknown path gets 404.
    if (!isCommand && !isStatic)
        return notFound(r.action);
    if (r.method != "POST")
        return wrongMethod(r.action);

    json body = nullptr;
    // The depth check runs before the parser, which recurses once per level, and a body that nests
    // too deep stays null. With exceptions off, a malformed body parses to a discarded value,
    // which is not an object either.
    if (!nestsDeeperThan(r.body, kMaxJsonDepth))
        body = json::parse(r.body, nullptr, /*allow_exceptions=*/false);
    if (!body.is_object()) {
        const std::string notObject = "请求内容不是JSON对象";
        // The SIM card route refuses with a numeric 400 and the command route with a string,
        // matching their success answers.
        return jsonReply(isStatic ? commandStatus(400, 0, notObject)
                                  : commandStatus("400", 0, notObject));
    }
    SimWorld::CommandRequest request;
    request.cookieUser = c.user;
    // The user named in the path is kept apart from the cookie user, and the world receives both.
    request.pathUser = isCommand ? (*command)[1] : (*staticCall)[0];
    request.userId = textOf(body, "userId");
    request.autoId = textOf(body, "autoId");
    request.devicePID = textOf(body, "devicePID");
    if (isStatic)
        return simCard(c, request);
    return vehicleCommand(c, request, (*command)[0], (*command)[2], body);
}

} // namespace

bool nestsDeeperThan(std::string_view text, int depth) {
    int open = 0;
    bool inString = false;
    // Brackets are counted in a single pass. A backslash inside a string skips the next character,
    // so an escaped quote does not end the string, and a closer with nothing open is ignored. With
    // depth 64, the 65th unclosed [ or { returns true.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            if (ch == '\\')
                ++i;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++open > depth)
                return true;
        } else if ((ch == ']' || ch == '}') && open > 0) {
            --open;
        }
    }
    // The text is not validated here; anything within the depth limit goes on to the parser.
    return false;
}

WireReply ServiceRouter::handle(const WireRequest& r) {
    Call call{m_world, r, cookieValue(r.cookieHeader, "username")};
    // The raw cookie value is tried first. Only when it names no logged-in user is its
    // percent-decoded form (http::Plus::Kept) tried, and the decoded form replaces the raw value
    // only if that user is logged in.
    if (!call.user.empty() && !m_world.isLoggedIn(call.user)) {
        auto decoded = http::percentDecoded(call.user, http::Plus::Kept);
        if (m_world.isLoggedIn(decoded))
            call.user = std::move(decoded);
    }
    // loggedIn is settled once here, so every handler reads the same answer.
    call.loggedIn = !call.user.empty() && m_world.isLoggedIn(call.user);

    // Any path not ending in .do is a command path or a 404, whatever its method.
    if (!r.action.ends_with(".do"))
        return commandCall(call);
    // For .do paths the method is checked before the lookup, so a POST to an unknown .do action
    // gets 405 rather than 404.
    if (r.method != "GET")
        return wrongMethod(r.action);
    const auto& actions = doActions();
    const auto action = actions.find(r.action);
    return action == actions.end() ? notFound(r.action) : action->second(call);
}

} // namespace sim
