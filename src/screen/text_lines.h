// A text as lines: split once at CR LF or LF, joined again with CR LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vur {

// The lines of a text whose lines end in CR LF or LF (a lone CR is an ordinary character). There
// is always at least one line; a text that ends with a line end has an empty last line, so that
// join_lines gives the text back.
std::vector<std::string> split_lines(std::string_view text);

// The lines with CR LF between them (none after the last).
std::string join_lines(const std::vector<std::string>& lines);

struct TextPlace {
  std::size_t line = 0;
  std::size_t byte = 0;  // index in the line; the line's size is its end
  bool operator==(const TextPlace&) const = default;
};

// The place of a byte offset of the text in split_lines(text). An offset on a line end is the end
// of that line; one past the text is the end of the last line.
TextPlace place_of_offset(std::string_view text, std::size_t offset);

}  // namespace vur
