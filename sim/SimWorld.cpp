/*
 * Holds the simulator's changing state: accounts copied from the fleet, vehicles built from their
 * specs, login sessions, and bounded logs of received texts, queued replies and SMS reports. It
 * answers the service and admin queries on that state. Each operation takes m_mutex once and then
 * uses unlocked helpers (accountOf, the vehicle lookups, ownVehicle, identifyLocked), which must
 * not lock again. The vehicle lookups advance a vehicle to the clock's present before returning
 * it, so answers follow simulated time. build() sets the start state for both the constructor and
 * reset().
 */
#include "sim/SimWorld.h"

#include <algorithm>

namespace sim {

using nlohmann::json;

namespace {

std::string trimmed(const std::string& text) {
    // Strips spaces, tabs, CR and LF from both ends; text that is all blanks becomes empty.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A SIM number as dialled: blanks and dashes dropped, a leading "+86" or "0086" dropped.
std::string dialled(const std::string& number) {
    // For example "+86 123-4567" becomes "1234567". Only one prefix is dropped, and a bare leading
    // "86" is kept.
    std::string out;
    for (char c : number)
        if (c != ' ' && c != '-')
            out += c;
    for (const char* prefix : {"+86", "0086"}) {
        const std::string p(prefix);
        // rfind(p, 0) == 0 is a starts-with test.
        if (out.rfind(p, 0) == 0)
            return out.substr(p.size());
    }
    return out;
}

// A vehicle as the list and the summary show it.
JsonObject listRow(const Vehicle& vehicle) {
    const auto& s = vehicle.spec();
    return JsonObject()
        .add("autoID", s.autoID)
        .add("autoLicense", s.autoLicense)
        .add("simCode", s.simCode)
        .add("terminalPID", s.terminalPID)
        .add("connectType", vehicle.connectType());
}

// Drops the oldest entries past the bounds of a list of text messages.
template <typename T> void keepLast(std::deque<T>& list) {
    // Totals the bytes once, then pops the oldest entries until the count is at most kMessagesKept
    // and the bytes at most kMessageBytesKept; every call rescans the whole list.
    std::size_t bytes = 0;
    for (const auto& entry : list)
        bytes += entry.bytes();
    while (!list.empty() &&
           (list.size() > SimWorld::kMessagesKept || bytes > SimWorld::kMessageBytesKept)) {
        bytes -= list.front().bytes();
        list.pop_front();
    }
}

} // namespace

// The clock is held by reference, so it must outlive the world; the fleet is kept so that reset()
// can rebuild from it.
SimWorld::SimWorld(Fleet fleet, SimClock& clock) : m_clock(clock), m_fleet(std::move(fleet)) {
    build();
}

// Each vehicle starts at the clock's present time. Sessions and message logs are emptied, so a
// rebuild logs everyone out. reset() holds m_mutex while this runs.
void SimWorld::build() {
    const double now = m_clock.now();
    m_accounts = m_fleet.accounts;
    m_vehicles.clear();
    for (const auto& spec : m_fleet.vehicles)
        m_vehicles.emplace_back(spec, now);
    m_sessions.clear();
    m_replies.clear();
    m_inbox.clear();
    m_reports.clear();
}

void SimWorld::reset() {
    std::lock_guard lock(m_mutex);
    build();
}

// A linear search in which the first matching name wins. The pointer points into m_accounts and
// stays valid only until build() reassigns that vector.
AccountSpec* SimWorld::accountOf(const std::string& userName) {
    for (auto& account : m_accounts)
        if (account.userName == userName)
            return &account;
    return nullptr;
}

Vehicle* SimWorld::vehicleByAutoID(const std::string& autoID) {
    for (auto& vehicle : m_vehicles)
        if (std::to_string(vehicle.spec().autoID) == autoID) {
            vehicle.advanceTo(m_clock.now());
            return &vehicle;
        }
    return nullptr;
}

Vehicle* SimWorld::vehicleByUnit(const std::string& terminalPID) {
    for (auto& vehicle : m_vehicles)
        if (vehicle.spec().terminalPID == terminalPID) {
            vehicle.advanceTo(m_clock.now());
            return &vehicle;
        }
    return nullptr;
}

// Returns the vehicle only when the user holds a session and has an account whose autoIDs include
// the vehicle. A null vehicle comes back as null, so a failed lookup can be passed straight in.
Vehicle* SimWorld::ownVehicle(const std::string& userName, Vehicle* vehicle) {
    if (!vehicle || !m_sessions.contains(userName))
        return nullptr;
    const auto* account = accountOf(userName);
    if (!account)
        return nullptr;
    const auto& ids = account->autoIDs;
    return std::find(ids.begin(), ids.end(), vehicle->spec().autoID) != ids.end() ? vehicle
                                                                                  : nullptr;
}

SimWorld::Login SimWorld::login(const std::string& userName, const std::string& password) {
    std::lock_guard lock(m_mutex);
    Login result;
    const auto* account = accountOf(userName);
    // A wrong name or password returns the default Login, with ok false.
    if (!account || account->password != password)
        return result;
    // A second login keeps a single session. mobileAutoId is filled in only for accounts with at
    // least one vehicle.
    m_sessions.insert(userName);
    result.ok = true;
    result.userId = account->userId;
    if (!account->autoIDs.empty())
        result.mobileAutoId = account->mobileAutoId;
    return result;
}

bool SimWorld::isLoggedIn(const std::string& userName) const {
    std::lock_guard lock(m_mutex);
    return m_sessions.contains(userName);
}

bool SimWorld::changePassword(const std::string& userName, const std::string& oldPassword,
                              const std::string& newPassword) {
    std::lock_guard lock(m_mutex);
    auto* account = accountOf(userName);
    // Needs a live session and the current password, and refuses an empty new password; sessions
    // are kept after a change.
    if (!account || !m_sessions.contains(userName) || account->password != oldPassword ||
        newPassword.empty())
        return false;
    account->password = newPassword;
    return true;
}

std::optional<JsonObject> SimWorld::summary(const std::string& userName,
                                            const std::string& autoID) {
    std::lock_guard lock(m_mutex);
    const auto* vehicle = ownVehicle(userName, vehicleByAutoID(autoID));
    if (!vehicle)
        return std::nullopt;
    return listRow(*vehicle);
}

// Pages count from 1. With 5 vehicles and pageSize 2 there are (5+2-1)/2 = 3 pages: pageNo 3
// yields the fifth row only, and pageNo 4 returns ok with total 5 and no rows. pageNo or pageSize
// below 1 returns ok false.
SimWorld::Page SimWorld::list(const std::string& userName, std::int64_t pageNo,
                              std::int64_t pageSize) {
    std::lock_guard lock(m_mutex);
    Page page;
    const auto* account = accountOf(userName);
    if (!account || !m_sessions.contains(userName) || pageNo < 1 || pageSize < 1)
        return page;
    page.ok = true;
    page.total = account->autoIDs.size();
    const auto size = static_cast<std::size_t>(pageSize);
    if (static_cast<std::uint64_t>(pageNo - 1) >= (page.total + size - 1) / size)
        return page; // beyond the last page (and no overflow below)
    const auto first = static_cast<std::size_t>(pageNo - 1) * size;
    for (std::size_t i = first; i < page.total && i < first + size; ++i) {
        page.rows.add(listRow(*vehicleByAutoID(std::to_string(account->autoIDs[i]))));
    }
    return page;
}

std::optional<JsonObject> SimWorld::latestReport(const std::string& userName,
                                                 const std::string& autoID) {
    std::lock_guard lock(m_mutex);
    const auto* vehicle = ownVehicle(userName, vehicleByAutoID(autoID));
    if (!vehicle)
        return std::nullopt;
    return vehicle->report(m_clock.now());
}

// Checks run in this order: a session for the cookie user; the path user and any userId both equal
// that account's numeric id; a vehicle named by autoId, devicePID or both; each named vehicle
// exists; both name the same vehicle; the user owns it. The out parameter is set only on Done. A
// refusal for ownership still carries the vehicle's spec.
SimWorld::CommandResult SimWorld::identifyLocked(const CommandRequest& request, Vehicle*& vehicle) {
    using Status = CommandResult::Status;
    vehicle = nullptr;
    const auto* account = accountOf(request.cookieUser);
    if (!account || !m_sessions.contains(request.cookieUser))
        return {Status::NotLoggedIn, "用户未登录", std::nullopt};
    const auto userId = std::to_string(account->userId);
    if (request.pathUser != userId || (!request.userId.empty() && request.userId != userId))
        return {Status::Forbidden, "用户信息与登录用户不符", std::nullopt};
    if (request.autoId.empty() && request.devicePID.empty())
        return {Status::UnknownVehicle, "未指定车辆", std::nullopt};
    Vehicle* byAuto = request.autoId.empty() ? nullptr : vehicleByAutoID(request.autoId);
    Vehicle* byUnit = request.devicePID.empty() ? nullptr : vehicleByUnit(request.devicePID);
    if ((!request.autoId.empty() && !byAuto) || (!request.devicePID.empty() && !byUnit))
        return {Status::UnknownVehicle, "车辆不存在", std::nullopt};
    if (byAuto && byUnit && byAuto != byUnit)
        return {Status::Mismatch, "车辆与车载终端不符", std::nullopt};
    // When both lookups are given they already agree here, and the unit lookup is taken.
    Vehicle* found = byUnit ? byUnit : byAuto;
    if (!ownVehicle(request.cookieUser, found))
        return {Status::Forbidden, "无权操作该车辆", found->spec()};
    vehicle = found;
    return {Status::Done, "", found->spec()};
}

SimWorld::CommandResult SimWorld::identify(const CommandRequest& request) {
    std::lock_guard lock(m_mutex);
    Vehicle* vehicle = nullptr;
    return identifyLocked(request, vehicle);
}

SimWorld::CommandResult SimWorld::command(const CommandRequest& request, const Command& command) {
    using Status = CommandResult::Status;
    std::lock_guard lock(m_mutex);
    Vehicle* vehicle = nullptr;
    auto result = identifyLocked(request, vehicle);
    if (result.status != Status::Done)
        return result;
    const double now = m_clock.now();
    // An offline vehicle does not run the command but remembers it as refused, so a later empty
    // text message can take it back; the result is LinkDown.
    if (!vehicle->online()) {
        vehicle->rememberRefused(command, now);
        result.status = Status::LinkDown;
        result.message = "车辆不在线，指令未能送达";
        return result;
    }
    const auto outcome = vehicle->apply(command, now);
    // Online, the vehicle's own outcome picks Done or Refused, and its text becomes the message.
    result.status = outcome.done ? Status::Done : Status::Refused;
    result.message = outcome.text;
    result.vehicle = vehicle->spec();
    return result;
}

void SimWorld::queueReply(const Vehicle& vehicle, const std::string& phone, std::string text,
                          double now) {
    // Appends to the bounded reply queue; callers hold m_mutex.
    m_replies.push_back({now, vehicle.spec().terminalPID, phone, std::move(text)});
    keepLast(m_replies);
}

SimWorld::SmsDelivery SimWorld::receiveSms(const std::string& recipient, const std::string& body,
                                           const std::string& sender) {
    using Status = SmsDelivery::Status;
    std::lock_guard lock(m_mutex);
    const double now = m_clock.now();
    // The recipient and the trimmed sender are both normalized by dialled() before matching and
    // queuing.
    const auto number = dialled(recipient);
    const auto phone = dialled(trimmed(sender));
    Vehicle* vehicle = nullptr;
    // Every vehicle is scanned, so if two share a SIM code the later one in the list is picked. An
    // empty number matches none, not even a vehicle with an empty SIM code.
    for (auto& v : m_vehicles)
        if (!number.empty() && v.spec().simCode == number)
            vehicle = &v;

    // Every message is logged with its outcome, even one for an unknown recipient or one that
    // cannot be delivered.
    auto record = [&](const char* outcome) {
        m_inbox.push_back({now, recipient, sender, body, outcome});
        keepLast(m_inbox);
    };
    if (!vehicle) {
        record("unknown recipient");
        return {Status::UnknownRecipient, 0};
    }
    if (!vehicle->takesTextMessages()) {
        record("undeliverable");
        return {Status::Undeliverable, 0};
    }
    record("delivered");
    vehicle->advanceTo(now);

    const auto parsed = parseSms(body);
    std::optional<Command> command;
    switch (parsed.status) {
    case SmsParse::Status::Command:
        command = parsed.command;
        break;
    case SmsParse::Status::Empty:
        // An empty text takes back a command the vehicle refused, within kRefusedCommandKept; if
        // there is none, a default Command is applied.
        command = vehicle->takeRefused(now, kRefusedCommandKept).value_or(Command{});
        break;
    case SmsParse::Status::Unknown:
        // An unknown or badly masked text applies nothing and queues one reply, so the count
        // returned is 1.
        queueReply(*vehicle, phone,
                   "无法识别的短信指令，请发送 CHG、STOP、AC、HEAT H、HEAT L、HEAT OFF 或 QUERY",
                   now);
        return {Status::Delivered, 1};
    case SmsParse::Status::BadMask:
        queueReply(*vehicle, phone, "短信指令校验失败，未执行", now);
        return {Status::Delivered, 1};
    }
    // A command queues two replies, an acknowledgement naming it and then the outcome, prefixed as
    // a failure when not done; the count returned is 2.
    const auto outcome = vehicle->apply(*command, now);
    queueReply(*vehicle, phone, "已收到短信指令：" + commandTitle(*command), now);
    queueReply(*vehicle, phone, outcome.done ? outcome.text : "执行失败：" + outcome.text, now);
    return {Status::Delivered, 2};
}

// Removes and returns the unit's replies queued for this phone, plus those queued with no phone
// (from an empty sender), in queued order; all others stay. It returns null only when the user
// does not own the unit, and an empty list when nothing was waiting.
std::optional<std::vector<std::string>> SimWorld::takeReplies(const std::string& userName,
                                                              const std::string& devicePID,
                                                              const std::string& phoneNumber) {
    std::lock_guard lock(m_mutex);
    if (!ownVehicle(userName, vehicleByUnit(devicePID)))
        return std::nullopt;
    const auto phone = dialled(trimmed(phoneNumber));
    std::vector<std::string> texts;
    std::deque<Reply> kept;
    for (auto& reply : m_replies) {
        if (reply.terminalPID == devicePID && (reply.phone.empty() || reply.phone == phone))
            texts.push_back(std::move(reply.text));
        else
            kept.push_back(std::move(reply));
    }
    m_replies = std::move(kept);
    return texts;
}

bool SimWorld::recordSmsReport(const std::string& userName, const std::string& devicePID,
                               const std::string& phoneNumber, const std::string& controlSMSType,
                               const std::string& smsContent) {
    std::lock_guard lock(m_mutex);
    if (!ownVehicle(userName, vehicleByUnit(devicePID)))
        return false;
    // The phone number and content are stored as given, without normalizing.
    m_reports.push_back({m_clock.now(), devicePID, phoneNumber, controlSMSType, smsContent});
    keepLast(m_reports);
    return true;
}

json SimWorld::stateJson() {
    std::lock_guard lock(m_mutex);
    const double now = m_clock.now();
    json vehicles = json::array();
    for (auto& vehicle : m_vehicles) {
        // Every vehicle is advanced to one shared now first, so the snapshot agrees with the
        // clock. The report's text is parsed back so it nests as an object, and preheat becomes a
        // one-character string, or empty when its char is 0.
        vehicle.advanceTo(now);
        const auto& s = vehicle.spec();
        vehicles.push_back(
            {{"autoID", s.autoID},
             {"autoLicense", s.autoLicense},
             {"terminalPID", s.terminalPID},
             {"simCode", s.simCode},
             {"online", vehicle.online()},
             {"connectType", vehicle.connectType()},
             {"soc", vehicle.soc()},
             {"chargingStep", vehicle.chargingStep()},
             {"airConditioner", vehicle.airConditionerOn()},
             {"preheat", vehicle.preheat() ? std::string(1, vehicle.preheat()) : std::string()},
             {"report", json::parse(vehicle.report(now).text())}});
    }
    json accounts = json::array();
    for (const auto& a : m_accounts)
        accounts.push_back({{"userName", a.userName},
                            {"userId", a.userId},
                            {"phoneNumber", a.phoneNumber},
                            {"loggedIn", m_sessions.contains(a.userName)},
                            {"vehicles", a.autoIDs}});
    return {{"now", formatLocalTime(now)},
            {"epochSeconds", now},
            {"speed", m_clock.speed()},
            {"accounts", accounts},
            {"vehicles", vehicles}};
}

// Reads all three logs without consuming them, unlike takeReplies().
json SimWorld::messagesJson() {
    std::lock_guard lock(m_mutex);
    json inbox = json::array();
    for (const auto& m : m_inbox)
        inbox.push_back({{"time", formatLocalTime(m.time)},
                         {"recipient", m.recipient},
                         {"sender", m.sender},
                         {"body", m.body},
                         {"outcome", m.outcome}});
    json replies = json::array();
    for (const auto& r : m_replies)
        replies.push_back({{"time", formatLocalTime(r.time)},
                           {"devicePID", r.terminalPID},
                           {"phoneNumber", r.phone},
                           {"responseString", r.text}});
    json reports = json::array();
    for (const auto& r : m_reports)
        reports.push_back({{"time", formatLocalTime(r.time)},
                           {"devicePID", r.devicePID},
                           {"phoneNumber", r.phoneNumber},
                           {"controlSMSType", r.controlSMSType},
                           {"smsContent", r.smsContent}});
    return {{"received", inbox}, {"pendingReplies", replies}, {"reports", reports}};
}

std::string SimWorld::patchVehicle(const std::string& autoID, const json& patch) {
    std::lock_guard lock(m_mutex);
    if (!patch.is_object())
        return "the body must be a JSON object";
    auto* vehicle = vehicleByAutoID(autoID);
    if (!vehicle)
        return "no vehicle " + autoID;
    // Every key is checked before anything changes, so one bad key changes nothing. Accepted are
    // online and plugged as booleans, connectType "1" to "3" as a string, and soc from 0 to 100;
    // {"speed": 5} returns cannot set "speed" to 5.
    for (const auto& [key, value] : patch.items()) {
        if (key == "online" && value.is_boolean())
            continue;
        if (key == "plugged" && value.is_boolean())
            continue;
        if (key == "connectType" && value.is_string() &&
            (value == "1" || value == "2" || value == "3"))
            continue;
        if (key == "soc" && value.is_number() && value.get<double>() >= 0 &&
            value.get<double>() <= 100)
            continue;
        return "cannot set \"" + key + "\" to " + value.dump();
    }
    // The setters run in a fixed order whatever the key order in the body; only setOnline also
    // gets the current time.
    const double now = m_clock.now();
    if (patch.contains("online"))
        vehicle->setOnline(patch["online"].get<bool>(), now);
    if (patch.contains("plugged"))
        vehicle->setPlugged(patch["plugged"].get<bool>());
    if (patch.contains("connectType"))
        vehicle->setConnectType(patch["connectType"].get<std::string>());
    if (patch.contains("soc"))
        vehicle->setSoc(patch["soc"].get<double>());
    return {};
}

} // namespace sim
