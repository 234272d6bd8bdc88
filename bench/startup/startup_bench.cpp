// Startup benchmark: cold start to the first rendered frame, and peak memory, of
// `evremote --screenshot` against startup_baseline (a bare Qt Widgets window of the same size that
// is grabbed the same way), both on the offscreen platform, interleaved in one run.
//
// Usage: startup_bench [ROUNDS]   (default 15; built next to evremote, run by hand)
// Prints the median wall time and the median peak resident memory of each, their ratios, and
// whether they are within the targets (1.3× the time, 1.5× the memory).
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
constexpr double kMemoryTarget = 1.5;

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

template <class T> T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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

    std::vector<double> phoneTimes, baseTimes;
    std::vector<long> phoneMemory, baseMemory;
    for (int i = -1; i < rounds; ++i) { // round -1 warms the file cache
        Sample p{}, b{};
        if (!runOnce(phone, &p) || !runOnce(baseline, &b)) {
            std::fprintf(stderr, "a run failed: %s or %s\n", phone[0].c_str(), baseline[0].c_str());
            return 1;
        }
        if (i < 0)
            continue;
        phoneTimes.push_back(p.seconds);
        baseTimes.push_back(b.seconds);
        phoneMemory.push_back(p.peakKilobytes);
        baseMemory.push_back(b.peakKilobytes);
    }
    const double pt = median(phoneTimes), bt = median(baseTimes);
    const double pm = double(median(phoneMemory)) / 1024, bm = double(median(baseMemory)) / 1024;
    std::printf("startup to first frame, median of %d runs (offscreen)\n", rounds);
    std::printf("                 time       peak memory\n");
    std::printf("  evremote     %6.1f ms   %7.1f MiB\n", pt * 1000, pm);
    std::printf("  bare window  %6.1f ms   %7.1f MiB\n", bt * 1000, bm);
    std::printf("  ratio        %6.2fx     %7.2fx\n", pt / bt, pm / bm);
    std::printf("  target       %6.2fx     %7.2fx    %s\n", kTimeTarget, kMemoryTarget,
                pt / bt <= kTimeTarget && pm / bm <= kMemoryTarget ? "met\n" : "NOT met\n");
    std::string cleanup = "rm -rf '" + dir + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 0;
}
