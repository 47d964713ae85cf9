// The benchmark program: the usual report of every repetition, then one table of the medians
// with each path's ratio to its reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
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
  }

 private:
  // "ConsultTree/1000" for BM_ConsultTree with the argument 1000.
  static std::string shown_name(const Run& run) {
    std::string name = run.run_name.function_name;
    if (name.rfind("BM_", 0) == 0) name.erase(0, 3);
    if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
    return name;
  }
  static double milliseconds(const Run& run) {
    return run.GetAdjustedRealTime() * 1e3 / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
