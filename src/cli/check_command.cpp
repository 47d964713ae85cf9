#include "cli/check_command.h"

#include <algorithm>

#include "cli/check_rule_set.h"
#include "cli/rule_file_input.h"
#include "platform/cp866.h"

namespace vur::cli {

std::string finding_line(const std::string& file, const Finding& finding) {
  return file + ':' + std::to_string(finding.line) + ": " +
         (finding.severity == Severity::error ? "ошибка: " : "предупреждение: ") +
         cp866::to_utf8(finding.text);
}

int run_check(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::size_t errors = 0, warnings = 0, unreadable = 0;
  for (const std::string& file : args) {
    auto read = read_rule_file(file, err);
    if (!read) {
      ++unreadable;
      continue;
    }
    // A file the loader refuses as a whole gives that one finding.
    const Findings findings =
        read->refused ? Findings{{read->refused->line(), Severity::error, read->refused->cause()}}
                      : check_rule_text(std::move(read->text));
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
