#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// Prints the usual benchmark table, remembers each result's time per iteration, and then
// prints each measured case beside its floor from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Pair {
        std::string measured;
        std::string floor;
        double goal; // the ratio measured / floor should stay under this
    };

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions, the median stands for the case: one slow disk flush should
        // not decide a ratio.
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((single || median) && !run.error_occurred) {
                seconds_[run.run_name.str()] = run.GetAdjustedRealTime() /
                                               benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }

    // Returns the number of pairs over their goal.
    int printRatios(const std::vector<Pair>& pairs) const {
        int over = 0;
        std::printf("\n%-44s %12s %12s %8s %6s\n", "measured / floor", "measured", "floor", "ratio", "goal");
        for (const Pair& pair : pairs) {
            const auto m = seconds_.find(pair.measured);
            const auto f = seconds_.find(pair.floor);
            if (m == seconds_.end() || f == seconds_.end()) {
                continue;
            }
            const double ratio = m->second / f->second;
            over += ratio > pair.goal;
            std::printf("%-44s %10.3fms %10.3fms %8.2f %6.2f%s\n", pair.measured.c_str(), m->second * 1e3,
                        f->second * 1e3, ratio, pair.goal, ratio > pair.goal ? "  OVER" : "");
        }
        return over;
    }

    // For goals the user sees as a time, not beside a floor: prints the case's time against
    // its goal in seconds. Returns whether it is over.
    bool printTimeGoal(const std::string& measured, double goalSeconds) const {
        const auto m = seconds_.find(measured);
        if (m == seconds_.end()) {
            return false;
        }
        const bool over = m->second > goalSeconds;
        std::printf("%-44s %10.3fms  goal %.0fms%s\n", measured.c_str(), m->second * 1e3, goalSeconds * 1e3,
                    over ? "  OVER" : "");
        return over;
    }

private:
    std::map<std::string, double> seconds_;
};

} // namespace bench
