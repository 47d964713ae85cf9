/*
 * Compares two rule sets and, when case files are given, what each case concludes under either of
 * them. run_diff parses the arguments, loads both sets, takes their structural difference, then
 * answers and runs the cases against the old and the new store. case_change pairs the two outcomes
 * of a case and keeps only what differs, and the findings go to one of two writers, text or JSON.
 * Input trouble ends the command with kDiffInputError before anything is written to out; otherwise
 * the status says whether something changed.
 */
#include "cli/diff_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <limits>

#include "cli/case_run.h"
#include "cli/case_set.h"
#include "cli/finding_text.h"
#include "cli/input_files.h"
#include "cli/report_values.h"
#include "cli/rule_set_diff.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"

namespace vur::cli {

namespace {

constexpr const char* kName = "vurshell diff";

// One hypothesis whose result differs between the two versions.
struct ResultChange {
  std::string hypothesis;  // UTF-8
  std::string before, after;  // UTF-8: the value, "нет заключения", or "нет такой гипотезы"
  std::optional<double> old_value, new_value;
  double size = 0;  // how far apart; without a value on one side larger than any number
};

// A case is listed either for its stops or for its results: when one of the stop texts is set,
// results stays empty.
struct CaseChange {
  std::string name;
  std::string old_stopped, new_stopped;  // UTF-8, empty when the case ran to its end
  std::vector<ResultChange> results;
};

// An empty text means that the case ran to its end, which the callers test with empty(). An
// unanswered question takes precedence over lack of memory when both are set.
std::string stop_text(const CaseOutcome& o) {
  if (o.unanswered) return "вопрос без ответа: " + *o.unanswered;
  if (o.out_of_memory) return "консультация прервана: для поиска решения не хватает памяти";
  return {};
}

// The result of each hypothesis text (first record) of a finished case.
std::map<std::string, std::optional<double>> results_of(const FactStore& store,
                                                        const CaseOutcome& o) {
  std::map<std::string, std::optional<double>> out;
  // emplace leaves an existing key alone, so of several records with the same text the first one
  // gives the value.
  for (std::size_t i = 0; i < store.hypotesis_node.size() && i < o.values.size(); ++i)
    out.emplace(std::string(store.hypotesis_node[i].text), o.values[i]);
  return out;
}

// None when the case came out alike under both sets. Results are matched by hypothesis text, not
// by table position, so reordering the hypotheses is no change by itself.
std::optional<CaseChange> case_change(const std::string& name, const FactStore& old_store,
                                      const CaseOutcome& before, const FactStore& new_store,
                                      const CaseOutcome& after) {
  CaseChange change{name, stop_text(before), stop_text(after), {}};
  if (!change.old_stopped.empty() || !change.new_stopped.empty()) {
    // Values are not compared once either side has stopped. Two stops count as alike when their
    // texts match: the same unanswered question on both sides is no change, a different question
    // is one.
    if (change.old_stopped == change.new_stopped) return std::nullopt;
    return change;
  }
  const auto old_results = results_of(old_store, before);
  const auto new_results = results_of(new_store, after);
  // The union of both sides, so that a hypothesis found in only one set is reported too; the set
  // also gives a fixed order by text.
  std::set<std::string> hypotheses;
  for (const auto& [h, v] : old_results) hypotheses.insert(h);
  for (const auto& [h, v] : new_results) hypotheses.insert(h);
  for (const std::string& h : hypotheses) {
    auto o = old_results.find(h);
    auto n = new_results.find(h);
    auto text = [](const auto& it, const auto& map) {
      return it == map.end() ? std::string("нет такой гипотезы") : result_text(it->second);
    };
    ResultChange r{cp866::to_utf8(h), text(o, old_results), text(n, new_results), {}, {}, 0};
    // The texts decide, not the numbers: two values that result_text renders the same are dropped
    // even if they are not equal.
    if (r.before == r.after) continue;
    // A hypothesis without a conclusion leaves its value empty just as an absent one does; only
    // before and after tell the two apart.
    if (o != old_results.end()) r.old_value = o->second;
    if (n != new_results.end()) r.new_value = n->second;
    // From 0.75 to 0.25 the size is 0.5, while a value gained or lost gives infinity and so sorts
    // ahead of every finite change. Equal sizes keep the order by hypothesis text.
    r.size = r.old_value && r.new_value ? std::fabs(*r.old_value - *r.new_value)
                                        : std::numeric_limits<double>::infinity();
    change.results.push_back(std::move(r));
  }
  if (change.results.empty()) return std::nullopt;
  std::stable_sort(change.results.begin(), change.results.end(),
                   [](const ResultChange& a, const ResultChange& b) { return a.size > b.size; });
  return change;
}

const char* kind_word(NameChange::Kind kind, Change change) {
  switch (kind) {
    case NameChange::Kind::terminal:
      return change == Change::added ? "факт добавлен" : "факт удален";
    case NameChange::Kind::hypothesis:
      return change == Change::added ? "гипотеза добавлена" : "гипотеза удалена";
    case NameChange::Kind::definition:
      return change == Change::added     ? "определение добавлено"
             : change == Change::removed ? "определение удалено"
                                         : "определение изменено";
  }
  return "";
}

const char* change_word(Change change) {
  return change == Change::added ? "added" : change == Change::removed ? "removed" : "changed";
}

std::string where(const std::string& file, long line) {
  return file + ':' + std::to_string(line);
}

// An added item is located in the new file, a removed one in the old and a changed one in both,
// because the other side has no line to point at.
void write_text(std::ostream& out, const std::string& old_file, const std::string& new_file,
                const RuleSetDiff& diff, const std::vector<CaseChange>& cases) {
  for (const RuleChange& r : diff.rules) {
    switch (r.change) {
      case Change::added:
        out << "правило добавлено: " << where(new_file, r.new_line) << ": " << r.rule << '\n';
        break;
      case Change::removed:
        out << "правило удалено: " << where(old_file, r.old_line) << ": " << r.rule << '\n';
        break;
      case Change::changed: {
        out << "правило изменено: " << where(old_file, r.old_line) << " → "
            << where(new_file, r.new_line) << ": " << r.rule << ": ";
        for (std::size_t i = 0; i < r.differences.size(); ++i)
          out << (i ? "; " : "") << r.differences[i];
        out << '\n';
        break;
      }
    }
  }
  for (const NameChange& n : diff.names) {
    out << kind_word(n.kind, n.change) << ": ";
    if (n.change == Change::changed)
      out << where(old_file, n.old_line) << " → " << where(new_file, n.new_line);
    else if (n.change == Change::added)
      out << where(new_file, n.new_line);
    else
      out << where(old_file, n.old_line);
    // shown is given CP866 text, so the UTF-8 name is converted there and back; the JSON document
    // carries the name as it is.
    out << ": " << cp866::to_utf8(shown(cp866::from_utf8(n.text)));
    if (n.change == Change::changed)
      out << ": " << cp866::to_utf8(shown(cp866::from_utf8(n.old_expression))) << " → "
          << cp866::to_utf8(shown(cp866::from_utf8(n.new_expression)));
    out << '\n';
  }
  for (const CaseChange& c : cases) {
    if (!c.old_stopped.empty() || !c.new_stopped.empty()) {
      out << c.name << ": " << (c.old_stopped.empty() ? "результаты" : c.old_stopped) << " → "
          << (c.new_stopped.empty() ? "результаты" : c.new_stopped) << '\n';
      continue;
    }
    for (const ResultChange& r : c.results)
      out << c.name << ": " << r.hypothesis << ": " << r.before << " → " << r.after << '\n';
  }
}

void write_json(std::ostream& out, const std::string& old_file, const std::string& new_file,
                const RuleSetDiff& diff, const std::vector<CaseChange>& cases) {
  Json doc;
  doc["version"] = 1;
  doc["old"] = old_file;
  doc["new"] = new_file;
  Json rules = Json::array();
  // Line numbers count from 1, so zero or less means no line on that side and becomes null.
  auto line_or_null = [](long line) { return line > 0 ? Json(line) : Json(); };
  for (const RuleChange& r : diff.rules)
    rules.push_back({{"change", change_word(r.change)},
                     {"old_line", line_or_null(r.old_line)},
                     {"new_line", line_or_null(r.new_line)},
                     {"rule", r.rule},
                     {"differences", r.differences}});
  doc["rules"] = std::move(rules);
  Json names = Json::array();
  for (const NameChange& n : diff.names) {
    const char* kind = n.kind == NameChange::Kind::terminal     ? "terminal"
                       : n.kind == NameChange::Kind::hypothesis ? "hypothesis"
                                                                : "definition";
    Json item{{"kind", kind},
              {"change", change_word(n.change)},
              {"text", n.text},
              {"old_line", line_or_null(n.old_line)},
              {"new_line", line_or_null(n.new_line)}};
    if (n.change == Change::changed) {
      item["old_expression"] = n.old_expression;
      item["new_expression"] = n.new_expression;
    }
    names.push_back(std::move(item));
  }
  doc["nodes"] = std::move(names);
  Json list = Json::array();
  for (const CaseChange& c : cases) {
    // Stays an empty array for a case that stopped on either side; the reason is then in
    // old_stopped or new_stopped, and a side that finished has null there.
    Json results = Json::array();
    for (const ResultChange& r : c.results)
      results.push_back({{"hypothesis", r.hypothesis},
                         {"old", json_number(r.old_value)},
                         {"new", json_number(r.new_value)}});
    list.push_back({{"case", c.name},
                    {"old_stopped", c.old_stopped.empty() ? Json() : Json(c.old_stopped)},
                    {"new_stopped", c.new_stopped.empty() ? Json() : Json(c.new_stopped)},
                    {"results", std::move(results)}});
  }
  doc["cases"] = std::move(list);
  out << doc.dump(2) << '\n';
}

bool load(const std::string& name, std::istream& in, std::ostream& err, LoadedRuleSet& into) {
  try {
    into = load_rule_set(name, in);
    return true;
  } catch (const OutOfMemoryError&) {
    throw;  // memory, not the file: ends the command (cli_main)
  } catch (const PlatformError& error) {
    err << kName << ": " << name;
    if (error.line() > 0) err << ':' << error.line();
    err << ": " << cp866::to_utf8(error.cause());
    if (error.number() != 0) err << " (ошибка " << error.number() << ")";
    err << '\n';
    return false;
  }
}

}  // namespace

int run_diff(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err) {
  std::string old_file, new_file;
  std::vector<std::string> case_names;
  bool json = false;
  CLI::App app("", kName);
  app.add_option("OLD.rul", old_file, "the rule set before")->required();
  app.add_option("NEW.rul", new_file, "the rule set after")->required();
  app.add_option("CASE", case_names, "case files, or folders of *.case files");
  app.add_flag("--json", json, "one JSON document instead of lines");
  try {
    // CLI11 takes the arguments from the back of the vector, hence the reversed copy.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    err << kName << ": " << error.what() << "\nTry '" << kName << " --help'.\n";
    return kDiffInputError;
  }
  std::vector<std::string> inputs = case_names;
  // Standard input can be read through only once, so the two rule files are checked together with
  // the case names for a repeated "-".
  inputs.insert(inputs.end(), {old_file, new_file});
  if (standard_input_twice(inputs)) {
    err << kName << ": standard input (-) can be only one of the files\nTry '" << kName
        << " --help'.\n";
    return kDiffInputError;
  }
  LoadedRuleSet old_rules, new_rules;
  if (!load(old_file, in, err, old_rules) || !load(new_file, in, err, new_rules))
    return kDiffInputError;
  const RuleSetDiff diff = diff_rule_sets(old_rules, new_rules);

  std::vector<CaseChange> changes;
  if (!case_names.empty()) {
    std::vector<std::string> names;
    try {
      names = case_file_names(case_names);
    } catch (const OutOfMemoryError&) {
      throw;  // memory, not the file: ends the command (cli_main)
    } catch (const PlatformError& error) {
      err << kName << ": " << cp866::to_utf8(error.file()) << ": " << cp866::to_utf8(error.cause())
          << '\n';
      return kDiffInputError;
    }
    auto cases = read_case_files(names, in, err, kName);
    if (!cases) return kDiffInputError;
    // A key may name what one of the versions lacks.
    auto old_answers = case_answers(*cases, old_rules.store, UnknownKeys::kept, err, kName);
    auto new_answers = case_answers(*cases, new_rules.store, UnknownKeys::kept, err, kName);
    // Both sets have been tried by now, so the check does not keep the second from being examined
    // when the first fails.
    if (!old_answers || !new_answers) return kDiffInputError;
    const auto before = run_cases(old_rules.store, *old_answers, 0);
    const auto after = run_cases(new_rules.store, *new_answers, 0);
    // Position ties the lists together: before[i] and after[i] have to be the outcomes of case i,
    // so none of the lists may be filtered or reordered on its own.
    for (std::size_t i = 0; i < cases->size(); ++i)
      if (auto change =
              case_change((*cases)[i].name, old_rules.store, before[i], new_rules.store, after[i]))
        changes.push_back(std::move(*change));
  }
  if (json)
    write_json(out, old_file, new_file, diff, changes);
  else
    write_text(out, old_file, new_file, diff, changes);
  // With cases given they alone decide the status: a rule rewritten without effect on any case is
  // still printed, yet the command returns kDiffSame. Without cases, any difference found between
  // the rule sets counts.
  const bool changed = case_names.empty() ? !diff.empty() : !changes.empty();
  return changed ? kDiffChanged : kDiffSame;
}

}  // namespace vur::cli
