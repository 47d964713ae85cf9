// vurshell test FILE.rul CASE... [--json] [--update] [--coverage]: every case consulted without
// a question asked, and what differs from its expectations.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace vur::cli {

inline constexpr int kTestsPassed = 0;
inline constexpr int kTestFailed = 1;
inline constexpr int kTestInputError = 2;  // bad arguments, a file unreadable or malformed

// args: what follows the word "test".
int run_test(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
             std::ostream& err);

}  // namespace vur::cli
