/*
 * Consults each case against one shared, read-only rule set, with answers looked up in the case's
 * own file. The engine reports what it needs, the loop in run_one supplies it, and a lookup that
 * fails leaves by an exception that becomes the case's outcome. Workers take case numbers from an
 * atomic counter and keep their own consultation tables, memory watch and coverage marks. The
 * marks are merged once the workers are done.
 */
#include "cli/case_run.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <unordered_map>

#include "engine/infer/consultation_run.h"
#include "engine/kb/rule_set.h"
#include "platform/cp866.h"
#include "platform/cpu_count.h"
#include "platform/memory_use.h"
#include "platform/worker_threads.h"

namespace vur::cli {

namespace {

// The case does not answer a question.
class Unanswered : public ConsultationStopped {
 public:
  // Carries the question in UTF-8 from the lookup out to run_one, which stores it in the outcome.
  explicit Unanswered(std::string question) : question_(std::move(question)) {}
  const std::string& question() const { return question_; }

 private:
  std::string question_;
};
class OutOfMemory : public ConsultationStopped {};

// The records a coverage mark goes to: a rule copy is told by its fields (equal rules are marked
// together), a node by its text.
struct CoverageIndex {
  // Maps a key to all records that share it, so marking one duplicate marks the others. The index
  // holds positions, so it fits only the tables it was built from.
  explicit CoverageIndex(const RuleTables& store) {
    for (std::size_t i = 0; i < store.vur.size(); ++i) rules[rule_key(store.vur[i])].push_back(i);
    for (std::size_t i = 0; i < store.terminal_node.size(); ++i)
      terminals[std::string(store.terminal_node[i].text)].push_back(i);
  }
  static std::string rule_key(const Rule& r) {
    std::string key;
    for (std::string_view field :
         {std::string_view(r.kind.str()), std::string_view(r.reversibility.str()),
          std::string_view(r.conclusion), std::string_view(r.polarity1.str()),
          std::string_view(r.premise1), std::string_view(r.polarity2.str()),
          std::string_view(r.premise2)}) {
      key += field;
      // The zero byte keeps neighbouring fields apart; without it "ab" then "c" would give the
      // same key as "a" then "bc".
      key += '\0';
    }
    // The certainty enters as its raw bytes, so rules differing only in that number stay distinct
    // without rounding.
    key.append(reinterpret_cast<const char*>(&r.certainty), sizeof r.certainty);
    return key;
  }
  std::unordered_map<std::string, std::vector<std::size_t>> rules;
  std::unordered_map<std::string, std::vector<std::size_t>> terminals;
};

// Answers from the case alone: its entries are looked up, not marked, so that one case file
// serves every run without a copy.
class CaseIo final : public ConsultationIo {
 public:
  // Keeps references and pointers, so the arguments must outlive the object. The index may be null
  // only when coverage is null, because the marking code tests coverage alone.
  CaseIo(const AnswersFile& answers, MemoryWatch& memory, CaseCoverage* coverage,
         const CoverageIndex* index)
      : answers_(answers), memory_(memory), coverage_(coverage), index_(index) {}

  NodeAnswer answer_for(std::string_view node) override {
    // The lookup comes before the marking, so a question that the case cannot answer is not
    // counted as asked.
    auto answer = answers_.node_answer(node);
    if (!answer) throw Unanswered(cp866::to_utf8(node));
    if (coverage_)
      if (auto it = index_->terminals.find(std::string(node)); it != index_->terminals.end())
        for (std::size_t i : it->second) coverage_->terminals[i] = true;
    return *answer;
  }
  bool explain_rule(const Rule&) override { return false; }
  void formula_notice() override {}
  std::optional<double> variable_value(std::string_view name) override {
    auto value = answers_.variable(name);
    if (!value) throw Unanswered("значение переменной " + cp866::to_utf8(name));
    return value;
  }
  void reused_value_notice(std::string_view) override {}
  FormulaChoice after_formula(std::string_view, double) override { return FormulaChoice::next; }
  void rule_value_obtained(const Rule& rule, double) override {
    if (!coverage_) return;
    if (auto it = index_->rules.find(CoverageIndex::rule_key(rule)); it != index_->rules.end())
      for (std::size_t i : it->second) coverage_->rules[i] = true;
  }
  // Checks memory during the consultation, so a case that grows too large ends itself by
  // exception.
  void progress(std::size_t) override {
    if (memory_.exceeded()) throw OutOfMemory{};
  }

 private:
  const AnswersFile& answers_;
  MemoryWatch& memory_;
  CaseCoverage* coverage_;
  const CoverageIndex* index_;
};

// The one place a case is consulted: a run over the shared rule set with tables of its own,
// every need met from the case's answers.
CaseOutcome run_one(const RuleSet& rules, ConsultationTables& tables, const AnswersFile& answers,
                    MemoryWatch& memory, CaseCoverage* coverage, const CoverageIndex* index) {
  CaseIo sink(answers, memory, coverage, index);
  RunLimits limits;
  CaseOutcome outcome;
  try {
    ConsultationRun run(rules.view(), tables, sink, limits);
    run.begin_consultation();
    // Each pass runs until the engine needs something, supplies it and resumes; the loop is left
    // only by a return or an exception.
    for (;;) {
      switch (run.run()) {
        case RunNeed::finished:
          // Values are filled in only here, so an unfinished case leaves them empty.
          outcome.values = run.hypothesis_values();
          return outcome;
        case RunNeed::question:
          run.answer(sink.answer_for(run.question_node()));
          break;
        case RunNeed::variable:
          run.give_value(sink.variable_value(run.variable()));
          break;
        case RunNeed::formula_choice:
          run.choose(FormulaChoice::next);
          break;
        case RunNeed::stopped:
          outcome.out_of_memory = true;
          return outcome;
      }
    }
  } catch (const Unanswered& stop) {
    outcome.unanswered = stop.question();
  } catch (const OutOfMemory&) {
    // Running out of memory is recorded as this case's result rather than passed on, so the worker
    // can go on to its next case.
    outcome.out_of_memory = true;
  } catch (const std::bad_alloc&) {
    outcome.out_of_memory = true;
  }
  // An exception can leave a consultation half done, and the worker reuses these tables, so their
  // state is emptied here.
  tables.clear_consultation_state();
  tables.clear_formula_stacks();
  return outcome;
}

CaseCoverage empty_coverage(const RuleTables& store) {
  return CaseCoverage{std::vector<bool>(store.vur.size()),
                      std::vector<bool>(store.terminal_node.size())};
}

}  // namespace

void CaseCoverage::merge(const CaseCoverage& other) {
  // Marks are only ever added, so the order of merging does not matter. Indexes beyond the shorter
  // list are ignored.
  for (std::size_t i = 0; i < rules.size() && i < other.rules.size(); ++i)
    if (other.rules[i]) rules[i] = true;
  for (std::size_t i = 0; i < terminals.size() && i < other.terminals.size(); ++i)
    if (other.terminals[i]) terminals[i] = true;
}

CaseOutcome run_case(const RuleSet& rules, ConsultationTables& tables, const AnswersFile& answers,
                     MemoryWatch& memory, CaseCoverage* coverage) {
  // Without coverage there is nothing to mark, so building the index over the rules and terminals
  // is skipped.
  if (!coverage) return run_one(rules, tables, answers, memory, nullptr, nullptr);
  const CoverageIndex index(rules.tables());
  return run_one(rules, tables, answers, memory, coverage, &index);
}

std::vector<CaseOutcome> run_cases(const FactStore& rules, const std::vector<AnswersFile>& cases,
                                   unsigned threads, CaseCoverage* coverage) {
  std::vector<CaseOutcome> outcomes(cases.size());
  const RuleSet shared(static_cast<const RuleTables&>(rules));
  if (threads == 0) threads = usable_processors();
  // Limits the workers to the number of cases but keeps at least one: 3 cases with 8 threads give
  // 3, 100 give 8, and 0 give 1.
  threads = static_cast<unsigned>(std::clamp<std::size_t>(cases.size(), 1, threads));
  std::optional<CoverageIndex> index;
  if (coverage) {
    *coverage = empty_coverage(rules);
    index.emplace(rules);
  }
  // Each worker has its own marks because vector<bool> packs several flags into one word, where
  // unsynchronised writes from two threads would race.
  std::vector<CaseCoverage> covered(threads, coverage ? empty_coverage(rules) : CaseCoverage{});
  std::atomic<std::size_t> next{0};
  const MemoryLimit limit = memory_limit_of_machine();
  // Fewer workers run where fewer threads can be started; each takes the next case.
  run_workers(threads, [&](unsigned worker) {
    ConsultationTables tables;
    MemoryWatch memory(limit);
    // fetch_add hands each index to one worker, so each outcome slot has a single writer and needs
    // no lock, and results stay in case order however the work is shared out.
    for (std::size_t i; (i = next.fetch_add(1)) < cases.size();)
      outcomes[i] = run_one(shared, tables, cases[i], memory, coverage ? &covered[worker] : nullptr,
                            index ? &*index : nullptr);
  });
  if (coverage)
    for (const CaseCoverage& c : covered) coverage->merge(c);
  return outcomes;
}

}  // namespace vur::cli
