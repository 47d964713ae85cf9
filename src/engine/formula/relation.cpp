/*
 * Evaluates a comparison of two formulas by converting it once to a sign and two postfix texts,
 * then running the left text and the right text in turn. RelationForms keeps converted forms by
 * text, so repeated expressions skip the conversion. RelationRun carries one evaluation over a
 * form and pauses for variable values as PostfixRun does; relation_value drives it to the end with
 * answers from the interface. Both sides use the same value stack, and the left result is popped
 * before the right side starts.
 */
#include "engine/formula/relation.h"

#include <cmath>

#include "engine/formula/formula_eval.h"
#include "engine/formula/formula_tokens.h"
#include "engine/formula/postfix.h"
#include "platform/probed_slots.h"

namespace vur {

namespace {

// Used for "=" alone, so signs can overlap: 2 against 2.0000005 satisfies both "=" and "<", but
// not ">=".
constexpr double kEqualityTolerance = 1e-6;

bool is_relational(std::string_view token) {
  return token == "<" || token == "=" || token == ">";
}

}  // namespace

std::optional<double> relation_value(ConsultationIo& io, FactStore& store, std::string_view text,
                                     RelationFault* fault) {
  return relation_value(io, store, store, text, fault);
}

std::optional<double> relation_value(ConsultationIo& io, const RuleTables& rules,
                                     ConsultationTables& state, std::string_view text,
                                     RelationFault* fault) {
  RelationRun run(rules, state, text);
  while (run.run(io, state)) run.give(state, io.variable_value(run.asked_for()));
  if (!run.holds() && fault) *fault = run.fault();
  return run.holds();
}

std::size_t RelationForm::memory_bytes() const {
  return sizeof(RelationForm) + op.capacity() + left.capacity() + right.capacity();
}

namespace {

RelationForm converted(const RuleTables& rules, ConsultationTables& state, std::string_view text,
                       const RelationForms::SidesSeen* seen) {
  // Splitting comes before definitions are substituted, so a relational sign inside a definition's
  // text never becomes the operator of the expression.
  SplitRelation parts = split_relation(squeeze_blanks(text));
  RelationForm form;
  form.op = std::move(parts.op);
  const std::string left = expand_definitions(rules, parts.left);
  const std::string right = expand_definitions(rules, parts.right);
  if (seen) (*seen)(left, right);
  // Marking follows the substitution, so a definition that starts with a minus has it right after
  // the inserted "(" and it is read as unary.
  form.left = to_postfix(state, mark_unary_minus(left));
  form.right = to_postfix(state, mark_unary_minus(right));
  return form;
}

}  // namespace

RelationForm relation_form(const RuleTables& rules, ConsultationTables& state,
                           std::string_view text) {
  return converted(rules, state, text, nullptr);
}

namespace {

std::uint32_t text_hash(std::string_view text) {
  std::uint64_t h = 0xCBF29CE484222325ull;  // FNV-1a: the texts are short
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

}  // namespace

const RelationForm& RelationForms::of(const RuleTables& rules, ConsultationTables& state,
                                      std::string_view text, const SidesSeen* seen) {
  if (slots_.empty()) grow();
  const std::uint32_t hash = text_hash(text);
  // The mask stands in for a modulo and needs a power-of-two length. Probing ends because the
  // table is kept at most half full, so a free slot exists.
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  for (; slots_[i].kept_plus_one != 0; i = (i + 1) & mask) {
    if (slots_[i].hash != hash) continue;
    const Kept& kept = kept_[slots_[i].kept_plus_one - 1];
    if (kept.text == text) return kept.form;
  }
  // The slot at i is filled only after the conversion, so seen must not call back into this
  // object. The deque keeps earlier forms in place as it grows, which RelationRun relies on when
  // it holds a reference.
  Kept& kept = kept_.emplace_back(Kept{std::string(text), converted(rules, state, text, seen)});
  // Kept already contains the RelationForm that memory_bytes() counts, so its size is taken off
  // once.
  bytes_ += sizeof(Kept) + kept.text.capacity() + kept.form.memory_bytes() - sizeof(RelationForm);
  slots_[i] = Slot{hash, static_cast<std::uint32_t>(kept_.size())};
  // With 64 slots, the 32nd text triggers the doubling to 128.
  if (2 * kept_.size() >= slots_.size()) grow();
  return kept.form;
}

void RelationForms::grow() {
  move_probed_slots(slots_, slots_.empty() ? 64 : 2 * slots_.size(),
                    [](const Slot& slot) { return slot.kept_plus_one == 0; });
}

std::size_t RelationForms::memory_bytes() const {
  return bytes_ + slots_.capacity() * sizeof(Slot);
}

// own_, form_ and side_ are initialized in their declaration order: form_ refers into own_, and
// side_ views the text of form_, so that order must stay.
RelationRun::RelationRun(const RuleTables& rules, ConsultationTables& state, std::string_view text)
    : own_(relation_form(rules, state, text)), form_(*own_), side_(form_.left) {
  // Without a sign the whole text is the left side and the right one is empty, so a left side that
  // evaluates is followed by a right one with no result, and the relation has no value.
  fault_.no_operator = form_.op.empty();
}

RelationRun::RelationRun(const RelationForm& form) : form_(form), side_(form.left) {
  fault_.no_operator = form_.op.empty();
}

bool RelationRun::run(ConsultationIo& io, ConsultationTables& state) {
  for (;;) {
    if (side_.run(io, state, &fault_.formula)) return true;
    // When the left side fails, the right one is never started and none of its variables are asked
    // for.
    if (!side_.result()) return false;
    if (fault_.right_side) {
      holds_ = compare_values(form_.op, left_value_, *side_.result());
      return false;
    }
    left_value_ = *side_.result();
    // Set before the right side runs, so that a fault met there is told for that side; it also
    // marks which result the next pass holds.
    fault_.right_side = true;
    side_ = PostfixRun(form_.right);
  }
}

std::string squeeze_blanks(std::string_view text) {
  std::string out;
  std::string_view rest = text;
  while (auto front = front_token(rest)) {
    out += front->token;
    rest = front->rest;
  }
  return out;
}

// Signs come as single-byte tokens and are joined: "a>=b" gives "a", ">=" and "b".
SplitRelation split_relation(std::string_view text) {
  SplitRelation parts;
  std::string_view rest = text;
  while (auto front = front_token(rest)) {
    if (is_relational(front->token)) break;
    parts.left += front->token;
    rest = front->rest;
  }
  while (auto front = front_token(rest)) {
    if (!is_relational(front->token)) break;
    parts.op += front->token;
    rest = front->rest;
  }
  parts.right = std::string(rest);
  return parts;
}

// The parentheses keep the definition together under the operators around it: with d defined as
// a+b, "2*d" becomes "2*(a+b)".
std::string expand_definitions(const RuleTables& store, std::string_view side) {
  std::string out;
  std::string_view rest = side;
  while (auto front = front_token(rest)) {
    if (const Define* d = store.define.find(std::string(front->token))) {
      out += '(';
      out += d->expression;
      out += ')';
    } else {
      out += front->token;
    }
    rest = front->rest;
  }
  return out;
}

std::optional<std::string> definition_text(const RuleTables& store, std::string_view name) {
  if (const Define* d = store.define.find(name)) return d->expression.str();
  return std::nullopt;
}

// Unlisted runs such as "<>" or "=>" leave holds false and give -1.0, which is a value and not a
// fault.
double compare_values(std::string_view op, double left, double right) {
  bool holds = false;
  if (op == "=")
    holds = std::fabs(left - right) < kEqualityTolerance;
  else if (op == ">")
    holds = left > right;
  else if (op == "<")
    holds = left < right;
  else if (op == ">=")
    holds = left >= right;
  else if (op == "<=")
    holds = left <= right;
  return holds ? 1.0 : -1.0;
}

}  // namespace vur
