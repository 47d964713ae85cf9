// The most memory an operation holds at once, measured in a process of its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vur::bench {

// Starts this benchmark program afresh to run one operation on files (see run_peak_child) and
// returns how far that process's resident set rose above its size just before the operation
// (its VmHWM after the operation less its VmRSS before, the kernel's high-water mark being reset
// through /proc/self/clear_refs in between). A fresh process has no freed heap of earlier work
// that the operation could reuse unseen. Throws when the child fails.
//   {"load", FILE}        reading the rule file
//   {"save", FILE, OUT}   saving the rule set of FILE (read before the measure begins) to OUT
//   {"check", FILE}       every check of the command line over FILE
std::size_t peak_growth_bytes(const std::vector<std::string>& operation);

// In a process started by peak_growth_bytes: runs the operation and returns the exit status.
// None when the program was not started so.
std::optional<int> run_peak_child(int argc, char** argv);

}  // namespace vur::bench
