/*
 * Appends quoted, escaped text and decimal numbers to a string the caller owns, so a finding's
 * text can grow piece by piece.
 */
#include "cli/finding_text.h"

#include <charconv>

namespace vur::cli {

std::string shown(std::string_view text) {
  std::string out;
  append_shown(out, text);
  return out;
}

void append_shown(std::string& out, std::string_view text) {
  out += '"';
  std::size_t plain = 0;  // start of the run of bytes not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\n' && c != '\r' && c != '"' && c != '\\') continue;
    // For a"b the quote at index 1 first copies a, then adds its escape and moves plain to 2, so
    // the append after the loop adds b.
    out.append(text.substr(plain, i - plain));
    out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '"' ? "\\\"" : "\\\\";
    plain = i + 1;
  }
  out.append(text.substr(plain));
  out += '"';
}

void append_number(std::string& out, std::uint64_t number) {
  // The largest 64-bit value has 20 digits, so to_chars cannot run out of room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  out.append(digits, end);
}

}  // namespace vur::cli
