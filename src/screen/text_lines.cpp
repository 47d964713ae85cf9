/*
 * Takes a text apart into lines, puts lines together again, and finds the line and byte of an
 * offset. Splitting and finding scan for LF alike and leave out the CR of a CR LF through one
 * helper, so a place fits the lines that split_lines gives.
 */
#include "screen/text_lines.h"

#include <algorithm>

namespace vur {

namespace {

// The length of a line's content that ends (exclusive) at the LF at index lf.
std::size_t content_end(std::string_view text, std::size_t line_start, std::size_t lf) {
  // The first test keeps an LF at index 0 from reading the byte before the text.
  return lf > line_start && text[lf - 1] == '\r' ? lf - 1 : lf;
}

}  // namespace

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      return lines;
    }
    lines.emplace_back(text.substr(start, content_end(text, start, lf) - start));
    start = lf + 1;
  }
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += lines[i];
  }
  return text;
}

TextPlace place_of_offset(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  TextPlace place;
  std::size_t start = 0;
  for (;;) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos || lf >= offset) {
      std::size_t end = lf == std::string_view::npos ? text.size() : content_end(text, start, lf);
      place.byte = std::min(offset, end) - start;
      return place;
    }
    ++place.line;
    start = lf + 1;
  }
}

}  // namespace vur
