// When the terminal goes away or the program is told to stop, rules that were never saved are
// kept in a file instead of being lost. Called on the thread that ran the menu, once it is left.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/kb/fact_store.h"
#include "platform/file_system.h"
#include "platform/platform_error.h"
#include "screen/context.h"

namespace vur {

// The file written is vurshell-saved.rul, or vurshell-saved-1.rul, -2 and so on when that exists.
inline constexpr const char* kHangupSaveStem = "vurshell-saved";
inline constexpr const char* kRuleFileSuffix = ".rul";

// Where the rule set is saved: the current directory, then the home directory.
std::vector<std::filesystem::path> hangup_save_dirs();

// What became of the rules in memory when the program was stopped.
struct RuleRescue {
  bool unsaved = false;                        // else nothing was written
  std::optional<std::filesystem::path> saved;  // the file written
  // Each directory that did not take the file, in the order tried: the name and the reason.
  // Nothing of such a try is left on the disk.
  std::vector<PlatformError> failures;
  // What the rescue did, as lines for standard error (UTF-8): the failures, then the file
  // written or that none could be, or that nothing was unsaved and so no file was written.
  std::string report() const;
};

// Writes a non-empty store as a new rule file (never over an existing one) into the first of
// dirs that takes it; unsaved tells whether it is worth a file at all.
RuleRescue save_after_hangup(const FactStore& store, bool unsaved,
                             const std::vector<std::filesystem::path>& dirs = hangup_save_dirs(),
                             FileSystem& files = real_file_system());

// The same for the rules of the shell, written only when they differ from those last loaded or
// saved (see has_unsaved_rules).
RuleRescue rescue_unsaved_rules(const Context& ctx);

}  // namespace vur
