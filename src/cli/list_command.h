// vurshell list FILE.rul: the listing of the rule set, as the viewer shows it, on stdout.
#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace vur::cli {

// 0 after the listing; 2 when the file cannot be read or a line of it is malformed (nothing is
// listed then).
int run_list(const std::string& file, std::ostream& out, std::ostream& err);
// The same, "-" naming in.
int run_list(const std::string& file, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace vur::cli
