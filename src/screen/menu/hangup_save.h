// When the terminal goes away or the program is told to stop, the rule set in memory is kept in a
// file instead of being lost.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "engine/kb/fact_store.h"

namespace vur {

// The file written is vurshell-saved.rul, or vurshell-saved-1.rul, -2 and so on when that exists.
inline constexpr const char* kHangupSaveStem = "vurshell-saved";
inline constexpr const char* kRuleFileSuffix = ".rul";

// Where the rule set is saved: the current directory, then the home directory.
std::vector<std::filesystem::path> hangup_save_dirs();

// Writes a non-empty store as a new rule file (never over an existing one) into the first of
// dirs that takes it, and returns the path written; none for an empty store. Throws PlatformError
// (the last failure) when no directory takes it.
std::optional<std::filesystem::path> save_after_hangup(
    const FactStore& store, const std::vector<std::filesystem::path>& dirs = hangup_save_dirs());

}  // namespace vur
