// A file-size limit (ulimit -f, RLIMIT_FSIZE) must end no program: by default the kernel kills a
// process whose write passes it. With the signal ignored that write fails with EFBIG instead, and
// the save that made it fails the way it does on a full disk (its temporary removed, the file it
// would replace left as it was, the program going on).
#pragma once

namespace vur {

// Called once at start-up, before any thread is started. Programs started from here get the
// default handling back (see run_program).
void ignore_file_size_signal();

}  // namespace vur
