// The closing comparison lines of a benchmark program: our figure beside the
// yardstick measured in the same run, and their ratio.
//
// The runs are shown by the reporter that Google Benchmark's own flags choose
// (--benchmark_format and the rest keep working); this one only listens. Each
// benchmark's figure is its median: the "median" aggregate when repetitions
// report one, else the median of the repetitions seen, so the summary stays
// right under --benchmark_repetitions and --benchmark_report_aggregates_only.
// The summary goes to standard output after a console table and to standard
// error after any other format, so JSON or CSV on standard output stays whole.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace benchsummary {

// A benchmark's name without the decorations repetitions and aggregates add:
// the function and its arguments, "BM_Unpack/method:16".
inline std::string key(const benchmark::BenchmarkReporter::Run &run) {
    return run.run_name.args.empty() ? run.run_name.function_name
                                     : run.run_name.function_name + "/" + run.run_name.args;
}

class Reporter : public benchmark::BenchmarkReporter {
public:
    Reporter() : shown_(benchmark::CreateDefaultDisplayReporter()) {
        console_ = dynamic_cast<benchmark::ConsoleReporter *>(shown_.get()) != nullptr;
    }

    bool ReportContext(const Context &context) override { return shown_->ReportContext(context); }
    void ReportRuns(const std::vector<Run> &runs) override {
        shown_->ReportRuns(runs);
        for (const Run &run : runs)
            keep(run);
    }
    void Finalize() override { shown_->Finalize(); }

    // Seconds per iteration (real time for benchmarks measured in real time,
    // else CPU time), or 0 when the benchmark did not run or failed.
    double seconds(const std::string &name) const {
        auto it = figures_.find(name);
        if (it == figures_.end())
            return 0;
        if (it->second.median > 0)
            return it->second.median;
        std::vector<double> times = it->second.repetitions;
        if (times.empty())
            return 0;
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        double upper = times[times.size() / 2];
        if (times.size() % 2)
            return upper;
        return (upper + *std::max_element(times.begin(), times.begin() + times.size() / 2)) / 2;
    }

    // The names of the benchmarks seen, in the order they first ran.
    const std::vector<std::string> &names() const { return order_; }

    // printf to the summary's stream.
    void print(const char *format, ...) const __attribute__((format(printf, 2, 3))) {
        std::fflush(stdout);
        va_list args;
        va_start(args, format);
        std::vfprintf(console_ ? stdout : stderr, format, args);
        va_end(args);
    }

    // "ours vs yardstick: 1.23 us vs 1.00 us, ratio 1.23" for every pair
    // whose two figures exist; the ratio is ours over the yardstick's time.
    void compare(const std::string &ours, const std::string &yardstick) const {
        const double a = seconds(ours), b = seconds(yardstick);
        if (a > 0 && b > 0)
            print("%s vs %s: %s vs %s, ratio %.2f\n", ours.c_str(), yardstick.c_str(), duration(a).c_str(),
                  duration(b).c_str(), a / b);
    }

    static std::string duration(double s) {
        char text[32];
        if (s >= 1e-3)
            std::snprintf(text, sizeof text, "%.3f ms", s * 1e3);
        else if (s >= 1e-6)
            std::snprintf(text, sizeof text, "%.3f us", s * 1e6);
        else
            std::snprintf(text, sizeof text, "%.2f ns", s * 1e9);
        return text;
    }

private:
    struct Figure {
        double median = 0;  // of the "median" aggregate
        std::vector<double> repetitions;
    };

    static double toseconds(double value, benchmark::TimeUnit unit) {
        switch (unit) {
        case benchmark::kNanosecond: return value * 1e-9;
        case benchmark::kMicrosecond: return value * 1e-6;
        case benchmark::kMillisecond: return value * 1e-3;
        default: return value;
        }
    }

    void keep(const Run &run) {
        if (run.error_occurred)
            return;
        const bool realtime = !run.run_name.time_type.empty();  // real or manual time
        const double value = realtime ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
        const std::string name = key(run);
        if (!figures_.count(name))
            order_.push_back(name);
        Figure &f = figures_[name];
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median")
                f.median = toseconds(value, run.time_unit);
        } else if (run.iterations > 0) {
            f.repetitions.push_back(toseconds(value, run.time_unit));
        }
    }

    std::unique_ptr<benchmark::BenchmarkReporter> shown_;
    bool console_ = true;
    std::map<std::string, Figure> figures_;
    std::vector<std::string> order_;
};

// Runs the benchmarks the flags select and hands the reporter to summarise,
// which prints the comparison lines. Returns main's exit code.
template <typename Summarise>
int run(int argc, char **argv, Summarise summarise) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    summarise(reporter);
    benchmark::Shutdown();
    return 0;
}

// For every benchmark of the family ours/..., the line comparing it with
// yardstick/... of the same arguments.
inline void comparefamilies(const Reporter &reporter, const std::string &ours, const std::string &yardstick) {
    for (const std::string &name : reporter.names())
        if (name == ours || name.rfind(ours + "/", 0) == 0)
            reporter.compare(name, yardstick + name.substr(ours.size()));
}

}  // namespace benchsummary
