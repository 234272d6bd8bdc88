#pragma once

#include "sim/Fleet.h"
#include "sim/JsonWriter.h"
#include "sim/SimClock.h"
#include "sim/SmsCodec.h"
#include "sim/Vehicle.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sim {

// The state of the simulated service: accounts and their sessions, the vehicles, the text
// messages that reached the vehicles and the replies that wait for the phone. Every operation is
// thread-safe (one lock) and first moves the vehicles it touches to the clock's present.
// Identifiers arrive as texts, the way they travel in a query or as JSON numbers turned to text.
class SimWorld {
public:
    // An empty text message carries out a command that the data link refused this recently.
    static constexpr double kRefusedCommandKept = 600;
    // Each list of text messages (received, replies waiting, reports) keeps its latest entries,
    // at most so many, of at most so many bytes of text together as the admin's listing writes
    // them (JSON), so that listing them stays quick.
    static constexpr std::size_t kMessagesKept = 200;
    static constexpr std::size_t kMessageBytesKept = 256 * 1024;

    SimWorld(Fleet fleet, SimClock& clock);

    SimClock& clock() { return m_clock; }
    // Back to the fleet's state at start: sessions, messages, replies and changes are dropped.
    void reset();

    struct Login {
        bool ok = false;
        std::int64_t userId = 0;
        std::optional<std::int64_t> mobileAutoId;
    };
    Login login(const std::string& userName, const std::string& password);
    bool isLoggedIn(const std::string& userName) const;
    // True when the user is logged in and `oldPassword` is the current password.
    bool changePassword(const std::string& userName, const std::string& oldPassword,
                        const std::string& newPassword);

    // What a logged-in user may read about the vehicles of the account; nothing for an unknown
    // vehicle, one of another account, or a user who is not logged in.
    std::optional<JsonObject> summary(const std::string& userName, const std::string& autoID);
    struct Page {
        bool ok = false;
        JsonArray rows;
        std::size_t total = 0;
    };
    Page list(const std::string& userName, std::int64_t pageNo, std::int64_t pageSize);
    std::optional<JsonObject> latestReport(const std::string& userName, const std::string& autoID);

    // A command sent to the service for delivery over the vehicle's data link.
    struct CommandRequest {
        std::string cookieUser; // the "username" cookie
        std::string pathUser;   // the user id in the action path
        std::string userId;     // the body's "userId" (empty: not given)
        std::string autoId;     // the body's "autoId" (empty: not given)
        std::string devicePID;  // the body's "devicePID" (empty: not given)
    };
    struct CommandResult {
        enum class Status {
            Done,
            NotLoggedIn,
            Forbidden,      // the user or the vehicle is not the caller's
            UnknownVehicle, // no vehicle named, or none known by that name
            Mismatch,       // "autoId" and "devicePID" name different vehicles
            LinkDown,
            Refused, // the vehicle got the command and could not carry it out
        };
        Status status = Status::UnknownVehicle;
        std::string message;
        std::optional<VehicleSpec> vehicle; // the vehicle named, when it was found
    };
    CommandResult command(const CommandRequest& request, const Command& command);
    // Looks the vehicle of a request up without sending anything (the SIM data, the masked text).
    CommandResult identify(const CommandRequest& request);

    // A text message from a phone to the SIM card `recipient`.
    struct SmsDelivery {
        enum class Status { Delivered, Undeliverable, UnknownRecipient };
        Status status = Status::UnknownRecipient;
        std::size_t replies = 0;
    };
    SmsDelivery receiveSms(const std::string& recipient, const std::string& body,
                           const std::string& sender);
    // The replies of the unit `devicePID` waiting for `phoneNumber` (and those sent to no
    // particular phone), handed out once; nothing when the unit is not the user's.
    std::optional<std::vector<std::string>> takeReplies(const std::string& userName,
                                                        const std::string& devicePID,
                                                        const std::string& phoneNumber);
    // Records the phone's report of a text message it sent; false when the unit is not the user's.
    bool recordSmsReport(const std::string& userName, const std::string& devicePID,
                         const std::string& phoneNumber, const std::string& controlSMSType,
                         const std::string& smsContent);

    // Inspection and changes for tests and demonstrations (the admin endpoints).
    nlohmann::json stateJson();
    nlohmann::json messagesJson();
    // Changes "online", "connectType", "soc" (percent) or "plugged" of a vehicle; returns an
    // error text, empty on success.
    std::string patchVehicle(const std::string& autoID, const nlohmann::json& patch);

private:
    struct Reply {
        double time;
        std::string terminalPID;
        std::string phone;
        std::string text;
        std::size_t bytes() const {
            return jsonTextSize(terminalPID) + jsonTextSize(phone) + jsonTextSize(text);
        }
    };
    struct Inbound {
        double time;
        std::string recipient;
        std::string sender;
        std::string body;
        std::string outcome;
        std::size_t bytes() const {
            return jsonTextSize(recipient) + jsonTextSize(sender) + jsonTextSize(body) +
                   jsonTextSize(outcome);
        }
    };
    struct Report {
        double time;
        std::string devicePID;
        std::string phoneNumber;
        std::string controlSMSType;
        std::string smsContent;
        std::size_t bytes() const {
            return jsonTextSize(devicePID) + jsonTextSize(phoneNumber) +
                   jsonTextSize(controlSMSType) + jsonTextSize(smsContent);
        }
    };

    void build();
    AccountSpec* accountOf(const std::string& userName);
    Vehicle* vehicleByAutoID(const std::string& autoID);
    Vehicle* vehicleByUnit(const std::string& terminalPID);
    Vehicle* ownVehicle(const std::string& userName, Vehicle* vehicle);
    CommandResult identifyLocked(const CommandRequest& request, Vehicle*& vehicle);
    void queueReply(const Vehicle& vehicle, const std::string& phone, std::string text, double now);

    mutable std::mutex m_mutex;
    SimClock& m_clock;
    const Fleet m_fleet;
    std::vector<AccountSpec> m_accounts;
    std::deque<Vehicle> m_vehicles;
    std::set<std::string> m_sessions;
    std::deque<Reply> m_replies;
    std::deque<Inbound> m_inbox;
    std::deque<Report> m_reports;
};

} // namespace sim
