// What a command works with: the console and the fact store, owned by the application object.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/kb/fact_store.h"
#include "platform/system_services.h"
#include "screen/console.h"
#include "screen/rule_set_mark.h"

namespace vur {

struct Context {
  Console& console;
  FactStore& store;
  // Directories where the help file is looked up after the current directory.
  std::vector<std::filesystem::path> data_dirs;
  // The rule set as last loaded or saved; a fresh store is its own mark.
  RuleSetMark kept_rules = mark_of(store);
  // Rule files that failed to load or add, as they were then. A save does not replace one of
  // them: what is in memory is not that file, and the file would be lost.
  std::vector<FileIdentity> unloaded_files{};
};

}  // namespace vur
