/*
 * Runs case files against one rule set and compares the value of every expected hypothesis with
 * the one obtained. run_test checks the arguments, loads the rules, then the cases, then their
 * answers, and gives up with kTestInputError at the first stage that fails, so nothing is
 * consulted on bad input. Cases, outcomes and results are parallel lists joined by index. compare
 * turns an outcome into a CaseResult, which the text or JSON writer and update_cases then read;
 * coverage is gathered only on request.
 */
#include "cli/test_command.h"

#include <CLI/CLI.hpp>

#include "cli/case_coverage.h"
#include "cli/case_run.h"
#include "cli/case_set.h"
#include "cli/input_files.h"
#include "cli/report_values.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/text_file_save.h"

namespace vur::cli {

namespace {

constexpr const char* kName = "vurshell test";

struct TestOptions {
  std::string rule_file;
  std::vector<std::string> cases;
  bool json = false;
  bool update = false;
  bool coverage = false;
  unsigned threads = 0;
};

struct Difference {
  std::size_t expectation;  // index in the case file
  std::optional<double> obtained;
};

// What one case came to.
struct CaseResult {
  // In the order of the case file's expectations, and empty whenever `stopped` is set, because
  // compare returns before looking at values.
  std::vector<Difference> differences;
  std::string stopped;  // UTF-8: why the case gave no results; empty when it did
  bool passed() const { return differences.empty() && stopped.empty(); }
};

// A case that stopped early is reported by its cause alone: comparing values it never finished
// would list differences that mean nothing. An unanswered question is looked at before lack of
// memory.
CaseResult compare(const CaseFile& c, const CaseOutcome& outcome, const FactStore& store) {
  CaseResult result;
  if (outcome.unanswered) {
    result.stopped = "вопрос без ответа: " + *outcome.unanswered;
    return result;
  }
  if (outcome.out_of_memory) {
    result.stopped = "консультация прервана: для поиска решения не хватает памяти";
    return result;
  }
  for (std::size_t i = 0; i < c.expectations.size(); ++i) {
    const Expectation& e = c.expectations[i];
    // The index is dereferenced without a test, so each expectation has to name a hypothesis of
    // this store before compare is called.
    const std::size_t h = *hypothesis_index(store, e.hypothesis);
    const std::optional<double> value =
        h < outcome.values.size() ? outcome.values[h] : std::nullopt;
    // A hypothesis past the end of the values counts as having none, and expectation_met decides
    // whether that is what the case wanted.
    if (!expectation_met(e, value)) result.differences.push_back({i, value});
  }
  return result;
}

std::string percent(const Covered& c) {
  // Division rounds down: 2 of 3 gives 66, and 199 of 200 gives 99 and not 100. A total of 0
  // counts as 100 and avoids dividing by zero.
  const std::size_t share = c.total == 0 ? 100 : (c.covered * 100) / c.total;
  return std::to_string(c.covered) + " из " + std::to_string(c.total) + " (" +
         std::to_string(share) + "%)";
}

// Passing cases appear only in the closing count. A stopped case gets one line with its cause, a
// failing one a line per difference with the line of the expectation. `coverage` is null when no
// report was asked for.
void write_text(std::ostream& out, const std::vector<CaseFile>& cases,
                const std::vector<CaseResult>& results, const std::string& rule_file,
                const CoverageReport* coverage) {
  std::size_t passed = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const CaseResult& r = results[i];
    if (r.passed()) {
      ++passed;
      continue;
    }
    if (!r.stopped.empty()) out << cases[i].name << ": " << r.stopped << '\n';
    for (const Difference& d : r.differences) {
      const Expectation& e = cases[i].expectations[d.expectation];
      out << cases[i].name << ':' << e.line << ": " << cp866::to_utf8(e.hypothesis)
          << ": ожидалось " << e.written << ", получено " << result_text(d.obtained) << '\n';
    }
  }
  if (coverage) {
    for (const Finding& f : coverage->findings)
      out << rule_file << ':' << f.line << ": предупреждение: " << cp866::to_utf8(f.text) << '\n';
    out << "покрытие: правил " << percent(coverage->rules) << ", вопросов "
        << percent(coverage->questions) << ", гипотез " << percent(coverage->hypotheses) << '\n';
  }
  out << passed << " passed, " << cases.size() - passed << " failed\n";
}

Json covered_json(const Covered& c) {
  return Json{{"covered", c.covered}, {"total", c.total}};
}

// Unlike the text form, this lists passing cases too, in input order. The "coverage" member is
// left out altogether when the pointer is null.
void write_json(std::ostream& out, const std::vector<CaseFile>& cases,
                const std::vector<CaseResult>& results, const std::string& rule_file,
                const CoverageReport* coverage) {
  Json doc;
  doc["version"] = 1;
  doc["file"] = rule_file;
  Json list = Json::array();
  std::size_t passed = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const CaseResult& r = results[i];
    passed += r.passed() ? 1 : 0;
    Json item;
    item["case"] = cases[i].name;
    item["passed"] = r.passed();
    // Null, not an empty string, marks a case that ran to its end.
    item["stopped"] = r.stopped.empty() ? Json() : Json(r.stopped);
    Json differences = Json::array();
    for (const Difference& d : r.differences) {
      const Expectation& e = cases[i].expectations[d.expectation];
      differences.push_back({{"line", e.line},
                             {"hypothesis", utf8(e.hypothesis)},
                             {"expected", e.written},
                             {"obtained", json_number(d.obtained)}});
    }
    item["differences"] = std::move(differences);
    list.push_back(std::move(item));
  }
  doc["cases"] = std::move(list);
  doc["passed"] = passed;
  doc["failed"] = cases.size() - passed;
  if (coverage) {
    Json findings = Json::array();
    for (const Finding& f : coverage->findings)
      findings.push_back({{"line", f.line}, {"text", utf8(f.text)}});
    doc["coverage"] = {{"warnings", std::move(findings)},
                       {"rules", covered_json(coverage->rules)},
                       {"questions", covered_json(coverage->questions)},
                       {"hypotheses", covered_json(coverage->hypotheses)}};
  }
  out << doc.dump(2) << '\n';
}

// The failing expectations of each finished case rewritten with the values obtained.
bool update_cases(const std::vector<CaseFile>& cases, const std::vector<CaseResult>& results,
                  std::ostream& err) {
  // One file that can't be saved doesn't hold up the others: the loop goes on and the failure is
  // remembered for the return value.
  bool ok = true;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A stopped case has no values to write back, so its expectations stay as they are.
    if (results[i].differences.empty() || !results[i].stopped.empty()) continue;
    std::vector<std::pair<std::size_t, std::optional<double>>> values;
    for (const Difference& d : results[i].differences)
      values.emplace_back(d.expectation, d.obtained);
    try {
      // The case name is held as UTF-8 while save_text_file is given a CP866 path, hence the
      // conversion.
      save_text_file(cp866::from_utf8(cases[i].name), updated_case_bytes(cases[i], values));
      err << kName << ": " << cases[i].name << ": ожидания обновлены\n";
    } catch (const OutOfMemoryError&) {
      throw;  // memory, not the file: ends the command (cli_main)
    } catch (const PlatformError& error) {
      err << kName << ": " << cases[i].name << ": " << cp866::to_utf8(error.cause()) << '\n';
      ok = false;
    }
  }
  return ok;
}

}  // namespace

int run_test(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err) {
  TestOptions options;
  CLI::App app("", kName);
  app.add_option("FILE.rul", options.rule_file, "the rule set")->required();
  app.add_option("CASE", options.cases, "case files, or folders of *.case files")->required();
  app.add_flag("--json", options.json, "one JSON document instead of lines");
  app.add_flag("--update", options.update,
               "rewrite the failing expectations with the values obtained");
  app.add_flag("--coverage", options.coverage,
               "report rules, questions and hypotheses the cases never tried");
  app.add_option("--threads", options.threads, "threads to run the cases on (0: all processors)");
  try {
    // CLI11 takes the words off the back of the vector it parses, so they have to be handed over
    // last word first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    err << kName << ": " << error.what() << "\nTry '" << kName << " --help'.\n";
    return kTestInputError;
  }

  // The rule file joins the cases in this check because standard input can be read only once,
  // whichever of them is given as "-".
  std::vector<std::string> inputs = options.cases;
  inputs.push_back(options.rule_file);
  if (standard_input_twice(inputs)) {
    err << kName << ": standard input (-) can be only one of the files\nTry '" << kName
        << " --help'.\n";
    return kTestInputError;
  }
  LoadedRuleSet rules;
  try {
    rules = load_rule_set(options.rule_file, in);
  } catch (const OutOfMemoryError&) {
    throw;  // memory, not the file: ends the command (cli_main)
  } catch (const PlatformError& error) {
    err << kName << ": " << options.rule_file;
    // A line or an error number of 0 means that there is none, and that part of the message is
    // left out.
    if (error.line() > 0) err << ':' << error.line();
    err << ": " << cp866::to_utf8(error.cause());
    if (error.number() != 0) err << " (ошибка " << error.number() << ")";
    err << '\n';
    return kTestInputError;
  }
  std::vector<std::string> names;
  try {
    names = case_file_names(options.cases);
  } catch (const OutOfMemoryError&) {
    throw;  // memory, not the file: ends the command (cli_main)
  } catch (const PlatformError& error) {
    err << kName << ": " << cp866::to_utf8(error.file()) << ": " << cp866::to_utf8(error.cause())
        << '\n';
    return kTestInputError;
  }
  auto cases = read_case_files(names, in, err, kName);
  // No message is added here or for the answers below: both calls are given `err` and the
  // command's name to report with.
  if (!cases) return kTestInputError;
  auto answers = case_answers(*cases, rules.store, UnknownKeys::refused, err, kName);
  if (!answers) return kTestInputError;

  CaseCoverage coverage;
  // A null coverage pointer tells run_cases to record nothing. Outcome i belongs to case i, which
  // the loop below relies on.
  const std::vector<CaseOutcome> outcomes =
      run_cases(rules.store, *answers, options.threads, options.coverage ? &coverage : nullptr);
  std::vector<CaseResult> results;
  bool all_passed = true;
  for (std::size_t i = 0; i < cases->size(); ++i) {
    results.push_back(compare((*cases)[i], outcomes[i], rules.store));
    all_passed = all_passed && results.back().passed();
  }
  std::optional<CoverageReport> report;
  if (options.coverage) report = coverage_report(rules, coverage, outcomes);
  if (options.json)
    write_json(out, *cases, results, options.rule_file, report ? &*report : nullptr);
  else
    write_text(out, *cases, results, options.rule_file, report ? &*report : nullptr);
  // The report is written first, so it shows the expectations as they were before the update.
  // all_passed was settled against those as well: a run that rewrites failing cases still returns
  // kTestFailed, and only a failed save changes that to kTestInputError.
  if (options.update && !update_cases(*cases, results, err)) return kTestInputError;
  return all_passed ? kTestsPassed : kTestFailed;
}

}  // namespace vur::cli
