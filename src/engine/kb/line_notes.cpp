#include "engine/kb/line_notes.h"

#include <algorithm>
#include <iterator>

namespace vur {

namespace {

void append_lines(std::vector<std::uint32_t>& to, const std::vector<std::uint32_t>& from,
                  long lines_before) {
  const auto offset = static_cast<std::uint32_t>(lines_before);
  // Grown by half again at least, not to the size alone: the notes of a file read in many
  // pieces are joined piece by piece, and a vector grown by each piece's lines only would be
  // copied whole for every piece.
  const std::size_t size = to.size() + from.size();
  if (size > to.capacity()) to.reserve(std::max(size, to.capacity() + to.capacity() / 2));
  for (std::uint32_t line : from) to.push_back(line + offset);
}

}  // namespace

void LineNotes::append(LineNotes&& later, long lines_before) {
  if (lines_before == 0 && refused.empty() && vur_lines.empty() && terminal_lines.empty() &&
      hypothesis_lines.empty() && define_lines.empty() && tails.empty()) {
    *this = std::move(later);
    later = LineNotes{};
    return;
  }
  for (PlatformError& e : later.refused)
    refused.emplace_back(e.cause(), e.number(), e.file(), e.line() + lines_before);
  append_lines(vur_lines, later.vur_lines, lines_before);
  append_lines(terminal_lines, later.terminal_lines, lines_before);
  append_lines(hypothesis_lines, later.hypothesis_lines, lines_before);
  append_lines(define_lines, later.define_lines, lines_before);
  for (Tail& t : later.tails)
    tails.push_back({t.line + lines_before, std::move(t.start), t.longer});
  later = LineNotes{};
}

}  // namespace vur
