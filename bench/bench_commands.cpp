// The commands a user runs on the million-fact rule file, each as a whole process (start, load,
// work, output to /dev/null, exit) beside a read of the same file by dd into one buffer of the
// file's size in the same iterations, with the most memory the process held at once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "large_rule_files.h"
#include "measure.h"
#include "plain_file_ops.h"
#include "process_run.h"

namespace vur::bench {
namespace {

void command(benchmark::State& state, std::vector<std::string> words) {
  const LargeFiles& f = large_files();
  const std::size_t size = file_size(f.cp866);
  std::vector<std::string> argv{VUR_SHELL_BINARY};
  for (const std::string& w : words)
    argv.push_back(w == "FILE" ? f.cp866 : w == "ANSWERS" ? f.answers : w);
  const std::vector<std::string> dd{"dd", "if=" + f.cp866, "of=/dev/null",
                                    "bs=" + std::to_string(size)};
  std::size_t peak = 0;
  std::size_t dd_peak = 0;
  measure_against(
      state,
      [&] {
        const ProcessRun run = run_process(argv);
        peak = std::max(peak, run.peak_bytes);
        return run.seconds;
      },
      [&] { dd_peak = std::max(dd_peak, run_process(dd).peak_bytes); });
  state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(size);
  state.counters["dd_peak_x_file"] = static_cast<double>(dd_peak) / static_cast<double>(size);
  state.counters["file_MiB"] = static_cast<double>(size) / (1 << 20);
}

void BM_CommandCheck(benchmark::State& state) {
  command(state, {"check", "FILE"});
}
void BM_CommandList(benchmark::State& state) {
  command(state, {"list", "FILE"});
}
void BM_CommandConsult(benchmark::State& state) {
  command(state, {"consult", "FILE", "--answers", "ANSWERS"});
}
void BM_CommandConsultJson(benchmark::State& state) {
  command(state, {"consult", "FILE", "--answers", "ANSWERS", "--json"});
}
void BM_CommandGraph(benchmark::State& state) {
  command(state, {"graph", "FILE"});
}

BENCHMARK(BM_CommandCheck)->Apply(once_in_each_of_five);
BENCHMARK(BM_CommandList)->Apply(once_in_each_of_five);
BENCHMARK(BM_CommandConsult)->Apply(once_in_each_of_five);
BENCHMARK(BM_CommandConsultJson)->Apply(once_in_each_of_five);
BENCHMARK(BM_CommandGraph)->Apply(once_in_each_of_five);

}  // namespace
}  // namespace vur::bench
