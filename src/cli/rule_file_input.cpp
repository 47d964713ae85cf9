#include "cli/rule_file_input.h"

#include <filesystem>

#include "engine/kb/rul_file.h"
#include "platform/any_file_read.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"

namespace vur::cli {

std::optional<RuleFileText> read_rule_file(const std::string& name, std::ostream& err) {
  const std::string shown = cp866::from_utf8(name);
  std::string bytes;
  try {
    bytes = read_any_file(std::filesystem::path(name), shown);
  } catch (const OutOfMemoryError&) {
    throw;  // memory, not the file: ends the command (cli_main)
  } catch (const PlatformError& error) {
    err << "vurshell: " << name << ": " << cp866::to_utf8(error.cause()) << '\n';
    return std::nullopt;
  }
  try {
    return RuleFileText{rule_file_text(std::move(bytes), shown), std::nullopt};
  } catch (const OutOfMemoryError&) {
    throw;  // memory, not the file: ends the command (cli_main)
  } catch (const PlatformError& error) {
    return RuleFileText{{}, error};
  }
}

}  // namespace vur::cli
