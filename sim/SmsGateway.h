#pragma once

// The text-message gateway of the simulated phone network.
//
// The phone's message composer delivers a sent message by one HTTP request to the address
// compiled in as EVREMOTE_MESSAGE_GATEWAY (by default http://127.0.0.1:5006/sim/sms):
//
//   POST /sim/sms
//   Content-Type: application/json; charset=utf-8
//   {"recipient": "1064899000001", "body": "CHG", "sender": "13800138000"}
//
//   recipient  the number the message is addressed to: the SIM number ("simCode") of a
//              vehicle's on-board unit; blanks, dashes and a leading +86 / 0086 are ignored
//   body       the message text, UTF-8; may be empty
//   sender     the phone's own number; use the number the user logged in with (the preference
//              "phone"), since the unit's replies are handed out to "getRemoteControlResponse.do"
//              for that unit and that phone number. Optional: a message without it gets replies
//              that any phone polling for the unit receives.
//
// Answers (JSON):
//   200 {"status": "delivered", "replies": 2}     the unit got the message and queued replies
//   202 {"status": "undeliverable"}               the SIM takes no text messages (data-only link)
//   202 {"status": "unknown recipient"}           no SIM card has that number
//   400 {"error": "..."}                          not a JSON object, or recipient/body missing
//   413 {"error": "..."}                          a body of more than kMaxSmsBodyBytes (UTF-8),
//                                                 or a request of more than 64 KiB
// Any 2xx means the network took the message: the composer reports it as sent. A 4xx or 5xx, a
// transfer failure or a fault played by the simulator means it failed.
//
// What the unit understands and how it replies is described in SmsCodec.h; the replies are
// fetched with "getRemoteControlResponse.do" (keys "devicePID" and "phoneNumber").

#include <cstddef>

namespace sim {

inline constexpr const char* kSmsGatewayPath = "/sim/sms";
// A text message is short: its body is at most this many bytes.
inline constexpr std::size_t kMaxSmsBodyBytes = 4096;

} // namespace sim
