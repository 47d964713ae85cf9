/*
 * Parses the graph command's arguments and, when an answers file is named, hands run_graph a
 * callback that consults on the rules just read. The callback answers questions from the file or
 * the input, traces what each node and relation got, and turns the trace into the values the graph
 * is filled with. Failures in it become GraphStopped, which carries the exit status past run_graph
 * to the handler at the end.
 */
#include "cli/graph_consult.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <new>

#include "cli/consult_answers.h"
#include "cli/consult_line_io.h"
#include "cli/graph_command.h"
#include "engine/infer/consultation.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"

namespace vur::cli {

namespace {

constexpr const char* kName = "vurshell graph";

// A reason to stop before anything is written, with the exit status it gives.
struct GraphStopped {
  int status;
  std::string message;  // UTF-8, one line
};

AnswersFile read_answers(const std::string& name, const FactStore& store) {
  try {
    return read_answers_file(name, store);
  } catch (const OutOfMemoryError&) {
    throw;  // memory, not the file: ends the command (cli_main)
  } catch (const PlatformError& error) {
    throw GraphStopped{2, name + ": " + cp866::to_utf8(error.cause())};
  } catch (const AnswersFileError& error) {
    throw GraphStopped{2, name + ":" + std::to_string(error.line()) + ": " + error.what()};
  }
}

}  // namespace

ConsultationValues traced_values(const FactStore& store, const TracingIo& tracing,
                                 const std::vector<std::optional<double>>& results) {
  // A node with an evidence record in the store counts as asked. This must run after the
  // consultation, when the answers have been recorded.
  auto source = [&](std::string_view node) {
    return store.evidence.find(node) ? ValueSource::asked : ValueSource::derived;
  };
  ConsultationValues values;
  for (const auto& [node, value] : tracing.node_values())
    values.nodes.emplace(node, NodeValue{value, source(node)});
  // Results are paired with hypothesis records by index and override the traced values. A record
  // without a result erases its node's value, so for one text listed twice with results 0.5 and
  // none, the node ends without a value.
  for (std::size_t i = 0; i < results.size() && i < store.hypotesis_node.size(); ++i) {
    const std::string hypothesis(store.hypotesis_node[i].text);
    if (results[i])
      values.nodes.insert_or_assign(hypothesis, NodeValue{*results[i], source(hypothesis)});
    else
      values.nodes.erase(hypothesis);
  }
  values.relations.insert(tracing.relation_values().begin(), tracing.relation_values().end());
  return values;
}

int run_graph_command(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err, bool echo) {
  std::string rule_file;
  std::string answers_file;
  CLI::App app("", kName);
  app.add_option("FILE.rul", rule_file, "the rule set to draw")->required();
  app.add_option("--answers", answers_file,
                 "consult first with the answers of this file and fill every node by its value");
  try {
    // CLI11 takes arguments from the back of the vector it is given, so they go in last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    err << kName << ": " << error.what() << "\n"
        << "Try '" << kName << " --help'.\n";
    return 2;
  }
  const std::filesystem::path file = std::filesystem::path(rule_file);
  if (answers_file.empty()) return run_graph(file, out, err);

  // Lives outside the callback because the answers object is gone once the callback returns, while
  // the warnings are printed only after the graph is written. It stays empty if the consultation
  // stops early.
  std::vector<AnswersFile::Entry> unused;
  const Consult consult = [&](FactStore& store) {
    AnswersFile answers = read_answers(answers_file, store);
    LineConsultationIo io(answers, in, err, echo);
    TracingIo tracing(io, store);
    std::vector<std::optional<double>> results;
    try {
      // GraphStopped is not one of the types run_graph catches, so throwing it here leaves before
      // the first byte of DOT is written, and out stays empty.
      results = evaluate_hypotheses(store, tracing);
    } catch (const InputEnded& ended) {
      throw GraphStopped{3, "ввод кончился, а вопрос остался без ответа: " + ended.question()};
    } catch (const MemoryExhausted&) {
      throw GraphStopped{4, kMemoryExhaustedText};
    } catch (const std::bad_alloc&) {
      throw GraphStopped{4, kMemoryExhaustedText};
    }
    unused = answers.unused();
    return traced_values(store, tracing, results);
  };
  try {
    const int status = run_graph(file, consult, out, err);
    for (const AnswersFile::Entry& entry : unused)
      err << kName << ": предупреждение: " << answers_file << ':' << entry.line << ": «"
          << cp866::to_utf8(entry.key) << "» не спрашивался\n";
    return status;
  } catch (const GraphStopped& stopped) {
    err << kName << ": " << stopped.message << '\n';
    return stopped.status;
  }
}

}  // namespace vur::cli
