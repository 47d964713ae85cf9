// Rule files named on the command line, read as the loader reads them.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace vur::cli {

// The CP866 text of the file; none, with the reason on err, when it cannot be read.
// name: as given on the command line.
std::optional<std::string> read_rule_file(const std::string& name, std::ostream& err);

}  // namespace vur::cli
