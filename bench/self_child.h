// Work done in a fresh copy of this benchmark program, which reports a result of fixed size
// through a pipe: the copy holds nothing of the large rule sets this program has made, so what
// it measures of memory is its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vur::bench {

// Starts this program with the flag, the pipe's number and the arguments, and reads size bytes
// of result into result. Throws when it cannot start, reports less, or exits with other than 0.
void run_self_child(const char* flag, const std::vector<std::string>& args, void* result,
                    std::size_t size);

template <class Result>
Result self_child_result(const char* flag, const std::vector<std::string>& args) {
  Result result{};
  run_self_child(flag, args, &result, sizeof result);
  return result;
}

// In a copy started by run_self_child with this flag: the pipe to report through and the
// arguments; none when this program was not started so.
struct SelfChild {
  int report_fd;
  std::vector<std::string> args;
};
std::optional<SelfChild> self_child_of(int argc, char** argv, const char* flag);

// Writes the result to the pipe; the exit status for the copy.
int report_to_parent(const SelfChild& child, const void* result, std::size_t size);

// Pointers to the words, ended by a null one, as exec and spawn take them.
std::vector<char*> argument_pointers(std::vector<std::string>& words);

}  // namespace vur::bench
