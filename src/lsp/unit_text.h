// The text an editor holds, as the server reads it. The protocol counts positions in UTF-16 code
// units; every character of CP866 is one unit, so the text is kept as one CP866 byte per unit and
// a column is an offset into its line.
// Pure functions and values: safe to call from several threads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vur::lsp {

// A position of the protocol: a line from 0 and a UTF-16 unit within it.
struct Position {
  long line = 0;
  long character = 0;
  bool operator==(const Position&) const = default;
};

struct Range {
  Position start;
  Position end;
  bool operator==(const Range&) const = default;
};

struct UnitText {
  // One CP866 byte per UTF-16 unit of the editor's text; a character without a CP866 form gives
  // kNoForm, once per unit (twice beyond the basic plane).
  std::string units;
  bool byte_order_mark = false;  // the text begins with U+FEFF, units[0]
  // The unit of the first character but that mark without a CP866 form; npos when none.
  std::size_t first_without_form = std::string::npos;
  std::size_t first_without_form_units = 0;  // 2 beyond the basic plane, else 1
  bool convertible() const { return first_without_form == std::string::npos; }
};

inline constexpr char kNoForm = '?';

UnitText to_unit_text(std::string_view utf8);

// The lines of a text as the protocol counts them: LF, CR LF and a lone CR each end a line.
class LineTable {
 public:
  explicit LineTable(std::string_view text);
  long size() const { return static_cast<long>(starts_.size()); }
  // Line i without its line end. Pre: 0 <= i < size().
  std::string_view line(std::string_view text, long i) const;
  // The line and column of an offset into the text.
  Position position(std::size_t offset) const;

 private:
  std::vector<std::size_t> starts_;
  std::vector<std::size_t> ends_;
};

// For each line of a text as the loader counts them (only LF ends a line), the line of the
// protocol it begins on: they differ after a lone CR.
std::vector<long> loader_line_starts(std::string_view text);

// The byte offset in a UTF-8 text of a position: a character beyond its line's end means the
// end of the line, a line beyond the last the end of the text, a position inside a character
// its beginning.
std::size_t utf8_offset(std::string_view utf8, Position position);

// Replaces the range of a UTF-8 text with new_text. Pre: range.start is not after range.end.
void replace_range(std::string& utf8, const Range& range, std::string_view new_text);

}  // namespace vur::lsp
