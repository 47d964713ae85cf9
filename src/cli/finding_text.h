// Pieces of finding texts shared by the checks.
#pragma once

#include <string>
#include <string_view>

namespace vur::cli {

// The text in double quotes, with a newline, a quote and a backslash written as in a rule file
// and a carriage return as \r, so that one finding stays one line of a terminal.
std::string shown(std::string_view text);

}  // namespace vur::cli
