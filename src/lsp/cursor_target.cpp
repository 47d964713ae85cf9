/*
 * Finds the quoted field under a position and narrows a formula field to the name the cursor is
 * on, if there is one. Scanning works on the line without its byte order mark, so columns are
 * shifted down by skip on the way in and spans shifted back up on the way out.
 */
#include "lsp/cursor_target.h"

namespace vur::lsp {

std::optional<CursorTarget> target_at(const Document& document, Position position) {
  const auto whole_line = document.line(position.line);
  if (!whole_line) return std::nullopt;
  const std::size_t skip = position.line == 0 && document.text().byte_order_mark ? 1 : 0;
  if (static_cast<std::size_t>(position.character) < skip) return std::nullopt;
  const std::string_view line = whole_line->substr(std::min(skip, whole_line->size()));
  const auto column = static_cast<std::size_t>(position.character) - skip;
  const ScannedLine scanned = scan_fact_line(line);
  std::size_t index = 0;
  const ScannedField* field = field_at(scanned, column, &index);
  if (!field) return std::nullopt;
  CursorTarget target;
  target.role = field_role(scanned, index);
  target.text = field->value;
  target.span = {position.line, field->begin + skip, field->end + skip};
  if (target.role == FieldRole::expression) {
    const std::string_view formula = line.substr(field->begin, field->end - field->begin);
    // name_at() counts from the start of the formula. With a byte order mark, cursor column 11
    // becomes 10, and in a field beginning at 8 it is column 2 of the formula.
    const NameAt name = name_at(formula, column - field->begin);
    if (name.begin != name.end) {
      target.role = FieldRole::variable;
      target.text = std::string(formula.substr(name.begin, name.end - name.begin));
      target.span = {position.line, field->begin + name.begin + skip,
                     field->begin + name.end + skip};
    }
  }
  return target;
}

}  // namespace vur::lsp
