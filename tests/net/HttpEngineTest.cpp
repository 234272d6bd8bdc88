/*
 * Exercises the shared HTTP engine against a scripted server: which handler a status picks, the
 * engine's error codes and texts for refused connections, idle and whole-transfer timeouts,
 * oversized bodies, refused transfers and malformed fields, that a reused handle carries nothing
 * over, that redirects keep a POST intact, and the limit on transfers running at once. Each test
 * builds a request with request() and enqueues it through send(), whose handlers count into a
 * shared Outcome. The test then pumps the event loop until that outcome has ended or the engine is
 * idle. A raw-socket DroppingServer on its own thread covers a request whose connection is closed
 * before any answer. TearDown releases delayed answers and waits for the engine to go idle, so no
 * transfer runs into the next test.
 */
#include "kit/net/HttpEngine.h"
#include "kit/net/HttpOperation.h"
#include "tests/support/EngineIdle.h"
#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using kit::HttpEngine;
using kit::HttpError;
using kit::HttpOperation;
using kit::HttpRequest;
using testing_support::engineIdle;
using testing_support::pumpUntil;
using testing_support::ScriptedResponse;
using testing_support::ScriptedServer;

namespace {

// Counts both handlers separately, so a test can check that exactly one of them ran, and ran once;
// ended() turns true after either.
struct Outcome {
    int completions = 0;
    int failures = 0;
    kit::HttpResponse response;
    HttpError error;
    bool ended() const { return completions + failures > 0; }
};

class HttpEngineTest : public ::testing::Test {
protected:
    // Delayed answers are released first: otherwise a transfer held by a 30 s delay would keep the
    // engine busy, and pumpUntil(engineIdle) would wait for it. The cellular flag goes back to the
    // six-slot default for the next test.
    void TearDown() override {
        server.releaseDelays();
        EXPECT_TRUE(pumpUntil(engineIdle));
        HttpEngine::shared().setCellular(false);
    }

    HttpRequest request(QByteArray method, QByteArray path, QByteArray body = {},
                        kit::HttpHeaders headers = {}) {
        HttpRequest r;
        r.method = std::move(method);
        r.url = server.url(path);
        r.body = std::move(body);
        r.headers = std::move(headers);
        return r;
    }

    // The Outcome is owned jointly by both handler captures and the caller, so it stays readable
    // after the operation is gone. The check right after enqueue requires every handler, even one
    // for a request that fails at once, to run later from the event loop.
    std::shared_ptr<Outcome> send(HttpRequest r) {
        auto outcome = std::make_shared<Outcome>();
        auto operation = HttpOperation::make(std::move(r));
        operation->setCompletionHandler([outcome](const kit::HttpResponse& response) {
            ++outcome->completions;
            outcome->response = response;
        });
        operation->setFailureHandler([outcome](const HttpError& error) {
            ++outcome->failures;
            outcome->error = error;
        });
        HttpEngine::shared().enqueue(operation);
        EXPECT_FALSE(outcome->ended()) << "a handler ran before enqueue returned";
        return outcome;
    }

    ScriptedServer server;
};

// 2xx completes, 4xx and 5xx fail with the status as the code, and anything else fails with
// BadServerResponse. Each status is scripted with once(), so each case gets exactly one answer.
TEST_F(HttpEngineTest, StatusDecidesWhichHandlerRuns) {
    enum class Expect { Completion, Failure, Unexpected };
    const struct {
        int status;
        Expect expect;
    } cases[] = {
        {200, Expect::Completion}, {204, Expect::Completion}, {299, Expect::Completion},
        {304, Expect::Unexpected}, {399, Expect::Unexpected}, {400, Expect::Failure},
        {404, Expect::Failure},    {500, Expect::Failure},    {599, Expect::Failure},
        {600, Expect::Unexpected}, {799, Expect::Unexpected}, {999, Expect::Unexpected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // The extra header shows that the response headers reach the caller, whether through the
        // response or through the error.
        ScriptedResponse answer = ScriptedResponse::json(R"({"n":1})", c.status);
        answer.headers.emplace_back("X-Trace", "t1");
        server.once("/status", answer);

        auto outcome = send(request("GET", "/status"));
        ASSERT_TRUE(pumpUntil(engineIdle));
        QCoreApplication::processEvents(); // a second call already on its way would show here

        switch (c.expect) {
        case Expect::Completion:
            EXPECT_EQ(outcome->completions, 1);
            EXPECT_EQ(outcome->failures, 0);
            EXPECT_EQ(outcome->response.status, c.status);
            // 204 is excluded from the body check because it is a no-content status.
            if (c.status != 204) {
                EXPECT_EQ(outcome->response.body, R"({"n":1})");
            }
            // The lookup is case-insensitive: "x-trace" finds the field that was sent as
            // "X-Trace".
            EXPECT_EQ(kit::headerValue(outcome->response.headers, "x-trace"), "t1");
            break;
        case Expect::Failure:
            EXPECT_EQ(outcome->completions, 0);
            EXPECT_EQ(outcome->failures, 1);
            EXPECT_EQ(outcome->error.code, c.status);
            EXPECT_TRUE(outcome->error.isHttpStatus());
            // For example, a 404 answer must give a description containing "404".
            EXPECT_TRUE(outcome->error.description.contains(QString::number(c.status)));
            EXPECT_EQ(kit::headerValue(outcome->error.headers, "X-Trace"), "t1");
            break;
        case Expect::Unexpected:
            // No status may leave an operation without an end.
            EXPECT_EQ(outcome->completions, 0);
            EXPECT_EQ(outcome->failures, 1);
            EXPECT_EQ(outcome->error.code, HttpError::BadServerResponse);
            EXPECT_FALSE(outcome->error.isHttpStatus());
            // The text carries the status, so for 304 it ends in "（304）。".
            EXPECT_EQ(outcome->error.description,
                      QStringLiteral("服务器响应无效（%1）。").arg(c.status));
            EXPECT_EQ(kit::headerValue(outcome->error.headers, "X-Trace"), "t1");
            break;
        }
    }
    // Twelve cases give twelve requests, so none of them was sent twice and none was skipped.
    EXPECT_EQ(server.requestCount(), int(std::size(cases)));
}

// The server is destroyed at the end of the block, so its port no longer accepts connections when
// the request is sent.
TEST_F(HttpEngineTest, RefusedConnectionFailsWithTheEnginesError) {
    QByteArray deadUrl;
    {
        ScriptedServer gone;
        deadUrl = gone.url("/nobody");
    }
    // Only the URL is set here; every other field keeps its default.
    HttpRequest r;
    r.url = deadUrl;
    auto outcome = send(r);
    ASSERT_TRUE(pumpUntil([&] { return outcome->ended(); }));
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->error.code, HttpError::CannotConnectToHost);
    EXPECT_EQ(outcome->error.description, QStringLiteral("未能连接到服务器。"));
    EXPECT_FALSE(outcome->error.isHttpStatus());
}

TEST_F(HttpEngineTest, IdleTransferTimesOut) {
    // The default is 50 s. With 1 s set against a 30 s delay, the failure must come after at least
    // 0.9 s and well before the answer would arrive.
    EXPECT_EQ(HttpRequest().idleTimeout, 50s);

    server.on("/silent", ScriptedResponse::delayed(30s));
    HttpRequest r = request("GET", "/silent");
    r.idleTimeout = 1s;
    QElapsedTimer elapsed;
    elapsed.start();
    auto outcome = send(r);
    ASSERT_TRUE(pumpUntil([&] { return outcome->ended(); }, 10s));
    EXPECT_LT(elapsed.elapsed(),
              8000); // well before the 30 s answer, with room for a loaded machine
    EXPECT_GE(elapsed.elapsed(), 900);
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->error.code, HttpError::TimedOut);
    EXPECT_EQ(outcome->error.description, QStringLiteral("请求超时。"));
}

TEST_F(HttpEngineTest, BodyBeyondTheLimitFailsTheTransfer) {
    // The default limit is 4 MiB. With the limit set to 1000, a 1000-byte body completes, a
    // 1001-byte body fails, and a stream sent in 64 KiB chunks with no pause fails as well.
    EXPECT_EQ(HttpRequest().maxBodySize, 4 * 1024 * 1024);
    const QByteArray limitSized(1000, 'x');
    server.on("/exact", ScriptedResponse::text(limitSized));
    server.on("/over", ScriptedResponse::text(limitSized + 'x'));
    server.on("/endless", ScriptedResponse::streamed(QByteArray(64 * 1024, 'x'), 0ms));
    for (const QByteArray path : {"/exact", "/over", "/endless"}) {
        SCOPED_TRACE(path.constData());
        HttpRequest r = request("GET", path);
        r.maxBodySize = limitSized.size();
        auto outcome = send(r);
        ASSERT_TRUE(pumpUntil([&] { return outcome->ended(); }));
        // Only the body exactly at the limit may complete; both bodies above it must end with
        // BodyTooLarge.
        if (path == "/exact") {
            EXPECT_EQ(outcome->completions, 1);
            EXPECT_EQ(outcome->response.body, limitSized);
        } else {
            EXPECT_EQ(outcome->failures, 1);
            EXPECT_EQ(outcome->error.code, HttpError::BodyTooLarge);
            EXPECT_EQ(outcome->error.description, QStringLiteral("服务器返回的数据过大。"));
        }
    }

    // The default limit: a few MiB and no more.
    server.on("/big",
              ScriptedResponse::text(QByteArray(HttpRequest::kDefaultMaxBodySize + 1, 'x')));
    // No maxBodySize is set here, so the default applies, and a body one byte over
    // kDefaultMaxBodySize must fail.
    auto outcome = send(request("GET", "/big"));
    ASSERT_TRUE(pumpUntil([&] { return outcome->ended(); }));
    EXPECT_EQ(outcome->error.code, HttpError::BodyTooLarge);
}

TEST_F(HttpEngineTest, TrickledBodyFailsWhenTheTransferOutlastsItsLimit) {
    // The default is 5 min. A byte every 100 ms keeps the connection from going idle, so with
    // transferTimeout at 1.5 s the failure cannot come before about 1.4 s.
    EXPECT_EQ(HttpRequest().transferTimeout, 5min);

    // One byte every 0.1 s: data keeps moving, so only the whole transfer's limit can end it.
    server.on("/trickle", ScriptedResponse::streamed("x", 100ms));
    HttpRequest r = request("GET", "/trickle");
    r.transferTimeout = 1500ms;
    QElapsedTimer elapsed;
    elapsed.start();
    auto outcome = send(r);
    ASSERT_TRUE(pumpUntil([&] { return outcome->ended(); }, 20s));
    EXPECT_GE(elapsed.elapsed(), 1400);
    EXPECT_EQ(outcome->failures, 1);
    EXPECT_EQ(outcome->error.code, HttpError::TransferTooLong);
    EXPECT_EQ(outcome->error.description, QStringLiteral("请求传输时间过长。"));
}

// While the engine refuses transfers, the operation must still end with TransferRefused. It must
// leave no running slot taken and send nothing to the server.
TEST_F(HttpEngineTest, RefusedTransferFailsAndFreesItsSlot) {
    HttpEngine::shared().setRefusesTransfersForTesting(true);
    auto refused = send(request("GET", "/never"));
    ASSERT_TRUE(pumpUntil([&] { return refused->ended(); }));
    HttpEngine::shared().setRefusesTransfersForTesting(false);
    EXPECT_EQ(refused->failures, 1);
    EXPECT_EQ(refused->error.code, HttpError::TransferRefused);
    EXPECT_EQ(refused->error.description, QStringLiteral("请求未能开始。"));
    EXPECT_EQ(HttpEngine::shared().runningCount(), 0);
    EXPECT_EQ(server.requestCount(), 0);

    // With the flag cleared, an ordinary request must complete, which shows the refused one left
    // the engine usable.
    auto next = send(request("GET", "/ok"));
    ASSERT_TRUE(pumpUntil([&] { return next->ended(); }));
    EXPECT_EQ(next->completions, 1);
}

// One transfer at a time, so every one reuses the handle of the one before.
TEST_F(HttpEngineTest, ReusedHandleCarriesNothingOver) {
    const struct {
        const char* method;
        const char* body;
        kit::HttpHeaders headers;
    } steps[] = {
        {"POST", R"({"a":1})", {{"Content-Type", "application/json"}, {"X-A", "1"}}},
        {"GET", "", {{"X-A", "1"}}},
        {"PUT", "put-body", {}},
        {"DELETE", "", {}},
        {"HEAD", "", {}},
        {"POST", "", {{"X-B", "2"}}},
        {"GET", "", {{"X-B", "2"}}},
    };
    for (const auto& step : steps) {
        auto outcome = send(request(step.method, "/reuse", step.body, step.headers));
        ASSERT_TRUE(pumpUntil([&] { return outcome->ended(); }));
        EXPECT_EQ(outcome->completions, 1) << step.method;
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& step = steps[i];
        const auto& sent = requests[i];
        SCOPED_TRACE(testing::Message() << i << " " << step.method);
        EXPECT_EQ(sent.method, step.method);
        EXPECT_EQ(sent.body, step.body);
        // An absent field gives a null value, which means it must not be sent at all; a present
        // field must be sent exactly once, never doubled.
        EXPECT_EQ(sent.headerCount("X-A"), kit::headerValue(step.headers, "X-A").isNull() ? 0 : 1);
        EXPECT_EQ(sent.headerCount("X-B"), kit::headerValue(step.headers, "X-B").isNull() ? 0 : 1);
        EXPECT_EQ(sent.header("Content-Type"), kit::headerValue(step.headers, "Content-Type"));
    }
}

// For each of the five statuses, the request that follows the redirect must still be a POST, with
// the same body and both header fields. The response URL must be the redirect target.
TEST_F(HttpEngineTest, RedirectedPostKeepsMethodBodyAndHeaderFields) {
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        // The recorded requests are cleared each round, so requests() holds just this round's
        // pair.
        server.clearRequests();
        server.once("/from", ScriptedResponse::redirect(status, server.url("/to")));
        server.once("/to", ScriptedResponse::json(R"({"at":"to"})"));

        auto outcome =
            send(request("POST", "/from", R"({"a":1})",
                         {{"Content-Type", "application/json; charset=utf-8"}, {"X-Probe", "p"}}));
        ASSERT_TRUE(pumpUntil([&] { return outcome->ended(); }));
        EXPECT_EQ(outcome->completions, 1);
        EXPECT_EQ(outcome->response.body, R"({"at":"to"})");
        EXPECT_EQ(outcome->response.url, server.url("/to"));

        const auto requests = server.requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].path, "/to");
        EXPECT_EQ(requests[1].method, "POST");
        EXPECT_EQ(requests[1].body, R"({"a":1})");
        EXPECT_EQ(requests[1].header("X-Probe"), "p");
        EXPECT_EQ(requests[1].header("Content-Type"), "application/json; charset=utf-8");
    }
}

// The first answer sets a cookie, and a later request must not send it back. The first two
// requests run at the same time, so they are sorted by path ("/first" before "/second") before
// they are checked.
TEST_F(HttpEngineTest, SendsOnlyTheGivenFieldsAndKeepsNoCookies) {
    ScriptedResponse withCookie = ScriptedResponse::json("{}");
    withCookie.headers.emplace_back("Set-Cookie", "session=abc; Path=/");
    server.once("/first", withCookie);

    auto first = send(request("GET", "/first", {}, {{"Accept-Language", "zh-Hans, en-us"}}));
    auto second = send(request("POST", "/second"));
    ASSERT_TRUE(pumpUntil([&] { return first->ended() && second->ended(); }));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    std::sort(requests.begin(), requests.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    const auto& get = requests[0];
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.header("Accept-Language"), "zh-Hans, en-us");
    EXPECT_EQ(get.headerCount("Content-Type"), 0);
    EXPECT_TRUE(get.body.isEmpty());

    const auto& post = requests[1];
    EXPECT_EQ(post.method, "POST");
    // A POST with no body must go out with a Content-Length of 0, with no Content-Type and with no
    // Expect field.
    EXPECT_EQ(post.headerCount("Content-Type"), 0) << "no form type is made up for a body";
    EXPECT_EQ(post.headerCount("Expect"), 0);
    EXPECT_EQ(post.header("Content-Length"), "0");

    auto third = send(request("GET", "/third"));
    ASSERT_TRUE(pumpUntil([&] { return third->ended(); }));
    EXPECT_EQ(server.lastRequest().headerCount("Cookie"), 0);
}

// A CR LF inside a value, a NUL byte inside a value, and a space inside a name all fail with
// InvalidRequest. So does a method containing a space, and none of them reaches the server.
TEST_F(HttpEngineTest, RefusesFieldsThatWouldChangeTheHeader) {
    const kit::HttpHeaders bad[] = {
        {{"X-Name", "a\r\nX-Injected: 1"}},
        {{"X-Name", QByteArray("a\0b", 3)}},
        {{"Bad Name", "v"}},
    };
    for (const auto& headers : bad) {
        auto outcome = send(request("GET", "/never", {}, headers));
        ASSERT_TRUE(pumpUntil([&] { return outcome->ended(); }));
        EXPECT_EQ(outcome->error.code, HttpError::InvalidRequest);
    }
    auto badMethod = send(request("GE T", "/never"));
    ASSERT_TRUE(pumpUntil([&] { return badMethod->ended(); }));
    EXPECT_EQ(badMethod->error.code, HttpError::InvalidRequest);
    EXPECT_EQ(server.requestCount(), 0);
}

// Seven requests go to a path that holds each answer for 30 s. Six run and the seventh (i=6),
// enqueued last, waits. After the delays are released, all seven end, never more than six ever ran
// at once, and i=6 is the last to arrive.
TEST_F(HttpEngineTest, RunsSixTransfersAtOnceTheOthersWait) {
    server.on("/slow", ScriptedResponse::delayed(30s));
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 7; ++i)
        outcomes.push_back(send(request("GET", "/slow?i=" + QByteArray::number(i))));

    ASSERT_TRUE(pumpUntil([&] { return server.inFlight() == 6; }));
    EXPECT_EQ(server.requestCount(), 6);
    EXPECT_EQ(HttpEngine::shared().runningCount(), 6);
    EXPECT_EQ(HttpEngine::shared().waitingCount(), 1);
    for (const auto& request : server.requests())
        EXPECT_NE(request.queryValue("i"), "6") << "the last one enqueued is the one that waits";

    server.releaseDelays();
    ASSERT_TRUE(pumpUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->ended(); });
    }));
    EXPECT_EQ(server.requestCount(), 7);
    EXPECT_EQ(server.maxInFlight(), 6);
    EXPECT_EQ(server.lastRequest().queryValue("i"), "6");
}

// On cellular, three of the four requests run and one waits. Switching back raises the limit to
// six, so the waiting request starts without any running one having finished.
TEST_F(HttpEngineTest, CellularLinkRunsThreeAtOnce) {
    HttpEngine::shared().setCellular(true);
    EXPECT_EQ(HttpEngine::shared().maxConcurrent(), 3);
    server.on("/slow", ScriptedResponse::delayed(30s));
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (int i = 0; i < 4; ++i)
        outcomes.push_back(send(request("GET", "/slow")));

    ASSERT_TRUE(pumpUntil([&] { return server.inFlight() == 3; }));
    EXPECT_EQ(server.requestCount(), 3);
    EXPECT_EQ(HttpEngine::shared().waitingCount(), 1);

    // Leaving the cellular link frees the slots at once.
    HttpEngine::shared().setCellular(false);
    EXPECT_EQ(HttpEngine::shared().maxConcurrent(), 6);
    ASSERT_TRUE(pumpUntil([&] { return server.inFlight() == 4; }));
}

// This runs once for a completed request and once for a failed one (304). The operation is
// enqueued twice and the only outside reference is dropped. The queue keeps it alive until it
// finishes, then releases it along with both handlers, so token's use count falls back to 1.
TEST_F(HttpEngineTest, FinishedOperationReleasesItselfAndItsHandlers) {
    server.once("/quiet", ScriptedResponse::json("{}", 304));
    for (QByteArray path : {"/ok", "/quiet"}) {
        SCOPED_TRACE(path.constData());
        auto token = std::make_shared<int>(0);
        std::weak_ptr<HttpOperation> weak;
        {
            auto operation = HttpOperation::make(request("GET", path));
            operation->setCompletionHandler([token](const kit::HttpResponse&) { ++*token; });
            operation->setFailureHandler([token](const HttpError&) { ++*token; });
            weak = operation;
            HttpEngine::shared().enqueue(operation);
            HttpEngine::shared().enqueue(operation); // a second enqueue is ignored
        }
        EXPECT_FALSE(weak.expired()) << "the queue keeps the operation while it runs";
        ASSERT_TRUE(pumpUntil([&] { return weak.expired(); }));
        EXPECT_EQ(token.use_count(), 1);
        // At most one handler ran, and one request per path shows the second enqueue sent nothing.
        EXPECT_LE(*token, 1);
    }
    EXPECT_EQ(server.requestCount(), 2);
}

} // namespace

namespace {

// A loopback server on its own thread that keeps connections open and answers every request
// with a small JSON body, but for the request numbered dropAt (from 1, over all connections),
// whose connection it closes without an answer.
class DroppingServer {
public:
    // The port is left at zero in the address so the system picks a free one, which getsockname
    // then reads back. The thread starts last, after m_port is set.
    explicit DroppingServer(int dropAt) : m_dropAt(dropAt) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(m_listener, 8);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // m_stop is seen by the serve loop within one 50 ms poll, so join returns promptly. The
    // listener is closed only after the thread no longer uses it.
    ~DroppingServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }

    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(m_port) + "/drop"; }
    // Both counts are atomics because the serve thread updates them while the test thread reads
    // them.
    int connections() const { return m_connections; }
    int requests() const { return m_requests; }

private:
    // Waits up to 50 ms for fd to become readable, so that the thread sees m_stop.
    static bool readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 50) > 0;
    }

    // Each pass accepts at most one new connection and answers at most one request on each
    // readable connection. Closed connections are marked -1 inside the loop and removed after it,
    // because the vector cannot be erased from while a range-for runs over it. On stop, every
    // connection still open is closed.
    void serve() {
        std::vector<int> open;
        while (!m_stop) {
            if (readable(m_listener)) {
                open.push_back(::accept(m_listener, nullptr, nullptr));
                ++m_connections;
            }
            for (int& fd : open)
                if (fd >= 0 && readable(fd) && !answer(fd))
                    fd = -1;
            std::erase_if(open, [](int fd) { return fd < 0; });
        }
        for (int fd : open)
            ::close(fd);
    }

    // Reads one request head and answers it, or closes the connection; false when closed.
    bool answer(int fd) {
        // The request head is read one byte at a time up to the blank line, and no body is read. A
        // peer that closes its end makes the read fail, and the connection is closed.
        std::string head;
        char c;
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (::read(fd, &c, 1) != 1) {
                ::close(fd);
                return false;
            }
            head += c;
        }
        // Requests are counted over all connections. The one numbered m_dropAt has its connection
        // closed with no reply at all.
        if (++m_requests == m_dropAt) {
            ::close(fd);
            return false;
        }
        // The Content-Length of 7 is the length of {"n":1}.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                  "Content-Length: 7\r\n\r\n{\"n\":1}";
        // A complete write keeps the connection open for a next request on it; a short write has
        // answer() return false, so serve() marks the connection closed.
        return ::write(fd, reply.data(), reply.size()) == ssize_t(reply.size());
    }

    int m_dropAt;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

} // namespace

// A connection dropped before any answer: on a kept connection libcurl sends the request once
// more on a new one, and the caller sees the answer; on a new connection nothing is sent again
// and the call fails. The second request is the one dropped.
TEST_F(HttpEngineTest, DroppedConnectionIsSentAgainOnlyWhenItWasKept) {
    const struct {
        bool fresh;
        bool answered;
        int connections;
        int requests;
    } cases[] = {{false, true, 2, 3}, {true, false, 2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fresh ? "new connection" : "kept connection");
        DroppingServer dropping(2);
        HttpEngine::shared().setFreshConnectionsForTesting(c.fresh);
        HttpRequest r = request("GET", "/");
        r.url = dropping.url();
        auto first = send(r);
        ASSERT_TRUE(pumpUntil([&] { return first->ended(); }));
        EXPECT_EQ(first->completions, 1);
        auto second = send(r);
        ASSERT_TRUE(pumpUntil([&] { return second->ended(); }));
        // The flag is cleared before the checks, so a failed expectation still leaves the engine
        // reusing connections for the next case.
        HttpEngine::shared().setFreshConnectionsForTesting(false);
        EXPECT_EQ(second->completions, c.answered ? 1 : 0);
        EXPECT_EQ(second->failures, c.answered ? 0 : 1);
        EXPECT_EQ(dropping.connections(), c.connections);
        EXPECT_EQ(dropping.requests(), c.requests);
    }
}
