// Loading (CP866 and UTF-8), checking and saving (over CP866 and UTF-8 files) the million-fact
// rule set, each beside the plain file operation on the same bytes, with the most memory each
// holds at once.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <string>

#include "cli/check_rule_set.h"
#include "engine/kb/rul_file.h"
#include "large_rule_files.h"
#include "measure.h"
#include "peak_memory.h"
#include "plain_file_ops.h"
#include "platform/cp866.h"
#include "platform/system_services.h"

namespace vur::bench {
namespace {

LargeFiles& files() {
  return large_files();
}

// The peak is measured once per benchmark and reported in every repetition.
void report_peak(benchmark::State& state, const std::vector<std::string>& operation,
                 const std::string& file) {
  static std::map<std::vector<std::string>, double> measured;
  auto [it, fresh] = measured.emplace(operation, 0.0);
  if (fresh)
    it->second =
        static_cast<double>(peak_growth_bytes(operation)) / static_cast<double>(file_size(file));
  state.counters["peak_x_file"] = it->second;
  state.counters["file_MiB"] = static_cast<double>(file_size(file)) / (1 << 20);
}

double load_seconds(const std::string& file) {
  FactStore loaded;
  const double t = seconds_of([&] { read_all(loaded, file); });
  benchmark::DoNotOptimize(loaded.vur.size());
  return t;  // the freeing is no part of the load
}

void BM_Load(benchmark::State& state) {
  const std::string& file = files().cp866;
  measure_against(
      state, [&] { return load_seconds(file); },
      [&] { benchmark::DoNotOptimize(read_and_count_lines(file)); });
  report_peak(state, {"load", file}, file);
}

// Beside the plain read of the UTF-8 file, and beside the load of its CP866 twin in the same
// iterations ("x_cp866"), so that a machine slowing down between two benchmarks cannot tilt the
// comparison of the two loads.
void BM_LoadUtf8(benchmark::State& state) {
  const std::string& file = files().utf8;
  double utf8_total = 0;
  double cp866_total = 0;
  measure_against(
      state,
      [&] {
        cp866_total += load_seconds(files().cp866);
        const double t = load_seconds(file);
        utf8_total += t;
        return t;
      },
      [&] { benchmark::DoNotOptimize(read_and_count_lines(file)); });
  state.counters["x_cp866"] = utf8_total / cp866_total;
  report_peak(state, {"load", file}, file);
}

// The load and every check of the command line, beside the same plain read.
void BM_Check(benchmark::State& state) {
  const std::string& file = files().cp866;
  measure_against(
      state,
      [&] {
        return seconds_of([&] {
          cli::ReadRuleSet read;
          cli::read_rule_file_into(file, read);
          benchmark::DoNotOptimize(cli::check_read_rule_set(read).size());
        });
      },
      [&] { benchmark::DoNotOptimize(read_and_count_lines(file)); });
  report_peak(state, {"check", file}, file);
}

// Saving over a file of the encoding, beside copying that file and syncing the copy.
void save(benchmark::State& state, const std::string& file, const std::string& what) {
  LargeFiles& f = files();
  const std::string saved = f.dir.file("saved-" + what + ".rul");
  const std::string copied = f.dir.file("copied.rul");
  copy_and_sync(file, saved);  // the save keeps the encoding of the file it replaces
  measure_against(
      state, [&] { return seconds_of([&] { write_all(f.store, saved); }); },
      [&] { copy_and_sync(file, copied); });
  report_peak(state, {"save", file, saved}, file);
}

void BM_Save(benchmark::State& state) {
  save(state, files().cp866, "cp866");
}

void BM_SaveUtf8(benchmark::State& state) {
  save(state, files().utf8, "utf8");
}

// The whole file text made in memory in one string (a save writes it piece by piece instead),
// beside a copy of the same bytes.
void BM_FormatFacts(benchmark::State& state) {
  LargeFiles& f = files();
  const std::string bytes = format_facts(f.store);
  measure_against(
      state,
      [&] {
        std::string text;
        const double t = seconds_of([&] { text = format_facts(f.store); });
        benchmark::DoNotOptimize(text.data());
        return t;
      },
      [&] {
        std::string copy = bytes;
        benchmark::DoNotOptimize(copy.data());
      });
}

BENCHMARK(BM_FormatFacts)->Apply(once_in_each_of_five);
BENCHMARK(BM_Load)->Apply(once_in_each_of_five);
BENCHMARK(BM_LoadUtf8)->Apply(once_in_each_of_five);
BENCHMARK(BM_Check)->Apply(once_in_each_of_five);
BENCHMARK(BM_Save)->Apply(once_in_each_of_five);
BENCHMARK(BM_SaveUtf8)->Apply(once_in_each_of_five);

}  // namespace
}  // namespace vur::bench
