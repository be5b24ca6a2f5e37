// The benchmarks' report: Google Benchmark's usual table, then runs as ratios to a reference run
// of the same program, in wall-clock and processor time. Absolute times depend on the machine
// and its load; the ratios are the figures to compare.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dravik::bench {

// Plain text without colours: the output ends up in logs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Pair {
        std::string run;
        std::string reference;
    };

    // Every run, named without its "/arguments" tail, as a ratio to the run named reference.
    RatioReporter(std::string heading, std::string reference)
        : ConsoleReporter(OO_Tabular), heading_(std::move(heading)), reference_(std::move(reference))
    {
    }
    // The listed runs, by full name (a "/real_time" tail may be left off), each against its own reference.
    RatioReporter(std::string heading, std::vector<Pair> pairs)
        : ConsoleReporter(OO_Tabular), heading_(std::move(heading)), pairs_(std::move(pairs))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            const Times t{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            const std::string name = run.benchmark_name();
            full_[name] = t;
            short_[name.substr(0, name.find('/'))] = t;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::vector<std::pair<std::string, std::pair<Times, Times>>> rows;
        if (!reference_.empty()) {
            const Times* ref = find(short_, reference_);
            if (!ref)
                return;
            for (const auto& [name, t] : short_)
                rows.push_back({name, {t, *ref}});
        } else {
            for (const Pair& p : pairs_) {
                const Times* a = find(full_, p.run);
                const Times* b = find(full_, p.reference);
                if (a && b)
                    rows.push_back({p.run + " / " + p.reference, {*a, *b}});
            }
        }
        std::printf("\n%s\n  %-60s %8s %8s\n", heading_.c_str(), "", "wall", "cpu");
        for (const auto& [label, t] : rows)
            std::printf("  %-60s %8.2f %8.2f\n", label.c_str(), ratio(t.first.real, t.second.real),
                        ratio(t.first.cpu, t.second.cpu));
    }

private:
    struct Times {
        double real = 0, cpu = 0;
    };

    static const Times* find(const std::map<std::string, Times>& times, const std::string& name)
    {
        for (const std::string& key : {name, name + "/real_time"}) {
            const auto it = times.find(key);
            if (it != times.end() && it->second.real > 0)
                return &it->second;
        }
        return nullptr;
    }
    static double ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

    std::string heading_;
    std::string reference_;
    std::vector<Pair> pairs_;
    std::map<std::string, Times> full_;
    std::map<std::string, Times> short_;
};

} // namespace dravik::bench
