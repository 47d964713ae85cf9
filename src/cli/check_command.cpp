#include "cli/check_command.h"

#include <algorithm>
#include <filesystem>

#include "cli/check_rule_set.h"
#include "platform/cp866.h"
#include "platform/file_names.h"

namespace vur::cli {

std::string finding_line(const std::string& file, const Finding& finding) {
  return file + ':' + std::to_string(finding.line) + ": " +
         (finding.severity == Severity::error ? "ошибка: " : "предупреждение: ") +
         cp866::to_utf8(finding.text);
}

int run_check(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::size_t errors = 0, warnings = 0, unreadable = 0;
  for (const std::string& file : args) {
    ReadRuleSet read;
    try {
      read_rule_file_into(from_fs_path(std::filesystem::path(file)), read);
    } catch (const PlatformError& error) {
      err << "vurshell: " << file << ": " << cp866::to_utf8(error.cause()) << '\n';
      ++unreadable;
      continue;
    }
    const Findings findings = check_read_rule_set(read);
    for (const Finding& finding : findings) {
      out << finding_line(file, finding) << '\n';
      ++(finding.severity == Severity::error ? errors : warnings);
    }
  }
  out << "Проверено файлов: " << args.size() - unreadable << ", ошибок: " << errors
      << ", предупреждений: " << warnings;
  if (unreadable != 0) out << ", не прочитано файлов: " << unreadable;
  out << '\n';
  if (unreadable != 0) return kCheckUnreadable;
  return errors != 0 ? kCheckErrors : kCheckClean;
}

}  // namespace vur::cli
