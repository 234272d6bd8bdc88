// Startup benchmark: cold start to the first rendered frame, and peak memory, of
// `evremote --screenshot` against startup_baseline (a bare Qt Widgets window of the same size that
// is grabbed the same way), both on the offscreen platform, interleaved in one run.
//
// Usage: startup_bench [ROUNDS]   (default 15; built next to evremote, run by hand)
// Prints the wall time and the peak resident memory of each, and their ratios (taken within a
// round, between neighbours in time), each as the median and range over the rounds, and whether
// the medians are within the targets: P3 time ≤ 1.3×, P4 memory ≤ 1.2× the bare window.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kTimeTarget = 1.3;
constexpr double kMemoryTarget = 1.2;

struct Sample {
    double seconds;
    long peakKilobytes;
};

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Runs argv to its end; false when it could not start or did not exit with 0.
bool runOnce(const std::vector<std::string>& args, Sample* sample) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const double start = monotonicSeconds();
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    sample->seconds = monotonicSeconds() - start;
    sample->peakKilobytes = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Median, lowest and highest of a figure over the rounds.
struct Spread {
    double median, low, high;
};

Spread spread(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

void print(const char* name, const Spread& s, const char* unit) {
    std::printf("  %-22s %8.2f %-4s (%.2f-%.2f)\n", name, s.median, unit, s.low, s.high);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    char folder[] = "/tmp/evremote-startup-XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = folder;
    const std::vector<std::string> phone = {EVREMOTE_PATH, "--screenshot", dir + "/phone.png",
                                            "--data-dir", dir + "/data"};
    const std::vector<std::string> baseline = {BASELINE_PATH, dir + "/baseline.png"};

    std::vector<double> phoneTimes, baseTimes, timeRatios;
    std::vector<double> phoneMemory, baseMemory, memoryRatios;
    for (int i = -1; i < rounds; ++i) { // round -1 warms the file cache
        Sample p{}, b{};
        if (!runOnce(phone, &p) || !runOnce(baseline, &b)) {
            std::fprintf(stderr, "a run failed: %s or %s\n", phone[0].c_str(), baseline[0].c_str());
            return 1;
        }
        if (i < 0)
            continue;
        phoneTimes.push_back(p.seconds * 1000);
        baseTimes.push_back(b.seconds * 1000);
        timeRatios.push_back(p.seconds / b.seconds);
        phoneMemory.push_back(double(p.peakKilobytes) / 1024);
        baseMemory.push_back(double(b.peakKilobytes) / 1024);
        memoryRatios.push_back(double(p.peakKilobytes) / double(b.peakKilobytes));
    }
    const Spread time = spread(timeRatios);
    const Spread memory = spread(memoryRatios);
    std::printf("startup to first frame, %d runs each (offscreen): median (range)\n", rounds);
    print("evremote time", spread(phoneTimes), "ms");
    print("bare window time", spread(baseTimes), "ms");
    print("P3 time ratio", time, "x");
    print("evremote peak memory", spread(phoneMemory), "MiB");
    print("bare window peak memory", spread(baseMemory), "MiB");
    print("P4 memory ratio", memory, "x");
    const bool met = time.median <= kTimeTarget && memory.median <= kMemoryTarget;
    std::printf("  targets: time <= %.2fx, memory <= %.2fx: %s\n", kTimeTarget, kMemoryTarget,
                met ? "met" : "NOT met");
    const std::string cleanup = "rm -rf '" + dir + "'";
    if (std::system(cleanup.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", dir.c_str());
    return met ? 0 : 1;
}
