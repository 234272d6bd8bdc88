// Times the service dispatcher (VKRequest → VKServiceOperation → kit::HttpEngine) against bare
// libcurl, in one run against one in-process scripted server on a loopback port:
//   1. sequential: N login calls one after the other through VKRequest, and the same request N
//      times through one reused libcurl easy handle;
//   2. concurrent: N login calls through VKRequest kept six in flight (each answer sends the
//      next call), and N transfers through a bare libcurl multi handle kept six deep;
//   and, for reference, both ways through kit::HttpEngine alone, without the service layer.
// The dispatcher runs with its log on, as the phone logs under ./run (every category enabled,
// routed to the log file of phone/LogRouting.h, warnings also to standard error), and off.
// Figures: P1 = sequential time per call through the dispatcher / bare easy handle, target
// ≤ 1.2 with the log on; P2 = concurrent throughput through the dispatcher / bare multi handle,
// target ≥ 0.85 with the log on. Each is taken per round and printed as the median and range
// over the rounds. Exit status 1 when a target is missed.
//
//     transport_bench [requests=2000] [log file=transport_bench.log]

#include "kit/net/HttpEngine.h"
#include "kit/net/HttpOperation.h"
#include "phone/LogRouting.h"
#include "service/RequestRecords.h"
#include "service/VKRequest.h"
#include "tests/support/ScriptedServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>

#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

const QByteArray kServicePath = "/VEDIVUverirArorev/mobile/";
const QByteArray kLoginAnswer =
    R"({"resultTypper":{"objectType":1,"typedObject":{"resultCode":1,"resultDetailsCode":4,)"
    R"("mobileAutoId":"10001","userId":10001}}})";

VKLoginRequest loginRecord() {
    VKLoginRequest record;
    record.setLoginCtxtInfo_userName(QStringLiteral("demo"));
    record.setLoginCtxtInfo_userPassword(QStringLiteral("s3cret"));
    return record;
}

size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

// CPU time of the calling thread, in seconds: what the client side costs, whatever the load
// on the machine.
double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Result {
    double seconds = 0;
    double cpuSeconds = 0;
    int completed = 0;
    double cpuMicros() const { return cpuSeconds * 1e6 / completed; }
    double perRequestMicros() const { return seconds * 1e6 / completed; }
    double perSecond() const { return completed / seconds; }
};

// Waits on the Qt event loop (blocking until something arrives) until done() holds.
template <typename Done> void runUntil(Done done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Sends one call; done runs once it has ended, however it ended.
using Send = std::function<void(std::function<void()> done)>;

// Times run, which returns the number of calls it completed.
Result timed(const std::function<int()>& run) {
    Result result;
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = threadCpuSeconds();
    result.completed = run();
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = threadCpuSeconds() - cpuStart;
    return result;
}

// count calls, one after the other.
Result sequential(const Send& send, int count) {
    return timed([&] {
        for (int i = 0; i < count; ++i) {
            bool finished = false;
            send([&] { finished = true; });
            runUntil([&] { return finished; });
        }
        return count;
    });
}

// Six calls in flight at any time, like the bare multi handle below: each end sends the next
// call from its handler.
constexpr int kWidth = 6;

Result concurrent(const Send& send, int count) {
    return timed([&] {
        int started = 0;
        int completed = 0;
        std::function<void()> sendOne = [&] {
            ++started;
            send([&] {
                ++completed;
                if (started < count)
                    sendOne();
            });
        };
        for (int i = 0; i < kWidth && started < count; ++i)
            sendOne();
        runUntil([&] { return completed == count; });
        return completed;
    });
}

// The login call through the service dispatcher.
void sendThroughDispatcher(std::function<void()> done) {
    VKRequest::shareInstance().requestWithParamter(
        loginRecord(), nullptr, [done](const kit::Value&) { done(); },
        [done](const VKError&) { done(); });
}

// The same transfer through kit::HttpEngine alone, without the service layer.
Send throughEngine(const std::string& url) {
    return [url](std::function<void()> done) {
        kit::HttpRequest request;
        request.url = QByteArray::fromStdString(url);
        auto operation = kit::HttpOperation::make(std::move(request));
        operation->setCompletionHandler([done](const kit::HttpResponse&) { done(); });
        operation->setFailureHandler([done](const kit::HttpError&) { done(); });
        kit::HttpEngine::shared().enqueue(operation);
    };
}

// The address the dispatcher builds for the login record, taken from the server's record.
std::string loginUrl(const testing_support::ScriptedServer& server) {
    const auto request = server.lastRequest();
    return server.url(request.target).toStdString();
}

// A bare libcurl handle for url that throws the answer away.
CURL* bareHandle(const std::string& url) {
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    return easy;
}

Result sequentialBare(const std::string& url, int count) {
    CURL* easy = bareHandle(url);
    const Result result = timed([&] {
        int completed = 0;
        for (int i = 0; i < count; ++i)
            completed += curl_easy_perform(easy) == CURLE_OK;
        return completed;
    });
    curl_easy_cleanup(easy);
    return result;
}

Result concurrentBare(const std::string& url, int count, int width) {
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> handles;
    for (int i = 0; i < width; ++i)
        handles.push_back(bareHandle(url));
    const Result result = timed([&] {
        int started = 0;
        int completed = 0;
        for (CURL* easy : handles) {
            curl_multi_add_handle(multi, easy);
            ++started;
        }
        while (completed < count) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE)
                    continue;
                CURL* easy = message->easy_handle;
                curl_multi_remove_handle(multi, easy);
                ++completed;
                if (started < count) {
                    curl_multi_add_handle(multi, easy);
                    ++started;
                }
            }
            if (completed < count)
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        return completed;
    });
    for (CURL* easy : handles)
        curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const QString logPath =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("transport_bench.log");
    curl_global_init(CURL_GLOBAL_DEFAULT);

    QFile::remove(logPath);
    if (!routeLogToFile(logPath)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(logPath));
        return 2;
    }

    testing_support::ScriptedServer server;
    server.setDefault(testing_support::ScriptedResponse::json(kLoginAnswer));
    setVKServiceBaseURLForTesting(QString::fromLatin1(server.url(kServicePath)));

    // Warm up both paths (connections, caches) and learn the exact address to replay.
    sequential(sendThroughDispatcher, 100);
    const std::string url = loginUrl(server);
    server.setRecording(false);
    sequentialBare(url, 100);
    concurrent(sendThroughDispatcher, 100);
    concurrentBare(url, 100, kWidth);

    // Rounds alternate the ways of sending, so that load from elsewhere on the machine falls on
    // all of them alike; a ratio is taken within a round, between neighbours in time. Besides the
    // wall-clock figures, the CPU time of the client thread per request shows what each way costs.
    constexpr int kRounds = 7;
    enum Way {
        SeqLogged,
        SeqQuiet,
        SeqEngine,
        SeqBare,
        ConLogged,
        ConQuiet,
        ConEngine,
        ConBare,
        kWays
    };
    const char* names[kWays] = {
        "sequential  VKRequest, log on ",  "sequential  VKRequest, log off",
        "sequential  HttpEngine         ", "sequential  bare easy          ",
        "concurrent  VKRequest, log on ",  "concurrent  VKRequest, log off",
        "concurrent  HttpEngine         ", "concurrent  bare multi         "};
    const auto setLog = [](bool on) {
        QLoggingCategory::setFilterRules(on ? QString() : QStringLiteral("evremote.*=false"));
    };
    std::vector<Result> results[kWays];
    for (int round = 0; round < kRounds; ++round) {
        setLog(true);
        results[SeqLogged].push_back(sequential(sendThroughDispatcher, count));
        setLog(false);
        results[SeqQuiet].push_back(sequential(sendThroughDispatcher, count));
        setLog(true);
        results[SeqEngine].push_back(sequential(throughEngine(url), count));
        results[SeqBare].push_back(sequentialBare(url, count));
        results[ConLogged].push_back(concurrent(sendThroughDispatcher, count));
        setLog(false);
        results[ConQuiet].push_back(concurrent(sendThroughDispatcher, count));
        setLog(true);
        results[ConEngine].push_back(concurrent(throughEngine(url), count));
        results[ConBare].push_back(concurrentBare(url, count, kWidth));
    }
    flushRoutedLog();

    // Median, lowest and highest of a figure over the rounds.
    struct Spread {
        double median, low, high;
    };
    const auto spread = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return Spread{values[values.size() / 2], values.front(), values.back()};
    };
    const auto figure = [&](Way way, double (Result::*of)() const) {
        std::vector<double> values;
        for (const Result& r : results[way])
            values.push_back((r.*of)());
        return spread(values);
    };
    const auto ratio = [&](Way way, Way anchor, double (Result::*of)() const) {
        std::vector<double> values;
        for (int round = 0; round < kRounds; ++round)
            values.push_back((results[way][round].*of)() / (results[anchor][round].*of)());
        return spread(values);
    };

    std::printf("requests per round: %d, rounds: %d (log lines in %s)\n", count, kRounds,
                qPrintable(logPath));
    std::printf("medians over the rounds                     wall            client CPU\n");
    for (int way = SeqLogged; way <= SeqBare; ++way)
        std::printf("%s %8.1f us/request %6.1f us/request\n", names[way],
                    figure(Way(way), &Result::perRequestMicros).median,
                    figure(Way(way), &Result::cpuMicros).median);
    for (int way = ConLogged; way <= ConBare; ++way)
        std::printf("%s %8.0f requests/s %6.1f us/request\n", names[way],
                    figure(Way(way), &Result::perSecond).median,
                    figure(Way(way), &Result::cpuMicros).median);

    const Spread p1 = ratio(SeqLogged, SeqBare, &Result::perRequestMicros);
    const Spread p1Quiet = ratio(SeqQuiet, SeqBare, &Result::perRequestMicros);
    const Spread p2 = ratio(ConLogged, ConBare, &Result::perSecond);
    const Spread p2Quiet = ratio(ConQuiet, ConBare, &Result::perSecond);
    const auto print = [](const char* name, const Spread& s, const char* target) {
        std::printf("%s %5.2f  (%.2f-%.2f)%s\n", name, s.median, s.low, s.high, target);
    };
    std::printf("ratios per round, median (range)\n");
    print("P1 sequential VKRequest / bare easy,  log on ", p1, "  target <= 1.20");
    print("P1 sequential VKRequest / bare easy,  log off", p1Quiet, "");
    print("P2 concurrent VKRequest / bare multi, log on ", p2, "  target >= 0.85");
    print("P2 concurrent VKRequest / bare multi, log off", p2Quiet, "");
    const bool met = p1.median <= 1.2 && p2.median >= 0.85;
    std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
    return met ? 0 : 1;
}
