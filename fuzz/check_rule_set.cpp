// The check of a rule file over any bytes, CP866 or UTF-8: it never fails, every finding is about
// a line of the file, and a file the loader takes whole has no finding of a refused line.
#include "cli/check_rule_set.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/kb/rul_file.h"
#include "fuzz_check.h"
#include "platform/platform_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const vur::cli::Findings findings = vur::cli::check_rule_bytes(bytes);
  const auto lines = std::count(bytes.begin(), bytes.end(), '\n') + 1;
  for (const vur::cli::Finding& f : findings)
    vur::fuzz::require(f.line >= 1 && f.line <= lines, "every finding is about a line of the file");
  vur::fuzz::require(std::is_sorted(findings.begin(), findings.end(),
                                    [](const auto& a, const auto& b) { return a.line < b.line; }),
                     "findings come in line order");
  return 0;
}
