// Pieces of finding texts shared by the checks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp866.h"

namespace vur::cli {

// The text in double quotes, with a newline, a quote and a backslash written as in a rule file
// and a carriage return as \r, so that one finding stays one line of a terminal.
std::string shown(std::string_view text);
void append_shown(std::string& out, std::string_view text);

void append_number(std::string& out, std::uint64_t number);

// A UTF-8 literal's CP866 bytes as a view of storage made at compile time: for texts put
// together often, where the string that _cp makes would be one more allocation each time.
template <cp866::detail::Utf8Literal L>
constexpr std::string_view operator""_cpv() {
  const auto& v = cp866::detail::Storage<L>::value;
  return {v.bytes.data(), v.size};
}

}  // namespace vur::cli
