// The check of the fuzz targets: a broken property prints what broke and aborts, so libFuzzer
// keeps the input as a finding.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vur::fuzz {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

}  // namespace vur::fuzz
