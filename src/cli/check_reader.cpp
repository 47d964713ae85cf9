/*
 * Turns rule text, raw bytes or a file into a ReadRuleSet: the parsed facts, notes on where they
 * stood, findings about single facts and the built model. Each entry point first has the loader
 * fill the store and the notes, then hands the result to check_facts, which needs both. There the
 * checks of single facts go into a task that appends to the findings, while the calling thread
 * builds the model. Both are over before an entry point returns.
 */
#include "cli/check_reader.h"

#include <algorithm>
#include <future>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "cli/check_formula.h"
#include "cli/finding_text.h"
#include "cli/in_parts.h"
#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/real_text.h"
#include "platform/started_tasks.h"
#include "platform/text_encoding.h"

namespace vur::cli {

namespace {

bool is_polarity(const FlagText& p) {
  return p == "pos" || p == "neg";
}
// The Russian and the Latin spelling of each flag are both accepted; the Russian ones are compared
// in their CP866 form.
bool is_reversibility(const FlagText& r) {
  return r == "д"_cp || r == "r" || r == "н"_cp || r == "n";
}

std::string where(const FormulaFault& fault) {
  return fault.reason + " (позиция "_cp + std::to_string(fault.position) + ")";
}

// Words the findings about one fact at a time and puts them in the list it was given. It keeps
// only a reference to that list, so the list must outlive it, and threads working side by side
// each need an instance over a list of their own.
class FactChecks {
 public:
  explicit FactChecks(FindingList& out) : out_(out) {}

  void refused(const PlatformError& error) {
    // A character without a CP866 form has no error number.
    error_at(error.line(), error.number() == 0 ? error.cause()
                                               : error.cause() + " (ошибка "_cp +
                                                     std::to_string(error.number()) + ")");
  }

  // Whatever follows a fact is not read: a second fact there is lost without a word.
  void tail(const LineNotes::Tail& tail) {
    std::string text = "текст после факта не читается: "_cp + shown(tail.start);
    if (tail.longer) text += "...";
    // front() needs a tail that is not empty.
    if (tail.start.front() == '\r') text += " (строки разделены одним CR?)"_cp;
    warning_at(tail.line, std::move(text));
  }

  // number is the line the findings are reported at, not the position of the rule in the table.
  void rule(const Rule& rule, RuleShape shape, long number) {
    std::vector<std::string> faults;
    if (shape == RuleShape::unknown)
      faults.push_back("вид "_cp + shown(rule.kind.str()) + " неизвестен (бывают s, a, o, f)"_cp);
    if (!is_reversibility(rule.reversibility))
      faults.push_back("признак обратимости "_cp + shown(rule.reversibility.str()) +
                       " неизвестен (бывают д, r, н, n)"_cp);
    if (!is_polarity(rule.polarity1))
      faults.push_back("знак первой посылки "_cp + shown(rule.polarity1.str()) +
                       " неизвестен (бывают pos, neg)"_cp);
    if (has_two_premises(shape) && !is_polarity(rule.polarity2))
      faults.push_back("знак второй посылки "_cp + shown(rule.polarity2.str()) +
                       " неизвестен (бывают pos, neg)"_cp);
    if (shape == RuleShape::passed_over)
      faults.push_back("у правила вида f вторая посылка и её знак должны быть \"empty\""_cp);
    // All faults of the fields go into one error, joined by "; ": a rule with an unknown kind and
    // an unknown first sign gives one finding, not two.
    if (!faults.empty()) {
      std::string text = "правило никогда не даёт значения: "_cp;
      for (std::size_t i = 0; i < faults.size(); ++i) text += (i ? "; " : "") + faults[i];
      error_at(number, std::move(text));
    }

    // Written as a negated range test so that NaN, for which every comparison is false, is
    // reported too. Exactly 0 and 1 pass.
    if (!(rule.certainty >= 0.0 && rule.certainty <= 1.0))
      warning_at(number, "коэффициент определенности правила "_cp + real_to_text(rule.certainty) +
                             " вне [0, 1]"_cp);

    // Tested on the kind, not the shape: an f rule already reported for its second premise still
    // has its condition checked. An unknown comparison sign does not end the check, but a fault
    // does, as the notes are taken only from a formula without one.
    if (rule.kind == "f") {
      const RelationCheck check = check_relation(rule.premise1);
      const std::string what = "условие "_cp + shown(rule.premise1);
      if (check.fault) {
        error_at(number, what + " не вычисляется: "_cp + where(*check.fault));
        return;
      }
      if (check.unknown_operator)
        warning_at(number, "в условии "_cp + shown(rule.premise1) + " знак сравнения "_cp +
                               shown(*check.unknown_operator) + " никогда не выполняется"_cp);
      notes(rule.premise1, what, "в условии "_cp + shown(rule.premise1), number);
    }
  }

  void definition(const Define& d, long number) {
    const std::string what = "формула определения "_cp + shown(d.variable);
    if (auto fault = definition_fault(d.expression)) {
      error_at(number, what + " не вычисляется: "_cp + where(*fault));
      return;
    }
    notes(d.expression, what, "в формуле определения "_cp + shown(d.variable), number);
  }

 private:
  // what: the formula as the subject of a sentence; in_what: the same after "в".
  void notes(std::string_view formula, const std::string& what, const std::string& in_what,
             long number) {
    const FormulaNotes found = formula_notes(formula);
    if (found.zero_division)
      error_at(number, what + " не вычисляется: деление на ноль (позиция "_cp +
                           std::to_string(*found.zero_division) + ")");
    for (const auto& g : found.glued)
      warning_at(number,
                 in_what + " число "_cp + shown(g.number) + " слито с именем "_cp + shown(g.name) +
                     " (позиция "_cp + std::to_string(g.position) +
                     "): это два значения без знака между ними, и одно из них пропадает"_cp);
  }

  void error_at(long line, std::string text) {
    out_.push_back({line, Severity::error, std::move(text)});
  }
  void warning_at(long line, std::string text) {
    out_.push_back({line, Severity::warning, std::move(text)});
  }

  FindingList& out_;
};

// The checks of single facts, once the loader has read them all. They need no node ids: they
// run beside the building of the model, which begins with the rule index.
void check_facts(ReadRuleSet& read) {
  RuleSetModel& model = read.model;
  // A small rule set's facts are checked in less time than a thread takes to start.
  constexpr std::size_t kManyRules = 10'000;
  // With 9,999 rules the task is deferred and starts no thread; from 10,000 on the library may run
  // it on a thread or still defer it. The code below has to be right in both cases.
  const auto policy = model.store.vur.size() >= kManyRules
                          ? std::launch::async | std::launch::deferred
                          : std::launch::deferred;
  // May run at the same time as model.build(), so it reads just the store and the notes and writes
  // to read.findings alone. A check that needs node ids or the rule index does not belong here.
  auto facts = std::async(policy, [&] {
    FactChecks checks(read.findings);
    for (const PlatformError& e : model.notes.refused) checks.refused(e);
    for (const LineNotes::Tail& t : model.notes.tails) checks.tail(t);
    // The rules, then the definitions, in parts on several threads, joined in table order. One
    // processor is left to the index build, which is the longer of the two.
    auto parts_beside_index = [](std::size_t n) {
      // Never 0, even when parts_for gives 1: 1 and 2 both become 1, 8 becomes 7.
      return std::max<std::size_t>(parts_for(n), 2) - 1;
    };
    const Table<Rule>& rules = model.store.vur;
    const auto& rule_lines = model.notes.vur_lines;
    // One list per part, so the threads need no lock. Joining them in part order keeps the
    // findings in table order, whatever the number of parts.
    std::vector<FindingList> parts(parts_beside_index(rules.size()));
    in_these_parts(
        rules.size(), parts.size(), [&](std::size_t part, std::size_t from, std::size_t to) {
          FactChecks of_part(parts[part]);
          auto it = rules.iterator_at(from);
          for (std::size_t r = from; r < to; ++r, ++it)
            of_part.rule(*it, rule_shape(*it), r < rule_lines.size() ? rule_lines[r] : 0);
        });
    for (FindingList& part : parts) read.findings.append(std::move(part));
    const Table<Define>& defines = model.store.define;
    const auto& lines = model.notes.define_lines;
    parts.resize(parts_beside_index(defines.size()));
    in_these_parts(defines.size(), parts.size(),
                   [&](std::size_t part, std::size_t from, std::size_t to) {
                     FactChecks of_part(parts[part]);
                     auto it = defines.iterator_at(from);
                     for (std::size_t i = from; i < to; ++i, ++it)
                       of_part.definition(*it, i < lines.size() ? lines[i] : 0);
                   });
    for (FindingList& part : parts) read.findings.append(std::move(part));
  });
  try {
    model.build();
  } catch (...) {
    // The task refers to read, which belongs to a caller, so it must not still be running when the
    // exception leaves this function.
    std::vector<std::future<void>> started;
    started.push_back(std::move(facts));
    wait_for_started(started);
    throw;
  }
  // Runs the task here, on the calling thread, if it was deferred; otherwise waits for it. An
  // exception thrown by a check comes out at this point.
  facts.get();
}

}  // namespace

// Takes the text as it is, without guessing its encoding, unlike the readers of bytes.
ReadRuleSet read_rule_set(std::string_view text) {
  ReadRuleSet out;
  parse_facts_noting(out.model.store, text, {}, out.model.notes);
  check_facts(out);
  return out;
}

ReadRuleSet read_rule_bytes(std::string_view bytes) {
  ReadRuleSet out;
  read_rule_bytes_into(bytes, out);
  return out;
}

// Fills the caller's object, so what was stored before an exception stays within the caller's
// reach, which a returned value would not allow.
void read_rule_bytes_into(std::string_view bytes, ReadRuleSet& out) {
  // Every guess other than CP866 goes to the UTF-8 parser.
  if (guess_encoding(bytes) == TextEncoding::cp866)
    parse_facts_noting(out.model.store, bytes, {}, out.model.notes);
  else
    parse_utf8_noting(out.model.store, bytes, true, {}, out.model.notes);
  check_facts(out);
}

void read_rule_file_into(const std::string& cp866_name, ReadRuleSet& out) {
  read_all_noting(out.model.store, cp866_name, out.model.notes);
  check_facts(out);
}

}  // namespace vur::cli
