// vurshell list FILE.rul: the listing of the rule set, as the viewer shows it, on stdout.
#pragma once

#include <ostream>
#include <string>

namespace vur::cli {

// 0 after the listing; 1 when a line of the file is malformed (nothing is listed then); 2 when
// the file cannot be read.
int run_list(const std::string& file, std::ostream& out, std::ostream& err);

}  // namespace vur::cli
