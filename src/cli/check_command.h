// vurshell check FILE.rul...: the findings of each file, one line each, and a summary.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "cli/check_findings.h"

namespace vur::cli {

inline constexpr int kCheckClean = 0;       // no errors; warnings allowed
inline constexpr int kCheckErrors = 1;      // some file has errors
inline constexpr int kCheckUnreadable = 2;  // some file could not be read

// "FILE:LINE: ошибка: TEXT" or "FILE:LINE: предупреждение: TEXT", UTF-8.
std::string finding_line(const std::string& file, const Finding& finding);

// args: the file names. Findings go to out, files that cannot be read to err.
int run_check(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace vur::cli
