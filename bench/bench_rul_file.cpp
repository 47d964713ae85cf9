// Loading and saving a rule file of a million facts.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"

namespace vur {
namespace {

// Each benchmark works on a real file in its own scratch directory, made from the same generated
// facts, so the CP866 and UTF-8 loads can be compared. Preparing the file or the store stays
// outside the timed loop.
constexpr int kFacts = 1'000'000;

// A rule set of realistic shape: mostly rules, with nodes, evidence and rule evaluations.
FactStore generated_store() {
  FactStore s;
  const std::string fever = "температура выше 38"_cp;
  const std::string flu = "грипп"_cp;
  for (int i = 0; i < kFacts / 2; ++i) {  // two facts each
    const std::string n = std::to_string(i);
    Rule r{i % 2 ? "a" : "s",
           "д"_cp,
           flu + " " + n,
           "pos",
           fever + " " + n,
           i % 2 ? "neg" : "empty",
           i % 2 ? "насморк "_cp + n : "empty",
           0.5 + (i % 50) / 100.0};
    s.vur.add_last(r);
    // The four remainders share out the second fact evenly, 125,000 of each kind. For i = 3 the
    // rule is of kind "a" with certainty 0.53, and its evaluation carries the same rule with 1/3,
    // a number without a finite decimal form.
    if (i % 4 == 0) s.terminal_node.add_last({fever + " " + n});
    if (i % 4 == 1) s.hypotesis_node.add_last({flu + " " + n});
    if (i % 4 == 2) s.evidence.add_last({fever + " " + n, -0.25});
    if (i % 4 == 3) s.infer_summary.add_last({r, 1.0 / 3});
  }
  return s;
}

// A list that generated_store starts to fill must be added here too, or the rate comes out too
// low.
std::size_t fact_count(const FactStore& s) {
  return s.vur.size() + s.terminal_node.size() + s.evidence.size() + s.infer_summary.size() +
         s.hypotesis_node.size();
}

// A temporary directory removed at the end of the benchmark.
class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp writes the chosen name over the X's, so it needs a buffer it can change.
    std::string tmpl = (std::filesystem::temp_directory_path() / "vurbench-XXXXXX").string();
    if (mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~ScratchDir() {
    // With an error code remove_all reports a failed removal instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void report(benchmark::State& state, std::size_t facts) {
  // The library divides a rate by CPU time unless real time is asked for, so waiting for the disk
  // does not lower this figure.
  state.counters["facts_per_second"] = benchmark::Counter(
      static_cast<double>(facts * state.iterations()), benchmark::Counter::kIsRate);
  rusage usage{};
  // The peak covers the whole life of the process, including the generated store, and never falls
  // from one benchmark to the next.
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_kb"] = static_cast<double>(usage.ru_maxrss);
}

void BM_ReadAll(benchmark::State& state) {
  ScratchDir dir;
  const std::string name = dir.file("million.rul");
  std::size_t facts = 0;
  {
    // The block frees the generated store before the loop, so the count has to be taken inside it.
    const FactStore s = generated_store();
    facts = fact_count(s);
    write_all(s, name);
  }
  for (auto _ : state) {
    FactStore loaded;
    read_all(loaded, name);
    benchmark::DoNotOptimize(loaded.vur.size());
    state.PauseTiming();
    loaded = FactStore{};  // the freeing is not part of the load
    state.ResumeTiming();
  }
  report(state, facts);
}
// A fixed count spares the trial runs the library would use to choose one, each of which would
// generate the facts again.
BENCHMARK(BM_ReadAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteAll(benchmark::State& state) {
  ScratchDir dir;
  const std::string name = dir.file("million.rul");
  const FactStore s = generated_store();
  for (auto _ : state) write_all(s, name);
  report(state, fact_count(s));
}
BENCHMARK(BM_WriteAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same file as saved by a modern editor: UTF-8, converted while reading.
void BM_ReadAllUtf8(benchmark::State& state) {
  ScratchDir dir;
  const std::string name = dir.file("million-utf8.rul");
  std::size_t facts = 0;
  {
    const FactStore s = generated_store();
    facts = fact_count(s);
    std::FILE* f = std::fopen(name.c_str(), "wb");
    const std::string utf8 = cp866::to_utf8(format_facts(s));
    std::fwrite(utf8.data(), 1, utf8.size(), f);
    std::fclose(f);
  }
  for (auto _ : state) {
    FactStore loaded;
    read_all(loaded, name);
    benchmark::DoNotOptimize(loaded.vur.size());
    state.PauseTiming();
    loaded = FactStore{};
    state.ResumeTiming();
  }
  report(state, facts);
}
BENCHMARK(BM_ReadAllUtf8)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace vur

// This defines main, so the file makes a program of its own and cannot be linked with another
// main.
BENCHMARK_MAIN();
