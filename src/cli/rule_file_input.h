// Rule files named on the command line, read as the loader reads them.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "platform/platform_error.h"

namespace vur::cli {

// What a rule file holds: its CP866 text, or the refusal of a UTF-8 file with a character that
// has no CP866 form (its line and column in the cause).
struct RuleFileText {
  std::string text;
  std::optional<PlatformError> refused;
};

// None, with the reason on err, when the file cannot be read. name: as given on the command line.
std::optional<RuleFileText> read_rule_file(const std::string& name, std::ostream& err);

}  // namespace vur::cli
