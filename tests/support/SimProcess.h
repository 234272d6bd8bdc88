#pragma once

// Starts the evremote-sim executable for end-to-end tests: on a free loopback port (--port 0),
// with the demo data unless told otherwise, and stops it when the object goes.
//
// The test target names the executable through a compile definition:
//
//   target_compile_definitions(my_tests PRIVATE EVREMOTE_SIM_BINARY="$<TARGET_FILE:evremote-sim>")
//   add_dependencies(my_tests evremote-sim)
//
//   auto sim = testing_support::SimProcess::start({EVREMOTE_SIM_BINARY});
//   ASSERT_TRUE(sim) << error;
//   sim->serviceUrl();   // "http://127.0.0.1:PORT/VEDIVUverirArorev/mobile/"
//   sim->advance(3600);  // an hour of simulated time
//
// Demo account: user name "demo", password "demo1234", phone number "13800138000" (the first
// account of sim/data/demo.json); its first vehicle (autoID 2001) is linked.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

class SimProcess {
public:
    struct Options {
        std::string binary;                 // path of evremote-sim; empty: $EVREMOTE_SIM_BINARY
        std::vector<std::string> arguments; // more options: "--data", FILE, "--fault", SPEC ...
        bool quiet = true;                  // no request log on standard error
        int startTimeoutMs = 10000;
    };

    // The running simulator, or nothing (with the reason in *error) when it did not come up.
    static std::unique_ptr<SimProcess> start(const Options& options, std::string* error = nullptr);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    std::string baseUrl() const;    // "http://127.0.0.1:PORT"
    std::string serviceUrl() const; // baseUrl() + "/VEDIVUverirArorev/mobile/"
    std::string smsGateway() const; // baseUrl() + "/sim/sms"

    // One HTTP request on a connection of its own (answer read to its end, 10 s watchdog).
    struct Answer {
        int status = 0; // 0: no answer
        std::string body;
    };
    Answer request(const std::string& method, const std::string& path,
                   const std::string& jsonBody = {}, const std::string& cookie = {}) const;

    // Admin shortcuts (see sim/SimServer.h).
    Answer advance(double seconds) const;
    Answer addFault(const std::string& faultJson) const;
    Answer clearFaults() const;
    Answer reset() const;

    bool isRunning();
    // SIGTERM, then SIGKILL when it has not ended within two seconds.
    void stop();

private:
    SimProcess() = default;

    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace testing_support
