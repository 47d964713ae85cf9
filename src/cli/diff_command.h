// vurshell diff OLD.rul NEW.rul [CASE...] [--json]: what changed between two versions of a rule
// set, and with cases, which results changed.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace vur::cli {

inline constexpr int kDiffSame = 0;
inline constexpr int kDiffChanged = 1;
inline constexpr int kDiffInputError = 2;

// args: what follows the word "diff".
int run_diff(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err);

}  // namespace vur::cli
