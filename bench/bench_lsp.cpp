// The language server's answer to an edit of a 10,000-rule file: from the change message to the
// diagnostics written, with the text changed in place and sent whole, beside the check of the
// same text alone in the same run.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "cli/check_rule_set.h"
#include "lsp/server.h"
#include "measure.h"
#include "platform/cp866.h"

namespace vur::bench {
namespace {

constexpr int kRules = 10'000;
constexpr int kTerminals = 3'000;
constexpr int kHypotheses = 1'000;
constexpr int kDerived = 2'000;
constexpr double kBudgetSeconds = 0.1;
const std::string kUri = "file:///bench/large.rul";

std::string quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// A rule file as an editor holds it (UTF-8): the declarations, then rules of every kind over
// terminal, derived and hypothesis nodes with Russian texts.
std::string rule_file_text() {
  std::string text;
  for (int i = 0; i < kHypotheses; ++i)
    text += "hypotesis_node(" + quoted("диагноз " + std::to_string(i)) + ")\r\n";
  for (int i = 0; i < kTerminals; ++i)
    text += "terminal_node(" + quoted("признак " + std::to_string(i)) + ")\r\n";
  for (int i = 0; i < kRules; ++i) {
    const std::string conclusion = i % 3 == 0 ? "диагноз " + std::to_string(i % kHypotheses)
                                              : "вывод " + std::to_string(i % kDerived);
    const std::string premise = i % 2 ? "признак " + std::to_string((i * 7) % kTerminals)
                                      : "вывод " + std::to_string((i * 13 + 1) % kDerived);
    const std::string other = "признак " + std::to_string((i * 3) % kTerminals);
    const std::string polarity = i % 4 == 0 ? "neg" : "pos";
    const std::string cf = std::to_string(1 + i % 9);
    switch (i % 4) {
      case 0:
        text += "vur(\"s\",\"д\"," + quoted(conclusion) + ",\"" + polarity + "\"," +
                quoted(premise) + ",\"empty\",\"empty\",0." + cf + ")\r\n";
        break;
      case 1:
        text += "vur(\"a\",\"н\"," + quoted(conclusion) + ",\"pos\"," + quoted(premise) + ",\"" +
                polarity + "\"," + quoted(other) + ",0." + cf + ")\r\n";
        break;
      case 2:
        text += "vur(\"o\",\"д\"," + quoted(conclusion) + ",\"pos\"," + quoted(premise) +
                ",\"pos\"," + quoted(other) + ",0." + cf + ")\r\n";
        break;
      default:
        text += "vur(\"f\",\"д\"," + quoted(conclusion) + ",\"pos\",\"вес" +
                std::to_string(i % 50) + ">=" + cf + "\",\"empty\",\"empty\",0." + cf + ")\r\n";
    }
  }
  return text;
}

nlohmann::json change_message(int version, nlohmann::json change) {
  return {{"jsonrpc", "2.0"},
          {"method", "textDocument/didChange"},
          {"params",
           {{"textDocument", {{"uri", kUri}, {"version", version}}},
            {"contentChanges", nlohmann::json::array({std::move(change)})}}}};
}

// A server with the file open, its output thrown away between iterations.
struct OpenServer {
  explicit OpenServer(const std::string& text) : server(out, log) {
    server.receive(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
    server.receive(nlohmann::json{
        {"jsonrpc", "2.0"},
        {"method", "textDocument/didOpen"},
        {"params", {{"textDocument", {{"uri", kUri}, {"version", 1}, {"text", text}}}}}}
                       .dump());
    server.publish_pending();
  }
  // The change received and its diagnostics written.
  double seconds_for(const std::string& message) {
    out.str({});
    const double t = seconds_of([&] {
      server.receive(message);
      server.publish_pending();
    });
    benchmark::DoNotOptimize(out.str().size());
    return t;
  }
  std::ostringstream out;
  std::ostringstream log;
  lsp::Server server;
};

void lsp_change(benchmark::State& state, bool whole_text) {
  const std::string text = rule_file_text();
  const std::string cp866_text = cp866::from_utf8(text);
  OpenServer open(text);
  // The certainty of the rule on the first rule line toggles between two values.
  const long rule_line = kHypotheses + kTerminals;
  const std::string first_rule =
      text.substr(text.find("vur("), text.find("\r\n", text.find("vur(")) - text.find("vur("));
  const long cf_at = static_cast<long>(first_rule.rfind("0.") + 2);
  int version = 1;
  measure_against(
      state,
      [&] {
        ++version;
        const std::string digit = version % 2 ? "1" : "2";
        nlohmann::json change = {{"text", digit}};
        if (whole_text) {
          std::string edited = text;
          edited[text.find("vur(") + static_cast<std::size_t>(cf_at)] = digit[0];
          change = {{"text", edited}};
        } else {
          change["range"] = {{"start", {{"line", rule_line}, {"character", cf_at}}},
                             {"end", {{"line", rule_line}, {"character", cf_at + 1}}}};
        }
        return open.seconds_for(change_message(version, change).dump());
      },
      [&] { benchmark::DoNotOptimize(cli::check_rule_text(cp866_text)); });
  state.counters["rules"] = kRules;
  state.counters["findings"] = static_cast<double>(cli::check_rule_text(cp866_text).size());
}

void BM_LspChange(benchmark::State& state) {
  lsp_change(state, false);
}

void BM_LspChangeWholeText(benchmark::State& state) {
  lsp_change(state, true);
}

BENCHMARK(BM_LspChange)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5);
BENCHMARK(BM_LspChangeWholeText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(5);

}  // namespace
}  // namespace vur::bench
