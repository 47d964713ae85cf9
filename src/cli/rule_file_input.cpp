#include "cli/rule_file_input.h"

#include <filesystem>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"

namespace vur::cli {

std::optional<std::string> read_rule_file(const std::string& name, std::ostream& err) {
  try {
    return rule_file_text(read_file_at(std::filesystem::path(name), cp866::from_utf8(name)));
  } catch (const PlatformError& error) {
    err << "vurshell: " << name << ": " << cp866::to_utf8(error.cause()) << '\n';
    return std::nullopt;
  }
}

}  // namespace vur::cli
