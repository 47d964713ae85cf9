// A temporary directory (below $TMPDIR, else /tmp) removed with everything in it at the end.
#pragma once

#include <string>

namespace vur::bench {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace vur::bench
