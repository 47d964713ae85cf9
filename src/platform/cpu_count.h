// How many threads the machine runs at once for this program.
#pragma once

namespace vur {

// The processors this process may run on (a process bound to some of them by taskset or a
// container counts only those); at least 1.
unsigned usable_processors();

}  // namespace vur
