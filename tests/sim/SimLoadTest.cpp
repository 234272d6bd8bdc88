// Latency of the simulator while slow and idle clients hold connections. Runs alone (see
// CMakeLists.txt), since other tests running beside it would measure the machine instead.

#include "RawClient.h"
#include "SimHarness.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace simtest {
namespace {

// Slow and idle clients hold only their own connections: 64 clients querying at once still get
// their answers quickly.
TEST(SimLoad, SlowAndIdleClientsDoNotHoldUpOthers) {
    SimHarness sim;
    ASSERT_EQ(sim.login()["resultTypper"]["typedObject"]["resultCode"], 1);
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int k = 0; k < 8; ++k) {
        idle.push_back(std::make_unique<RawClient>(sim.port));
        if (k % 2)
            idle.back()->send("GET /sim/admin/state HTTP/1.1\r\nHost: x\r\n"); // never finished
    }
    std::string error;
    sim.faults.add(*sim::Faults::fromSpec("/sim/sms=delay:3000", error)); // holds one connection
    std::thread delayed([&] { sim.client()->Post("/sim/sms", "{}", "application/json"); });

    // p99.9 in milliseconds of kRequests status queries by each of kClients clients at once.
    const auto measure = [&sim] {
        constexpr int kClients = 64;
        constexpr int kRequests = 40;
        std::vector<std::vector<double>> took(kClients);
        std::vector<std::thread> clients;
        const std::string path = std::string(sim::kServiceBase) +
                                 "queryLatestSummaryReportByAutoId.do?vehicleCtxtInfo.autoID=2001";
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                auto client = sim.client();
                client->set_keep_alive(true);
                for (int r = 0; r < kRequests; ++r) {
                    const auto start = std::chrono::steady_clock::now();
                    const auto answer = client->Get(path, {{"Cookie", "username=demo"}});
                    const std::chrono::duration<double, std::milli> ms =
                        std::chrono::steady_clock::now() - start;
                    took[c].push_back(answer && answer->status == 200 ? ms.count() : 1e9);
                }
            });
        }
        for (auto& t : clients)
            t.join();
        std::vector<double> all;
        for (const auto& list : took)
            all.insert(all.end(), list.begin(), list.end());
        std::sort(all.begin(), all.end());
        std::cout << "status query latency over " << all.size() << " calls: median "
                  << all[all.size() / 2] << " ms, p99.9 " << all[all.size() * 999 / 1000]
                  << " ms\n";
        return all[all.size() * 999 / 1000];
    };

    // The target is 50 ms. Starvation, the fault this guards against, shows as stalls of
    // seconds: a query held up behind the delayed message (3 s) or the unfinished heads (5 s).
    // On a small or busy machine or under the sanitizers 128 busy threads measure the scheduler
    // rather than the simulator (p99.9 of over a second seen on two busy cores), so there only
    // starvation fails the test.
#if defined(__SANITIZE_ADDRESS__)
    const bool measured = false;
#else
    cpu_set_t cores;
    const bool measured =
        sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) >= 4;
#endif
    const double bound = measured ? 50 : 2500;
    // A busy neighbour on the machine lengthens a tail now and then; starvation lengthens every
    // one. So the best of three rounds counts.
    double best = measure();
    for (int round = 1; round < 3 && best >= bound; ++round)
        best = std::min(best, measure());
    delayed.join();
    EXPECT_LT(best, bound) << "best p99.9 of three rounds of status queries, in ms";
}

} // namespace
} // namespace simtest
