/*
 * Turns the editor's UTF-8 text into one CP866 byte per UTF-16 unit and maps between offsets,
 * lines and positions. The line table and the edits of the UTF-8 text find line ends through the
 * same helper, so they agree on where a line begins. The loader's lines are counted separately,
 * since a lone CR does not end one there.
 */
#include "lsp/unit_text.h"

#include <algorithm>

#include "platform/cp866.h"

namespace vur::lsp {

namespace {

constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr char32_t kFirstBeyondBasicPlane = 0x10000;

// Where the line that starts at `from` ends, and where the next one starts.
struct LineEnd {
  std::size_t end;
  std::size_t next;
};
// For "a\r\nb" from 0 this gives end 1 and next 3. On the last line both equal the text's size,
// which callers take as the sign to stop; a text closing with a line end has an empty last line.
LineEnd line_end(std::string_view text, std::size_t from) {
  const std::size_t end = std::min(text.find_first_of("\r\n", from), text.size());
  if (end == text.size()) return {end, end};
  if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') return {end, end + 2};
  return {end, end + 1};
}

}  // namespace

UnitText to_unit_text(std::string_view utf8) {
  UnitText out;
  out.units.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out.units += static_cast<char>(b);
      ++i;
      continue;
    }
    // Taken before decode_utf8 moves i; a later U+FEFF counts as a character without a form.
    const bool first = i == 0;
    const char32_t cp = cp866::decode_utf8(utf8, i);
    if (auto c = cp866::from_unicode(cp)) {
      out.units += static_cast<char>(*c);
    } else if (first && cp == kByteOrderMark) {
      out.byte_order_mark = true;
      out.units += kNoForm;
    } else {
      const std::size_t units = cp >= kFirstBeyondBasicPlane ? 2 : 1;
      if (out.convertible()) {
        out.first_without_form = out.units.size();
        out.first_without_form_units = units;
      }
      out.units.append(units, kNoForm);
    }
  }
  return out;
}

LineTable::LineTable(std::string_view text) {
  std::size_t start = 0;
  while (true) {
    const LineEnd end = line_end(text, start);
    starts_.push_back(start);
    ends_.push_back(end.end);
    if (end.next == end.end) break;  // the last line, without a line end
    start = end.next;
  }
}

std::string_view LineTable::line(std::string_view text, long i) const {
  const auto k = static_cast<std::size_t>(i);
  return text.substr(starts_[k], ends_[k] - starts_[k]);
}

Position LineTable::position(std::size_t offset) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const auto line = static_cast<std::size_t>(after - starts_.begin()) - 1;  // starts_[0] is 0
  return {static_cast<long>(line), static_cast<long>(offset - starts_[line])};
}

std::vector<long> loader_line_starts(std::string_view text) {
  std::vector<long> starts{0};
  long line = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      starts.push_back(++line);
    } else if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
      // For "a\rb\nc" the result is 0 and 2: the lone CR adds a protocol line but no loader line.
      ++line;
    }
  }
  return starts;
}

std::size_t utf8_offset(std::string_view utf8, Position position) {
  std::size_t start = 0;
  for (long line = 0; line < position.line; ++line) {
    const LineEnd end = line_end(utf8, start);
    if (end.next == end.end) return utf8.size();
    start = end.next;
  }
  const std::size_t stop = line_end(utf8, start).end;
  std::size_t i = start;
  long units = 0;
  while (i < stop) {
    std::size_t next = i;
    const char32_t cp = cp866::decode_utf8(utf8, next);
    units += cp >= kFirstBeyondBasicPlane ? 2 : 1;
    // A character of two units at column 0 is not passed for position 1, so i stays at its first
    // byte.
    if (units > position.character) break;
    i = next;
  }
  return i;
}

void replace_range(std::string& utf8, const Range& range, std::string_view new_text) {
  const std::size_t start = utf8_offset(utf8, range.start);
  // Both offsets are found before the text changes; a reversed range becomes an insertion at its
  // start.
  const std::size_t end = std::max(start, utf8_offset(utf8, range.end));
  utf8.replace(start, end - start, new_text);
}

}  // namespace vur::lsp
