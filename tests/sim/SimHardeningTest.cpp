// The simulator under hostile or careless clients: oversized heads and bodies, bytes that are not
// UTF-8, line breaks that would forge a log line, a log nobody reads, faults with numbers out of
// range, and slow or idle clients that must not hold up anybody else.

#include "RawClient.h"
#include "SimHarness.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace simtest {
namespace {

int statusOf(const std::string& answer) {
    if (!answer.starts_with("HTTP/1.1 ") || answer.size() < 12)
        return 0;
    return std::stoi(answer.substr(9, 3));
}

class SimHardening : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test gets its own server, faults and log.
    SimHarness sim;
};

// Each oversized request is refused from its head alone: the body (or the rest of the head) is
// never read, so a huge one costs the simulator nothing.
TEST_F(SimHardening, OversizedRequestsAreRefusedFromTheirHead) {
    // Every case shares this command-path head, so the cases differ only in their framing headers.
    const std::string post = std::string("POST ") + sim::kServiceBase +
                             "smsctrl/v1/chg/1/2 HTTP/1.1\r\n"
                             "Host: x\r\nContent-Type: application/json\r\n";
    // what names the case in the trace, status is the expected code, and says is a phrase that
    // must appear in the answer.
    struct Case {
        const char* what;
        std::string head;
        int status;
        const char* says;
    } cases[] = {
        {"chunked body of 256 MiB", post + "Transfer-Encoding: chunked\r\n\r\n", 413,
         "Content-Length"},
        {"compressed body", post + "Content-Encoding: gzip\r\nContent-Length: 100\r\n\r\n", 413,
         "compressed"},
        {"declared 2 MiB body", post + "Content-Length: 2097152\r\n\r\n", 413, "exceeds"},
        {"a command's body past its path's limit", post + "Content-Length: 65537\r\n\r\n", 413,
         "65536 bytes"},
        {"a text message of 1 MiB",
         "POST /sim/sms HTTP/1.1\r\nHost: x\r\nContent-Length: 1048576\r\n\r\n", 413,
         "65536 bytes"},
        {"a body past its limit sent all the same (its refusal still arrives)",
         post + "Content-Length: 200000\r\n\r\n" + std::string(200000, ' '), 413, "65536 bytes"},
        {"absurd length", post + "Content-Length: 99999999999999999999999\r\n\r\n", 413, "exceeds"},
        {"malformed length", post + "Content-Length: 12abc\r\n\r\n", 400, "Content-Length"},
    };
    // Each case needs a new connection, because each refusal closes its connection, as the
    // Connection: close check shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient client(sim.port);
        ASSERT_TRUE(client.connected());
        // Most cases send only the head, so the expected refusal must come without the server
        // waiting for the body it was promised.
        client.send(c.head);
        const auto answer = client.receive();
        EXPECT_EQ(statusOf(answer), c.status) << answer;
        EXPECT_NE(answer.find(c.says), std::string::npos) << answer;
        EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    }
}

TEST_F(SimHardening, EndlessHeadersAreRefusedAfterSixteenKilobytes) {
    RawClient client(sim.port);
    ASSERT_TRUE(client.connected());
    client.send("GET /sim/admin/state HTTP/1.1\r\nHost: x\r\n");
    // Each line is about 8 KB, so the third line passes sixteen kilobytes. The 40000 lines would
    // come to over 300 MB if the server kept reading.
    const std::string line = "X-Filler: " + std::string(8000, 'a') + "\r\n";
    int sent = 0;
    // send fails once the server has answered and closed, which ends the loop early.
    while (sent < 40000 && client.send(line))
        ++sent;
    EXPECT_LT(sent, 40000) << "the server kept reading headers";
    EXPECT_EQ(statusOf(client.receive()), 431);

    // 150 short header lines come to far less than 16 KB, so this refusal shows a cap on the
    // number of headers as well as on their size.
    RawClient many(sim.port);
    std::string head = "GET /sim/admin/state HTTP/1.1\r\n";
    for (int k = 0; k < 150; ++k)
        head += "X-" + std::to_string(k) + ": 1\r\n";
    many.send(head + "\r\n");
    EXPECT_EQ(statusOf(many.receive()), 431);
}

TEST_F(SimHardening, BytesThatAreNotUtf8AreAnsweredAndNeverBreakLaterAnswers) {
    auto client = sim.client();
    // The path %FF%FE decodes to bytes that are not UTF-8. The answer must stay below 500 and its
    // body must still be valid JSON.
    const auto path = client->Get(std::string(sim::kServiceBase) + "%FF%FE.do");
    ASSERT_TRUE(path);
    EXPECT_LT(path->status, 500);
    EXPECT_TRUE(json::accept(path->body));

    // A text-message report with such bytes, kept and later listed by the admin endpoint.
    ASSERT_EQ(sim.login()["resultTypper"]["typedObject"]["resultCode"], 1);
    const auto sms = client->Get(std::string(sim::kServiceBase) +
                                     "remoteSMSControl.do?devicePID=865312040020001&smsContent=%FF"
                                     "%C3%28&phoneNumber=%FE&controlSMSType=1",
                                 {{"Cookie", "username=demo"}});
    ASSERT_TRUE(sms);
    EXPECT_EQ(sms->status, 200);
    // The body holds a raw 0xFF byte inside a JSON string.
    const auto gateway =
        client->Post("/sim/sms", "{\"recipient\":\"1\",\"body\":\"\xff\"}", "application/json");
    ASSERT_TRUE(gateway);
    EXPECT_LT(gateway->status, 500);

    // The listing includes whatever the two requests above left behind, and it must still parse as
    // JSON.
    const auto messages = client->Get("/sim/admin/messages");
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->status, 200);
    EXPECT_TRUE(json::accept(messages->body));
}

TEST_F(SimHardening, LineBreaksInAPathOrKeyCannotForgeALogLine) {
    RawClient client(sim.port);
    // Once decoded, %0D%0A in the path and %0A in the key are line breaks. Written raw, they would
    // start a log line reading GET /forged.
    client.send(std::string("GET ") + sim::kServiceBase +
                "login.do%0D%0AGET%20/forged?a%0Ab=1 HTTP/1.1\r\nHost: x\r\nConnection: "
                "close\r\n\r\n");
    client.receive();
    sim.server->stop(); // the log is complete once the server has stopped
    const auto log = sim.log.str();
    EXPECT_EQ(log.find("\nGET /forged"), std::string::npos) << log;
    // The decoded CR LF must instead appear escaped as \x0d\x0a.
    EXPECT_NE(log.find("\\x0d\\x0aGET"), std::string::npos) << log;
    // Every complete line must begin with the 15-byte simulator prefix, so no decoded break split
    // a line.
    for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos;
         start = end + 1)
        EXPECT_TRUE(log.compare(start, 15, "[evremote-sim] ") == 0)
            << log.substr(start, end - start);
}

// A sink that takes nothing until released, as standard error does when it is a pipe nobody
// reads.
class HeldSink : public std::streambuf {
public:
    // Wakes every writer blocked in xsputn. After release, later writes append at once.
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // Becomes true once any write has begun waiting, which tells the test that the server's log
    // writer is stuck.
    bool isHolding() {
        std::lock_guard lock(m_mutex);
        return m_holding;
    }
    std::string text() {
        std::lock_guard lock(m_mutex);
        return m_text;
    }

protected:
    // Blocks the writing thread until release. The wait gives up the mutex, so release and the
    // other accessors can still take it.
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        std::unique_lock lock(m_mutex);
        m_holding = true;
        m_changed.wait(lock, [this] { return m_released; });
        m_text.append(data, static_cast<std::size_t>(size));
        return size;
    }
    // With no buffer set, each single character arrives here and goes through xsputn, so it blocks
    // too. eof tells the stream that a short write failed.
    int_type overflow(int_type c) override {
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_released = false;
    std::string m_text;
};

// While the log's sink takes nothing, its backlog stays within its bound: the lines past it are
// dropped, and their count is logged once the sink takes the backlog.
TEST(SimLog, ABacklogPastItsBoundDropsLinesAndSaysHowMany) {
    HeldSink sink;
    std::ostream out(&sink);
    sim::SimClock clock(kStart, 1, [] { return 0.0; });
    sim::SimWorld world(demoFleet(), clock);
    sim::Faults faults;
    sim::SimServer::Options options;
    options.port = 0;
    options.log = &out;
    // A 16 KB bound against about 80 KB of lines forces drops.
    options.logBacklogBytes = 16 * 1024;
    sim::SimServer server(world, faults, options);
    ASSERT_GT(server.bind(), 0) << server.error();
    server.start();

    // Lines of about 200 bytes: 80 KB in all.
    constexpr int kRequests = 400;
    // The 180-byte key makes each logged line about 200 bytes, and 400 requests give the 80 KB
    // named above.
    const std::string request =
        "GET /nowhere?" + std::string(180, 'k') + "=1 HTTP/1.1\r\nHost: x\r\n";
    std::string requests;
    // All requests are pipelined on one connection, and only the last asks to close, so the server
    // logs them as fast as it reads them.
    for (int k = 0; k < kRequests; ++k)
        requests += request + (k + 1 < kRequests ? "\r\n" : "Connection: close\r\n\r\n");
    RawClient client(server.port());
    // Sending on another thread while this one reads keeps both sides from blocking once the
    // socket buffers fill with answers.
    std::thread writer([&] { client.send(requests); });
    const auto answers = client.receive();
    writer.join();
    // Every answer is a 404. statusOf reads only the first one.
    ASSERT_EQ(statusOf(answers), 404);
    // Waits up to five seconds for the log writer to block in the sink, so lines are really piling
    // up in the backlog before release.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!sink.isHolding() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(sink.isHolding());
    sink.release();
    server.stop(); // the log is complete once the server has stopped

    // Every request is in the log, or counted among the dropped (once or more, as the backlog
    // drained).
    const auto log = sink.text();
    std::size_t logged = 0;
    std::size_t dropped = 0;
    // A logged request line carries a keys= field. A drop line has its count right after the
    // 15-byte prefix, and stoul reads that count up to the first space.
    for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const auto line = log.substr(start, end - start);
        if (line.find(" keys=") != std::string::npos)
            ++logged;
        else if (line.ends_with(" log lines dropped: the log's sink fell behind"))
            dropped += std::stoul(line.substr(15));
        else
            ADD_FAILURE() << line;
    }
    EXPECT_GT(dropped, 0u);
    // No line may be lost silently. The logged lines plus the reported drops must come to exactly
    // 400.
    EXPECT_EQ(logged + dropped, std::size_t(kRequests));
    // The bound allows one full backlog held while another is written, plus room for a drop line.
    EXPECT_LE(log.size(), 2 * options.logBacklogBytes + 200) << "one backlog held, one written";
}

TEST_F(SimHardening, FaultNumbersOutOfRangeAreRefused) {
    auto client = sim.client();
    // Each body is out of range or of the wrong type: too large for any integer, larger than an
    // unsigned 32-bit value, a string, and a delay of 1e300.
    for (const char* body :
         {R"({"kind":"status","status":3e40})", R"({"kind":"status","status":4294967796})",
          R"({"kind":"status","status":"500"})", R"({"kind":"delay","delayMs":1e300})"}) {
        SCOPED_TRACE(body);
        const auto answer = client->Post("/sim/admin/faults", body, "application/json");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_NE(answer->body.find("whole number"), std::string::npos) << answer->body;
    }
    std::string error;
    // The text spec form refuses the same number. The empty fault list shows that none of the
    // attempts added a fault.
    EXPECT_FALSE(sim::Faults::fromSpec("login.do=status:4294967796", error));
    EXPECT_TRUE(sim.faults.toJson().empty());
}

TEST_F(SimHardening, RefusalsSayWhatWasWrong) {
    auto client = sim.client();
    // Each refusal names its cause in the body: an unknown path, a method the login path does not
    // accept, and a body that is not JSON.
    const auto missing = client->Get("/nowhere");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_NE(missing->body.find("no such path"), std::string::npos);
    const auto method = client->Delete(std::string(sim::kServiceBase) + "login.do");
    ASSERT_TRUE(method);
    EXPECT_EQ(method->status, 405);
    const auto badJson = client->Post("/sim/admin/advance", "{", "application/json");
    ASSERT_TRUE(badJson);
    EXPECT_EQ(badJson->status, 400);
    EXPECT_NE(badJson->body.find("not JSON"), std::string::npos);
}

TEST(SimHost, OnlyLoopbackAddressesCountAsLoopback) {
    std::string error;
    EXPECT_TRUE(sim::SimServer::resolvesToLoopbackOnly("127.0.0.1", error));
    EXPECT_TRUE(sim::SimServer::resolvesToLoopbackOnly("127.8.9.10", error));
    EXPECT_TRUE(sim::SimServer::resolvesToLoopbackOnly("::1", error));
    EXPECT_FALSE(sim::SimServer::resolvesToLoopbackOnly("0.0.0.0", error));
    EXPECT_FALSE(sim::SimServer::resolvesToLoopbackOnly("::", error));
    EXPECT_FALSE(sim::SimServer::resolvesToLoopbackOnly("10.1.2.3", error));
    // A name that only begins like a loopback address is not taken for one.
    EXPECT_FALSE(sim::SimServer::resolvesToLoopbackOnly("127.0.0.1.example.invalid", error));
    EXPECT_FALSE(sim::SimServer::isLoopback("localhost")); // a name is resolved, never trusted
}

} // namespace
} // namespace simtest
