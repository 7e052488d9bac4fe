// Start-up of the program beside a minimal Qt Widgets program with the same controls: time
// from exec to the first paint of the shown window, and resident memory once shown. Each
// runs many times, alternating, and the medians are compared.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "ProbeRun.h"

namespace {

// One launch of one program: the time from just before the launch to the paint it reports, and the
// resident size it reports. main fills two vectors for each program from these and compares only
// their medians.
struct Sample {
    double milliseconds;
    double residentKb;
};

// Nanoseconds on CLOCK_MONOTONIC, which processes on one machine share, so a child's printed time
// can be subtracted from ours only if it reads the same clock.
long long monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

Sample runOnce(const std::string& program) {
    const long long started = monotonicNow();
    const std::string text = bench::probeOutput(program);
    long long painted = 0;
    long resident = 0;
    // Both numbers must parse; otherwise the zeros above would enter the medians as a real sample.
    if (std::sscanf(text.c_str(), "%lld %ld", &painted, &resident) != 2) {
        throw std::runtime_error(program + " reported nothing");
    }
    // Nanoseconds to milliseconds: a difference of 85,000,000 becomes 85.0.
    return {static_cast<double>(painted - started) / 1e6, static_cast<double>(resident)};
}

// Sorts its own copy, leaving the caller's order alone. The list must not be empty; 21 values give
// index 10, the exact middle, while an even count would give the upper of the two middle ones.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int, char** argv) {
    // The probes are looked for beside this binary: "build/startup_bench" gives "build", and a
    // name without a slash gives ".".
    const std::string directory = [&] {
        std::string self = argv[0];
        const auto slash = self.rfind('/');
        return slash == std::string::npos ? std::string(".") : self.substr(0, slash);
    }();
    const std::string program = directory + "/startup_probe";
    const std::string minimal = directory + "/startup_minimal";
    constexpr int kRuns = 21;

    runOnce(program); // warm the file cache for both
    runOnce(minimal);
    std::vector<double> programTime, programMemory, minimalTime, minimalMemory;
    for (int i = 0; i < kRuns; ++i) {
        const Sample a = runOnce(program);
        const Sample b = runOnce(minimal);
        programTime.push_back(a.milliseconds);
        programMemory.push_back(a.residentKb);
        minimalTime.push_back(b.milliseconds);
        minimalMemory.push_back(b.residentKb);
    }
    const double time = median(programTime), timeFloor = median(minimalTime);
    const double memory = median(programMemory), memoryFloor = median(minimalMemory);
    std::printf("start-up over %d runs each (medians)\n", kRuns);
    std::printf("%-36s %12s %12s %8s %6s\n", "measured / floor", "measured", "floor", "ratio", "goal");
    // Exactly 1.2 still meets the goal; going over only adds the mark and leaves the exit status
    // unchanged.
    std::printf("%-36s %10.1fms %10.1fms %8.2f %6.2f%s\n", "exec to first paint", time, timeFloor,
                time / timeFloor, 1.2, time / timeFloor > 1.2 ? "  OVER" : "");
    std::printf("%-36s %10.0fkB %10.0fkB %8.2f %6.2f%s\n", "resident memory once shown", memory,
                memoryFloor, memory / memoryFloor, 1.15, memory / memoryFloor > 1.15 ? "  OVER" : "");
}
