// Relational expressions: two formulas compared, with definitions substituted by name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/formula/formula_eval.h"
#include "engine/kb/fact_store.h"
#include "engine/seam/consultation_io.h"
#include "engine/seam/evaluation_fault.h"

namespace vur {

// 1.0 when the relation holds, -1.0 when it does not, none when a side cannot be evaluated.
// Variable values are asked through the consultation interface and remembered in varvalue; the left
// side is evaluated, with all its questions, before the right one. When fault is given, it is
// told why a relation gave no value.
std::optional<double> relation_value(ConsultationIo& io, FactStore& store, std::string_view text,
                                     RelationFault* fault = nullptr);
std::optional<double> relation_value(ConsultationIo& io, const RuleTables& rules,
                                     ConsultationTables& state, std::string_view text,
                                     RelationFault* fault = nullptr);

// A relational expression converted for its evaluation: its relational sign and the postfix
// texts of its two sides, blanks dropped and definitions substituted. It depends on the text and
// the rule set's definitions alone.
struct RelationForm {
  std::string op;  // empty when the expression has none
  std::string left;
  std::string right;
  std::size_t memory_bytes() const;
};

// Uses the operator stack state.convstack (expected empty) and leaves it empty.
RelationForm relation_form(const RuleTables& rules, ConsultationTables& state,
                           std::string_view text);

// The forms of the relational expressions of one rule set, each converted the first time it is
// asked for: a large rule set repeats one expression in many rules. Each form is kept with a copy
// of its text, found by the text's hash: a lookup reads nothing of the rule set's own copies,
// which lie far apart in memory. The rule set's definitions must not change while it lives. Not
// for several threads.
class RelationForms {
 public:
  // When the text is converted now, for the first time, seen (if given) is told the two sides as
  // the conversion reads them: blanks dropped, definitions substituted.
  using SidesSeen = std::function<void(std::string_view left, std::string_view right)>;
  const RelationForm& of(const RuleTables& rules, ConsultationTables& state, std::string_view text,
                         const SidesSeen* seen = nullptr);
  std::size_t size() const { return kept_.size(); }  // the texts converted
  std::size_t memory_bytes() const;

 private:
  struct Kept {
    std::string text;
    RelationForm form;
  };
  void grow();

  std::deque<Kept> kept_;  // a form never moves
  // Open addressing over kept_, a power of two long and at most half full: the text's hash and
  // its form's position plus one (0: free).
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t kept_plus_one = 0;
  };
  std::vector<Slot> slots_;
  std::size_t bytes_ = 0;
};

// The evaluation of one relational expression that stops at each variable without a recorded
// value (see PostfixRun): run, give the value asked for, run on.
class RelationRun {
 public:
  // Pre: the formula stacks are empty.
  RelationRun(const RuleTables& rules, ConsultationTables& state, std::string_view text);
  // With the expression's form converted already; form must outlive the evaluation.
  explicit RelationRun(const RelationForm& form);
  // The evaluation reads its form in place.
  RelationRun(const RelationRun&) = delete;
  RelationRun& operator=(const RelationRun&) = delete;

  // True while a variable needs a value: its name is asked_for().
  bool run(ConsultationIo& io, ConsultationTables& state);
  const std::string& asked_for() const { return side_.asked_for(); }
  void give(ConsultationTables& state, std::optional<double> value) {
    side_.give(state, value, &fault_.formula);
  }
  // When run gave false: 1.0 or -1.0, or none with fault() telling why.
  const std::optional<double>& holds() const { return holds_; }
  const RelationFault& fault() const { return fault_; }

 private:
  std::optional<RelationForm> own_;  // converted by the run itself
  const RelationForm& form_;
  PostfixRun side_;
  double left_value_ = 0;
  RelationFault fault_;
  std::optional<double> holds_;
};

// The text without its blanks.
std::string squeeze_blanks(std::string_view text);

struct SplitRelation {
  std::string left;
  std::string op;  // the first run of "<", "=" and ">"; empty when there is none
  std::string right;
};

// Pre: text holds no blanks (squeeze_blanks). A second run of relational signs stays in the
// right side.
SplitRelation split_relation(std::string_view text);

// Every token of the side that is exactly the name of a definition is replaced by its text in
// parentheses. One pass: the inserted text is not scanned again.
std::string expand_definitions(const RuleTables& store, std::string_view side);

// The text of the first definition with exactly this name.
std::optional<std::string> definition_text(const RuleTables& store, std::string_view name);

// 1.0 or -1.0. "=" allows a difference below 1e-6; ">", "<", ">=", "<=" compare exactly; any
// other operator text is never true.
double compare_values(std::string_view op, double left, double right);

}  // namespace vur
