// The benchmark program: the usual report of every repetition, then one table of the medians
// with each path's ratio to its reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "process_run.h"

namespace {

// Prints the library's console report as it goes and keeps a copy of each median, then prints the
// summary tables from those copies once everything has run. The tables look counters up by name,
// so what a benchmark sets decides where it appears: us_per_rule brings it into the scaling table
// and x_cp866 adds a line of its own. main gets this far only after two helpers have declined the
// process.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The library computes aggregates only for repeated benchmarks, so one run with a single
    // repetition has no median and is left out of the tables.
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_.push_back(run);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf(
        "\nMedians (ms: the operation; ref ms: its reference in the same run; x ref: the "
        "ratio;\npeak: the most memory held at once as a multiple of the file size)\n");
    std::printf("%-24s %10s %10s %8s %8s %10s\n", "benchmark", "ms", "ref ms", "x ref", "peak",
                "us/rule");
    for (const Run& run : medians_) {
      std::printf("%-24s %10.2f %10.2f %8.2f %8s %10s\n", shown_name(run).c_str(),
                  milliseconds(run), counter(run, "ref_ms"), counter(run, "x_ref"),
                  optional(run, "peak_x_file", "%.2f").c_str(),
                  optional(run, "us_per_rule", "%.3f").c_str());
    }
    for (const Run& run : medians_)
      if (run.counters.count("x_cp866"))
        std::printf("\n%s against the CP866 load in the same iterations: %.2f\n",
                    shown_name(run).c_str(), counter(run, "x_cp866"));
    print_scaling();
  }

 private:
  // "ConsultTree/1000" for BM_ConsultTree with the argument 1000.
  static std::string shown_name(const Run& run) {
    // Iterations, repetitions and the kind of timer are separate fields of run_name, so they stay
    // out of the shown name.
    std::string name = run.run_name.function_name;
    if (name.rfind("BM_", 0) == 0) name.erase(0, 3);
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    return name;
  }
  static double milliseconds(const Run& run) {
    // The multiplier is the number of units in a second: 500 us gives 500 * 1e3 / 1e6 = 0.5 ms.
    return run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
  // For each benchmark with a cost per rule: the smallest and the largest size side by side, the
  // ratio of their costs per rule, and each one's ratio to its reference.
  void print_scaling() const {
    std::vector<std::string> names;
    for (const Run& run : medians_)
      if (run.counters.count("us_per_rule") &&
          std::find(names.begin(), names.end(), run.run_name.function_name) == names.end())
        names.push_back(run.run_name.function_name);
    if (names.empty()) return;
    std::printf(
        "\nCost per rule (us) at the smallest and the largest size, their ratio, and each "
        "one's ratio to its reference\n");
    std::printf("%-16s %8s %8s %8s %8s %8s %8s %10s\n", "benchmark", "rules", "us/rule", "x ref",
                "rules", "us/rule", "x ref", "large/small");
    for (const std::string& name : names) {
      // The name came from a median with this counter, so both pointers are set after the loop.
      // With only one size they point to the same run.
      const Run* small = nullptr;
      const Run* large = nullptr;
      for (const Run& run : medians_) {
        if (run.run_name.function_name != name || !run.counters.count("us_per_rule")) continue;
        if (!small || size_of(run) < size_of(*small)) small = &run;
        if (!large || size_of(run) > size_of(*large)) large = &run;
      }
      const double small_cost = counter(*small, "us_per_rule");
      const double large_cost = counter(*large, "us_per_rule");
      std::printf("%-16s %8ld %8.3f %8.2f %8ld %8.3f %8.2f %10.2f\n",
                  shown_name(*small).substr(0, shown_name(*small).find('/')).c_str(),
                  size_of(*small), small_cost, counter(*small, "x_ref"), size_of(*large),
                  large_cost, counter(*large, "x_ref"), large_cost / small_cost);
    }
  }
  // The benchmark's argument, the number of rules.
  static long size_of(const Run& run) { return std::stol("0" + run.run_name.args); }
  // A counter the benchmark did not set prints as zero here, while optional shows a dash.
  static double counter(const Run& run, const char* name) {
    auto it = run.counters.find(name);
    return it == run.counters.end() ? 0.0 : it->second.value;
  }
  static std::string optional(const Run& run, const char* name, const char* format) {
    auto it = run.counters.find(name);
    if (it == run.counters.end()) return "-";
    char text[32];
    std::snprintf(text, sizeof text, format, it->second.value);
    return text;
  }

  std::vector<Run> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  // Either helper may claim the process: a returned status ends it here, before the library parses
  // the arguments or runs a benchmark.
  if (auto status = vur::bench::run_peak_child(argc, argv)) return *status;
  if (auto status = vur::bench::run_process_child(argc, argv)) return *status;
  benchmark::Initialize(&argc, argv);
  // Initialize has taken its own flags out of argv, so anything left besides the program name
  // stops the program before a benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
