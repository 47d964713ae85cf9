/*
 * Walks the rules of kind f and gathers the variable names in their first premises, the converted
 * forms, or both. Names are the var tokens found once definitions are substituted, and a set
 * merges repeats. The combined pass takes them from a callback handed to the conversion, instead
 * of splitting and expanding each premise itself.
 */
#include "cli/formula_variables.h"

#include <string_view>
#include <unordered_set>

#include "engine/formula/formula_tokens.h"
#include "engine/formula/relation.h"

namespace vur::cli {

namespace {

void add_variables(std::string_view formula, std::set<std::string>& out) {
  while (auto read = read_formula_token(formula)) {
    if (read->token.kind == TokenKind::var) out.insert(read->token.name);
    formula = read->rest;
  }
}

}  // namespace

std::set<std::string> formula_variables(const FactStore& store) {
  std::set<std::string> names;
  // Generated and large rule sets repeat a condition in many rules: each is read once.
  std::unordered_set<std::string_view> read;
  for (const Rule& rule : store.vur) {
    // The set holds views into the store's own premise texts, which must stay unchanged during the
    // walk. For a repeated premise insert reports false, and the rule is skipped.
    if (rule.kind != "f" || !read.insert(rule.premise1.view()).second) continue;
    const SplitRelation parts = split_relation(squeeze_blanks(rule.premise1));
    add_variables(expand_definitions(store, parts.left), names);
    add_variables(expand_definitions(store, parts.right), names);
  }
  return names;
}

RelationForms relation_forms(const FactStore& store) {
  RelationForms forms;
  ConsultationTables scratch;  // for the conversion's operator stack
  for (const Rule& rule : store.vur)
    if (rule.kind == "f") forms.of(store, scratch, rule.premise1);
  return forms;
}

FormulaFacts formula_facts(const FactStore& store) {
  FormulaFacts facts;
  ConsultationTables scratch;  // for the conversion's operator stack
  // Passed by address and writing into facts by reference, so both must outlive the loop.
  const RelationForms::SidesSeen seen = [&](std::string_view left, std::string_view right) {
    add_variables(left, facts.variables);
    add_variables(right, facts.variables);
  };
  for (const Rule& rule : store.vur)
    if (rule.kind == "f") facts.forms.of(store, scratch, rule.premise1, &seen);
  return facts;
}

}  // namespace vur::cli
