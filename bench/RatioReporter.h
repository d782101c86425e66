#pragma once

#include <unistd.h>

#include <benchmark/benchmark.h>

// The console table, after which a benchmark program prints ratios of its runs' figures. Each run
// is handed to Keep once: of repeated runs, their median.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            Keep(run);
        }
        ConsoleReporter::ReportRuns(runs);
    }

protected:
    virtual void Keep(const Run& run) = 0;
};
