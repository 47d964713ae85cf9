/*
 * Empties and measures the tables a consultation writes, and builds a rule set's index once its
 * tables are in place. Both measures start from the same sum, records times record size, and
 * differ in the texts: record_bytes reads the capacity of each string, while estimated_bytes
 * charges a flat amount per record.
 */
#include "engine/kb/rule_set.h"

#include <utility>

namespace vur {

namespace {

template <class T>
std::size_t table_bytes(const Table<T>& table) {
  return table.size() * sizeof(T);
}

std::size_t string_bytes(const std::string& text) {
  // A capacity of 15 adds nothing, as the characters lie inside the record; a capacity of 31 adds
  // 32, with the terminator.
  return text.capacity() > 15 ? text.capacity() + 1 : 0;  // beyond the small-string buffer
}

}  // namespace

void ConsultationTables::clear_consultation_state() {
  evidence.remove_all();
  dbvur.remove_all();
  tdbvur.remove_all();
  infer_summary.remove_all();
  adjustflag.remove_all();
  danswer.remove_all();
  varvalue.remove_all();
}

void ConsultationTables::clear_formula_stacks() {
  convstack.remove_all();
  stackvalue.remove_all();
}

std::size_t ConsultationTables::record_bytes() const {
  std::size_t bytes = handle_bytes();
  for (const Evidence& e : evidence) bytes += string_bytes(e.node);
  for (const Danswer& d : danswer) bytes += string_bytes(d.hypothesis);
  for (const VarValue& v : varvalue) bytes += string_bytes(v.variable);
  for (const ConvStack& c : convstack) bytes += string_bytes(c.op);
  return bytes;
}

std::size_t ConsultationTables::estimated_bytes() const {
  constexpr std::size_t kText = 32;  // a text beyond the small-string buffer, on average
  // Three evidence records and two answers add 5 * 32 = 160 bytes, however short their texts.
  return handle_bytes() + (evidence.size() + danswer.size() + varvalue.size()) * kText;
}

std::size_t ConsultationTables::handle_bytes() const {
  return table_bytes(adjustflag) + table_bytes(convstack) + table_bytes(danswer) +
         table_bytes(dbvur) + table_bytes(evidence) + table_bytes(infer_summary) +
         table_bytes(stackvalue) + table_bytes(tdbvur) + table_bytes(varvalue);
}

RuleSet::RuleSet(RuleTables tables, NodeTextHashes hashes) : tables_(std::move(tables)) {
  // Built from the member: the parameter has already been moved from.
  index_.build(tables_.vur, tables_.terminal_node, &hashes);
  // The definitions' lookup is built on first use: use it now, while nobody else can.
  tables_.define.find(std::string_view{});
}

}  // namespace vur
