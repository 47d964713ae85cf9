// The exit status every command of the command line shares for memory it could not get.
#pragma once

namespace vur::cli {

// The process could not get the memory the command needed (or a consultation was stopped
// before it would take more than the process may).
inline constexpr int kExitOutOfMemory = 4;

}  // namespace vur::cli
