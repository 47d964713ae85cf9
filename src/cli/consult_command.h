// vurshell consult FILE.rul [--answers FILE] [--how] [--json]: a whole consultation without the
// screen.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace vur::cli {

inline constexpr int kConsultDone = 0;
inline constexpr int kConsultRuleFileError = 2;  // the rule file cannot be read or has a bad line
inline constexpr int kConsultUsageError = 2;     // bad arguments or a bad answers file
inline constexpr int kConsultInputEnded = 3;     // the input ended with a question open
inline constexpr int kConsultOutOfMemory = kExitOutOfMemory;  // stopped for lack of memory

// args: what follows the word "consult". Results go to out; questions, explanations, warnings
// and errors to err; typed answers come from in, and are repeated on err when echo is set.
int run_consult(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, bool echo = false);

}  // namespace vur::cli
