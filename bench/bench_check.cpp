// vurshell check over a rule file of a million facts, beside a plain read of the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/check_rule_set.h"
#include "platform/cp866.h"
#include "platform/system_services.h"

namespace vur {
namespace {

// Both benchmarks share one temporary file, generated at the first call of rule_file and removed
// when the program ends. The checking benchmark reads the file again in each iteration, so the
// plain read shows how much of its time is not checking.
constexpr int kFacts = 1'000'000;

// Mostly rules over shared nodes, every node named as a terminal node or a hypothesis.
std::string generated_text() {
  const std::string sign = "признак номер "_cp, result = "вывод "_cp;
  // 300,000 terminal nodes and 100,000 hypotheses leave 600,000 of the million lines for rules, so
  // six rules conclude each hypothesis.
  constexpr int kTerminals = kFacts * 3 / 10, kHypotheses = kFacts / 10;
  std::string text;
  for (int i = 0; i < kTerminals; ++i)
    text += "terminal_node(\"" + sign + std::to_string(i) + "\")\r\n";
  for (int i = 0; i < kHypotheses; ++i)
    text += "hypotesis_node(\"" + result + std::to_string(i) + "\")\r\n";
  for (int i = 0; i < kFacts - kTerminals - kHypotheses; ++i) {
    const std::string h = result + std::to_string(i % kHypotheses);
    // The multipliers share no factor with 300,000, so every terminal node is used, in scattered
    // order: rule 1 takes premises 7919 and 104730. The products outgrow a 32-bit int, hence the
    // LL.
    const std::string p1 = sign + std::to_string((i * 7919LL) % kTerminals);
    const std::string p2 = sign + std::to_string((i * 104729LL + 1) % kTerminals);
    // 50 + i % 50 has two digits for each i, so the certainties run from 0.50 to 0.99.
    text += "vur(\"a\",\"" + "д"_cp + "\",\"" + h + "\",\"pos\",\"" + p1 + "\",\"neg\",\"" + p2 +
            "\",0." + std::to_string(50 + i % 50) + ")\r\n";
  }
  return text;
}

class RuleFile {
 public:
  RuleFile() : path_(std::filesystem::temp_directory_path() / "vurbench-check.rul") {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    const std::string text = generated_text();
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  ~RuleFile() { std::filesystem::remove(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const RuleFile& rule_file() {
  static const RuleFile file;
  return file;
}

void BM_PlainRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(read_file_at(rule_file().path(), "bench"));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_CheckRuleFile(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(cli::check_rule_text(read_file_at(rule_file().path(), "bench")));
}
BENCHMARK(BM_CheckRuleFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vur

