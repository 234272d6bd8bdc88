// evremote-sim as a process: started on a free port with the demo data, the way end-to-end tests
// and ./run start it.

#include "RawClient.h"

#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using nlohmann::json;
using testing_support::SimProcess;

// Options that run the built simulator binary with the given arguments and otherwise SimProcess's
// defaults.
SimProcess::Options withArguments(std::vector<std::string> arguments) {
    SimProcess::Options options;
    options.binary = EVREMOTE_SIM_BINARY;
    options.arguments = std::move(arguments);
    return options;
}

// A login request under the service path that serviceUrl reports, carrying the demo account's
// credentials.
const std::string kLogin = "/VEDIVUverirArorev/mobile/login.do?requetType=GET&requestApi=login.do"
                           "&deviceType=1&date=2026-01-01%2008%3A00%3A00"
                           "&loginCtxtInfo.userName=demo&loginCtxtInfo.userPassword=demo1234"
                           "&loginCtxtInfo.userNam=";

TEST(SimProcess, StartsOnAFreePortAndAnswersTheDemoLogin) {
    std::string error;
    auto sim = SimProcess::start(withArguments({}), &error);
    ASSERT_TRUE(sim) << error;
    EXPECT_GT(sim->port(), 0);
    EXPECT_EQ(sim->serviceUrl(),
              "http://127.0.0.1:" + std::to_string(sim->port()) + "/VEDIVUverirArorev/mobile/");

    const auto answer = sim->request("GET", kLogin);
    ASSERT_EQ(answer.status, 200);
    const auto login = json::parse(answer.body)["resultTypper"];
    EXPECT_EQ(login["objectType"], 1);
    EXPECT_EQ(login["typedObject"]["resultCode"], 1);
    EXPECT_EQ(login["typedObject"]["resultDetailsCode"], 4);
    EXPECT_TRUE(login["typedObject"].contains("mobileAutoId"));
    EXPECT_TRUE(login["typedObject"].contains("userId"));

    // Advancing by an hour over the admin route must succeed too. Resetting then destroys the
    // SimProcess, and kill with signal 0 failing shows that no process with that pid remains.
    EXPECT_EQ(sim->advance(3600).status, 200);
    const auto pid = sim->pid();
    sim.reset();
    EXPECT_NE(kill(pid, 0), 0) << "the simulator outlived its SimProcess";
}

TEST(SimProcess, CommandLineFaultsArePlayed) {
    std::string error;
    // The fault spec makes the login path answer status 503 until the faults are cleared. The
    // notJson fault added afterwards replaces the JSON answer with the plain body OK.
    auto sim = SimProcess::start(withArguments({"--fault", "login.do=status:503"}), &error);
    ASSERT_TRUE(sim) << error;
    EXPECT_EQ(sim->request("GET", kLogin).status, 503);
    EXPECT_EQ(sim->clearFaults().status, 200);
    EXPECT_EQ(sim->request("GET", kLogin).status, 200);
    EXPECT_EQ(sim->addFault(R"({"path": "login.do", "kind": "notJson"})").status, 200);
    EXPECT_EQ(sim->request("GET", kLogin).body, "OK");
}

TEST(SimProcess, RefusesWhatItMustNotDo) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"listening beyond loopback unasked", {"--host", "0.0.0.0"}},
        {"data that does not load", {"--data", "/nonexistent/demo.json"}},
        {"an unknown option", {"--frobnicate"}},
        {"a bad fault", {"--fault", "login.do=explode"}},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(SimProcess::start(withArguments(c.arguments), &error)) << c.name;
    }

    // A second simulator on a port in use fails instead of sharing it.
    std::string error;
    auto first = SimProcess::start(withArguments({}), &error);
    ASSERT_TRUE(first) << error;
    EXPECT_FALSE(
        SimProcess::start(withArguments({"--port", std::to_string(first->port())}), &error));
}

// With standard error a pipe nobody reads, the log's writer blocks on it for good; SIGTERM still
// ends the process at once (within its grace of half a second; the bound here allows for a busy
// machine).
TEST(SimProcess, EndsOnSigtermWhileItsLogIsNotRead) {
    int out[2];
    int err[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
    // The child's standard output and error become the pipes' write ends. dup2 leaves those copies
    // open across exec while the O_CLOEXEC originals close. _exit keeps a failed exec from running
    // the parent's test code in the child.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        execl(EVREMOTE_SIM_BINARY, EVREMOTE_SIM_BINARY, "--port", "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Closing the parent's write ends lets a read see end of file once the child is gone.
    close(out[1]);
    close(err[1]);
    std::string line;
    char c = 0;
    pollfd ready{out[0], POLLIN, 0};
    // The first line the simulator prints is read a byte at a time, each wait bounded by ten
    // seconds. The port is the number after its last colon, and 0 when there is no colon.
    while (poll(&ready, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    const auto colon = line.rfind(':');
    const int port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
    EXPECT_GT(port, 0) << line;

    // Requests with 8 KB of parameter keys each until the pipe is full, then a few more.
    std::string target = "/nowhere?";
    // Each key adds 20 bytes, so after the 9 of /nowhere? it takes 400 keys to pass 8000, ending
    // at 8009 bytes.
    for (int k = 0; target.size() < 8000; ++k)
        target += "parameterKey" + std::to_string(100000 + k) + "=&";
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
    const int capacity = fcntl(err[0], F_GETPIPE_SZ);
    int pending = 0;
    int more = 20;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    {
        // A port that was not read falls back to 1 rather than 0. The client closes at the end of
        // this block, before SIGTERM is sent.
        simtest::RawClient client(port > 0 ? port : 1);
        while (more > 0 && std::chrono::steady_clock::now() < deadline && client.send(request)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // FIONREAD gives the bytes still unread in the log's pipe. Each send that finds less
            // than a page free takes one from more, so the loop ends after twenty such sends, at
            // the deadline, or when a send fails.
            ioctl(err[0], FIONREAD, &pending);
            // Full once less than a page is free: what the log writes may not fit the rest.
            more -= capacity - pending < 4096;
        }
    }
    EXPECT_EQ(more, 0) << "the log's pipe never filled: " << pending << " of " << capacity;

    const auto start = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    bool ended = false;
    // The child is polled every 5 ms for up to ten seconds. One that has not ended is killed and
    // reaped so no process outlives the test, while took still records the wait.
    while (!ended && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        ended = waitpid(pid, nullptr, WNOHANG) == pid;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const auto took = std::chrono::steady_clock::now() - start;
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(out[0]);
    close(err[0]);
    EXPECT_TRUE(ended);
    EXPECT_LT(took, std::chrono::seconds(3));
}

TEST(SimProcess, PrintsTheDemoAccount) {
    // pclose returns the wait status, so 0 means the process exited normally with code 0.
    FILE* out = popen((std::string(EVREMOTE_SIM_BINARY) + " --print-demo-account").c_str(), "r");
    ASSERT_TRUE(out);
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, out))
        text += buffer;
    EXPECT_EQ(pclose(out), 0);
    EXPECT_EQ(text, "user name:    demo\npassword:     demo1234\nphone number: 13800138000\n");
}

} // namespace
