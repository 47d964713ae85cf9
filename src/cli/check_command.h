// vurshell check FILE.rul...: the findings of each file, one line each, and a summary.
#pragma once

#include <istream>
#include <ostream>
#include <span>
#include <string>

#include "cli/check_findings.h"

namespace vur::cli {

inline constexpr int kCheckClean = 0;       // no errors; warnings allowed
inline constexpr int kCheckErrors = 1;      // some file has errors
inline constexpr int kCheckUnreadable = 2;  // some file could not be read

// What follows "vurshell check" on its command line.
inline constexpr const char* kCheckSynopsis = "FILE.rul... [--answers FILE] [--json]";

// "FILE:LINE: ошибка: TEXT" or "FILE:LINE: предупреждение: TEXT", UTF-8.
std::string finding_line(const std::string& file, const Finding& finding);

// args: the file names and options as typed (--json: one JSON document; --answers FILE: check
// the answers file against the one rule file too). Findings go to out, files that cannot be
// read and mistakes on the command line to err (status 2).
int run_check(std::span<const std::string> args, std::istream& in, std::ostream& out,
              std::ostream& err);
// The same with nothing on standard input.
int run_check(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace vur::cli
