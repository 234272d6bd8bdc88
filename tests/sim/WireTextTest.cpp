// The simulator's readers of escaped text and request heads, on the inputs that once went
// wrong (the fuzz corpus keeps them too).

#include "RawClient.h"
#include "SimHarness.h"

#include "sim/HttpServer.h"
#include "sim/ServiceRouter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Paths, query values and the "username" cookie: "%-1" used to decode to the byte 0xff in a
// cookie.
TEST(WireText, PercentEscapesNeedTwoHexadecimalDigits) {
    struct Case {
        const char* text;
        const char* path;
        const char* query;
    };
    const Case cases[] = {
        {"d%65mo", "demo", "demo"}, {"a+b%2B", "a+b+", "a b+"}, {"%-1", "%-1", "%-1"},
        {"%+f", "%+f", "% f"},      {"100%", "100%", "100%"},   {"%4", "%4", "%4"},
        {"%zz%41", "%zzA", "%zzA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sim::http::percentDecoded(c.text, sim::http::Plus::Kept), c.path);
        EXPECT_EQ(sim::http::percentDecoded(c.text, sim::http::Plus::Blank), c.query);
    }
}

TEST(WireText, QueryPairsSplitOnTheFirstMarkAndEquals) {
    const auto query = sim::http::queryOf("/p?a=1&&b&c=x=y&a=2?");
    ASSERT_EQ(query.size(), 4u);
    EXPECT_EQ(query.count("a"), 2u);
    EXPECT_EQ(query.find("b")->second, "");
    EXPECT_EQ(query.find("c")->second, "x=y");
    EXPECT_TRUE(sim::http::queryOf("/p").empty());
}

TEST(HttpHead, MalformedRequestLinesAreRefused) {
    struct Case {
        const char* head;
        int status; // 0: read
    };
    const Case cases[] = {
        {"GET /sim/admin/state HTTP/1.1\r\nHost: x\r\nConnection: close", 0},
        {" / HTTP/1.1", 400}, // no method
        {" /  HTTP/1.", 400},
        {"GET  HTTP/1.1", 400}, // no target
        {"GET x HTTP/1.1", 400},
        {"GET / SPDY/3", 400},
        {"GET /", 400},
        {"GET / HTTP/1.1\r\n: no name", 400},
        {"GET / HTTP/1.1\r\nContent-Length: 2000000", 413},
    };
    simtest::SimHarness sim;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.head);
        simtest::RawClient client(sim.port);
        ASSERT_TRUE(client.connected());
        client.send(std::string(c.head) + "\r\n\r\n");
        const auto answer = client.receive();
        ASSERT_TRUE(answer.starts_with("HTTP/1.1 ")) << answer;
        const int status = std::stoi(answer.substr(9, 3));
        if (c.status == 0)
            EXPECT_EQ(status, 200) << answer;
        else
            EXPECT_EQ(status, c.status) << answer;
    }
}

} // namespace
