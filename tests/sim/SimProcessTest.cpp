// evremote-sim as a process: started on a free port with the demo data, the way end-to-end tests
// and ./run start it.

#include "tests/support/SimProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>

namespace {

using nlohmann::json;
using testing_support::SimProcess;

SimProcess::Options withArguments(std::vector<std::string> arguments) {
    SimProcess::Options options;
    options.binary = EVREMOTE_SIM_BINARY;
    options.arguments = std::move(arguments);
    return options;
}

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

    EXPECT_EQ(sim->advance(3600).status, 200);
    const auto pid = sim->pid();
    sim.reset();
    EXPECT_NE(kill(pid, 0), 0) << "the simulator outlived its SimProcess";
}

TEST(SimProcess, CommandLineFaultsArePlayed) {
    std::string error;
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

TEST(SimProcess, PrintsTheDemoAccount) {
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
