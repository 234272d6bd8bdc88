#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A scripted HTTP server for wire-level tests.
//
// It listens on 127.0.0.1 on an ephemeral port (so tests may run in parallel), serves from its
// own background threads (16 workers, TCP_NODELAY, keep-alive) and records every request as it
// arrives, before answering. Answers are picked per path (exact match on the decoded path,
// without the query): first a one-shot answer queued with once(), then the standing answer
// set with on(), then the default answer (200 with the body "{}" unless setDefault() changed
// it). An answer may be delayed; delays end early when releaseDelays() is called or the
// server is destroyed, so a test never waits on a slow answer while shutting down.
//
//     testing_support::ScriptedServer server;
//     server.on("/VEDIVUverirArorev/mobile/login.do",
//     testing_support::ScriptedResponse::json(R"({...})"));
//     ... point the code under test at server.url("/VEDIVUverirArorev/mobile/") ...
//     ASSERT_TRUE(testing_support::pumpUntil([&] { return finished; }));
//     EXPECT_EQ(server.lastRequest().queryValue("loginCtxtInfo.userName"), "demo");
//
// The code under test runs on the test's main thread and its network answers are delivered by
// the Qt event loop: pump it with pumpUntil() (which has a watchdog) until the handler ran, or
// with pumpFor() to show that something does not happen. Needs a QCoreApplication.
namespace testing_support {

struct ScriptedResponse {
    int status = 200;
    QByteArray body = "{}";
    QByteArray contentType = "application/json;charset=UTF-8";
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    // Time between the request's arrival and the answer.
    std::chrono::milliseconds delay{0};
    // Sent as "Location" (with a 3xx status).
    QByteArray location;
    // When set, the body is sent in chunked encoding as body repeated without end, waiting this
    // long before each repetition; the stream ends when the client goes away or delays are
    // released (see streamed()).
    std::chrono::milliseconds streamInterval{-1};

    static ScriptedResponse json(QByteArray body, int status = 200);
    static ScriptedResponse text(QByteArray body, int status = 200);
    static ScriptedResponse redirect(int status, QByteArray location);
    static ScriptedResponse delayed(std::chrono::milliseconds delay, QByteArray body = "{}");
    // An answer that never ends: chunk after chunk, interval apart (zero: as fast as it goes).
    static ScriptedResponse streamed(QByteArray chunk, std::chrono::milliseconds interval);
};

struct RecordedRequest {
    QByteArray method;
    QByteArray path;     // decoded, without the query
    QByteArray target;   // as sent on the request line: path and raw query
    QByteArray rawQuery; // after "?", still escaped
    std::vector<std::pair<QString, QString>> query; // decoded pairs, in the order sent
    // Values as cpp-httplib hands them over: percent-decoded (but "Location" and "Referer").
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // First header field of that name (case-insensitive); a null array when absent.
    QByteArray header(const QByteArray& name) const;
    int headerCount(const QByteArray& name) const;
    bool hasQuery(const QString& key) const;
    QString queryValue(const QString& key) const;
    QStringList queryKeys() const;
};

class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();

    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>" followed by path.
    QByteArray url(const QByteArray& path = "/") const;

    // Every request to path gets response (unless a once() answer is queued for it).
    void on(const QByteArray& path, ScriptedResponse response);
    // The next request to path gets response; several once() answers are used in order.
    void once(const QByteArray& path, ScriptedResponse response);
    // Requests to paths with no answer of their own.
    void setDefault(ScriptedResponse response);

    std::vector<RecordedRequest> requests() const;
    int requestCount() const;
    // The most recent request; an empty record when there was none.
    RecordedRequest lastRequest() const;
    // Forgets the recorded requests and the in-flight high-water mark.
    void clearRequests();
    // Whether arriving requests are recorded (they are unless turned off; a benchmark sending
    // many thousands turns it off).
    void setRecording(bool recording);

    // Requests that arrived and are not yet answered, and the most there were at once.
    int inFlight() const;
    int maxInFlight() const;
    // Ends every pending and future delay: waiting answers are sent at once.
    void releaseDelays();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Runs the Qt event loop until done() holds or the watchdog runs out; false on running out.
bool pumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds watchdog = std::chrono::seconds(10));
// Runs the Qt event loop for duration (to show that something does not happen).
void pumpFor(std::chrono::milliseconds duration);

} // namespace testing_support
