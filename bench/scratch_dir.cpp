/*
 * Ties a uniquely named directory's life to an object through mkdtemp and remove_all.
 */
#include "scratch_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

namespace vur::bench {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vurbench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary directory: " + pattern);
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace vur::bench
