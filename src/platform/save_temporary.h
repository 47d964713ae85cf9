// The hidden file a save writes before it takes its target's place, named
// .vur-PID-XXXXXX-NAME.tmp: the id of the writing process, six random letters or digits, and the
// target's name (cut where the whole would be longer than a file name may be). The writer holds
// a lock on it for as long as it has it open. A save killed before its rename leaves its
// temporary behind; a later save into the same directory removes those whose writer is gone.
//
// Every function here may be called from several threads at once (with a file system that
// allows it, as the real one does).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/file_system.h"

namespace vur {

struct SaveTemporary {
  std::filesystem::path path;
  int fd = -1;  // open for writing, locked where the file system has locks
};

// Creates a new temporary in dir for the target of the given file name, with the permission
// bits mode (less the umask), and opens and locks it. Returns 0 or the errno value of the
// failure; nothing is left behind then.
int create_save_temporary(FileSystem& files, const std::filesystem::path& dir,
                          std::string_view target_name, mode_t mode, SaveTemporary& out);

// The writer's process id when the file name has the temporaries' form exactly.
std::optional<pid_t> save_temporary_writer(std::string_view file_name);

// Removes each temporary of that form from dir whose writer is gone: no process of its id runs on
// this machine and no one holds its lock. Both must hold: the name is made before the lock is
// taken, and a process in another pid namespace looks gone. Leaves every other file alone, a
// temporary of another user too. Never fails: what cannot be looked at stays.
void remove_stale_save_temporaries(FileSystem& files, const std::filesystem::path& dir);

}  // namespace vur
