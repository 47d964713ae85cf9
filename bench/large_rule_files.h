// The million-fact rule set in memory and saved in both encodings, with an answers file that
// answers every question its consultation can ask; made once for the whole run, in a scratch
// directory removed at the end.
#pragma once

#include <string>

#include "engine/kb/fact_store.h"
#include "scratch_dir.h"

namespace vur::bench {

struct LargeFiles {
  LargeFiles();
  ScratchDir dir;
  FactStore store;
  std::string cp866;
  std::string utf8;
  std::string answers;  // UTF-8: every terminal node, then every variable the formulas read
};

LargeFiles& large_files();

}  // namespace vur::bench
