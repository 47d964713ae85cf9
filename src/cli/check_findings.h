// What the check of a rule file finds: one finding per line of its report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vur::cli {

enum class Severity : std::uint8_t { error, warning };

struct Finding {
  long line = 0;  // 1-based line of the file the finding is about
  Severity severity = Severity::warning;
  std::string text;  // CP866
  bool operator==(const Finding&) const = default;
};

using Findings = std::vector<Finding>;

}  // namespace vur::cli
