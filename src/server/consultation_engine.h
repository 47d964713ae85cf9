// What the server needs of the engine: a rule file read once and shared read-only by its
// consultations, and one consultation driven from outside that pauses at each need. Every text
// here is CP866.
//
// Thread safety: a RuleBook may be used from any number of threads at once. A Consultation is
// driven by one thread at a time; cancel() may be called from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/seam/consultation_io.h"

namespace vur::server {

enum class StepKind { question, variable, formula_choice, finished, stopped };

struct StepNotice {
  enum class Kind { formula_questions, reused_value };
  Kind kind;
  std::string variable;
};

// Where a consultation stands: what it waits for, with what a front end shows for it.
struct Step {
  StepKind kind = StepKind::finished;
  std::string node;      // question, formula_choice
  std::string variable;  // variable (lower-cased)
  double value = 0;      // formula_choice
  // One explanation per WHY asked at this need, each the lines of the explained rule.
  std::vector<std::vector<std::string>> why;
  bool why_exhausted = false;
  std::vector<StepNotice> notices;  // since the previous step, in order
  std::string error;                // stopped
};

struct HypothesisResult {
  std::string hypothesis;
  std::optional<double> certainty;  // none: no value (the screen leaves it out)
};

// The HOW explanation of a node: the rule applications that gave it its value (each a block the
// screen shows after the heading, one at a time), or else the user's own answers.
struct HowText {
  std::string heading;  // above the applications
  std::vector<std::vector<std::string>> applications;
  std::vector<std::string> answered;
  bool empty() const { return applications.empty() && answered.empty(); }
};

struct EngineLimits {
  std::size_t memory_bytes = 0;               // 0: none
  std::size_t rule_evaluations_per_step = 0;  // 0: none
};

class Consultation {
 public:
  virtual ~Consultation() = default;
  virtual const Step& start() = 0;
  // Pre: step().kind == question.
  virtual const Step& answer(const NodeAnswer& answer) = 0;
  // Pre: step().kind == variable.
  virtual const Step& value(std::optional<double> value) = 0;
  // Pre: step().kind == formula_choice.
  virtual const Step& choose(FormulaChoice choice) = 0;
  virtual const Step& step() const = 0;
  virtual void cancel() = 0;
  // Pre: finished. Every hypothesis record in table order.
  virtual std::vector<HypothesisResult> results() const = 0;
  // Pre: finished.
  virtual HowText how(std::string_view node) const = 0;
  // Bytes this consultation holds beyond its rule set.
  virtual std::size_t memory_use() const = 0;
};

class RuleBook {
 public:
  virtual ~RuleBook() = default;
  virtual std::unique_ptr<Consultation> open(const EngineLimits& limits) const = 0;
  virtual bool is_terminal(std::string_view node) const = 0;
  // The nodes whose HOW the screen offers: every rule conclusion once, last first.
  virtual const std::vector<std::string>& how_nodes() const = 0;
  virtual std::size_t hypothesis_count() const = 0;
};

// Reads a rule set from the CP866 text of a rule file; throws PlatformError for a malformed line
// (file_name goes into the message).
std::shared_ptr<const RuleBook> make_rule_book(std::string_view cp866_text,
                                               const std::string& file_name);

}  // namespace vur::server
