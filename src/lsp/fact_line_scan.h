// One line of a rule file taken apart for an editor: the kind name and each field with the
// columns it spans, also while the line is still being typed.
// Pure functions: safe to call from several threads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vur::lsp {

struct ScannedField {
  // Columns of the field's text: inside the quotes of a string field.
  std::size_t begin = 0;
  std::size_t end = 0;
  bool quoted = false;
  bool closed = true;  // false for a string the line ends in before its closing quote
  std::string value;   // a string field's text with \n, \" and \\ turned back, as the loader does
};

struct ScannedLine {
  std::string_view kind;
  std::vector<ScannedField> fields;
  bool complete = false;  // read up to the ")" that ends the fact
};

// Reads the line as the loader takes a fact apart: the kind name up to the first "(", ")", ","
// or "]"; after "(", fields separated by ","; a string field from one double quote to the next
// one not escaped; any other field up to the next "," or ")". Stops at the first thing that does
// not fit, keeping the fields read so far.
ScannedLine scan_fact_line(std::string_view line);

// What a field of a fact holds, by the kind of fact and the field's place.
enum class FieldRole {
  none,
  node,        // the text of a node: a conclusion, a premise, a terminal node, a hypothesis
  expression,  // a formula: the relation of a rule of kind "f", the expression of a definition
  variable,    // the variable a definition names
};

// Pre: index < line.fields.size().
FieldRole field_role(const ScannedLine& line, std::size_t index);

// The field a column stands in: inside a string field's quotes, its closing quote included (so
// that the end of a word typed last counts); none elsewhere.
const ScannedField* field_at(const ScannedLine& line, std::size_t column, std::size_t* index);

// The text as a rule file writes it inside quotes.
std::string escaped(std::string_view text);

}  // namespace vur::lsp
