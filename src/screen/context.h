// What a command works with: the console and the fact store, owned by the application object.
#pragma once

#include <filesystem>
#include <vector>

#include "engine/kb/fact_store.h"
#include "screen/console.h"

namespace vur {

struct Context {
  Console& console;
  FactStore& store;
  // Directories where the help file is looked up after the current directory.
  std::vector<std::filesystem::path> data_dirs;
};

}  // namespace vur
