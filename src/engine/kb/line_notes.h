// What a check of a rule file learns from its reading beyond the facts themselves: the lines the
// loader refuses, the line each record of the rule set comes from, and text after a fact that
// the loader passes over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform_error.h"

namespace vur {

struct LineNotes {
  // Every refused line in file order, each with its own line number: a malformed line, or a
  // line of a UTF-8 file with a character that has no CP866 form.
  std::vector<PlatformError> refused;
  // The line of each record of these tables, in table order.
  std::vector<std::uint32_t> vur_lines;
  std::vector<std::uint32_t> terminal_lines;
  std::vector<std::uint32_t> hypothesis_lines;
  std::vector<std::uint32_t> define_lines;

  // What follows a fact on its line when that is more than blanks.
  struct Tail {
    long line = 0;
    std::string start;    // its first kShownBytes bytes (CP866)
    bool longer = false;  // more bytes follow them
  };
  static constexpr std::size_t kShownBytes = 40;
  std::vector<Tail> tails;

  // Takes in the notes of the lines that follow these, numbered from 1 as their own.
  void append(LineNotes&& later, long lines_before);
};

}  // namespace vur
