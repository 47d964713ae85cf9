/*
 * Turns the rules in memory into rule file text once, then offers that text to a list of
 * directories until one takes it. The outcome, with each failed try, collects in a RuleRescue,
 * whose report() later words it for standard error. Failed writes are recorded rather than thrown,
 * so one bad directory does not end the rescue.
 */
#include "screen/menu/hangup_save.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <system_error>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/new_file.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"
#include "screen/menu/unsaved_rules.h"

namespace vur {

namespace {

// Falls back to the path as given when it cannot be made absolute, so a message still names the
// file.
std::string absolute_text(const std::filesystem::path& path) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  return (ec ? path : absolute).string();
}

}  // namespace

std::vector<std::filesystem::path> hangup_save_dirs() {
  std::vector<std::filesystem::path> dirs{"."};
  const char* home = std::getenv("HOME");
  // An empty HOME is skipped like an unset one: joined with the stem it would only name the
  // current directory again.
  if (home != nullptr && *home != '\0') dirs.emplace_back(home);
  return dirs;
}

RuleRescue save_after_hangup(const FactStore& store, bool unsaved,
                             const std::vector<std::filesystem::path>& dirs, FileSystem& files) {
  RuleRescue rescue;
  // An empty store counts as nothing unsaved, whatever the caller passed, so no empty rule file is
  // made.
  rescue.unsaved = unsaved && !store.empty();
  if (!rescue.unsaved) return rescue;
  std::string bytes;
  try {
    bytes = format_facts(store);
  } catch (const std::bad_alloc&) {
    // No directory can help: the text of the rules cannot be made at all.
    rescue.failures.emplace_back("Не удается записать набор правил: "_cp + out_of_memory_text());
    return rescue;
  }
  for (const auto& dir : dirs) {
    const std::filesystem::path stem =
        dir == "." ? std::filesystem::path(kHangupSaveStem) : dir / kHangupSaveStem;
    try {
      // A file of an earlier rescue may not have been looked at yet: it is never replaced.
      rescue.saved = write_new_file(stem, kRuleFileSuffix, bytes, files);
      return rescue;
    } catch (const PlatformError& error) {
      rescue.failures.push_back(error);
    } catch (const std::exception& error) {
      // Whatever goes wrong here, the next directory still gets its chance.
      rescue.failures.emplace_back(cp866::from_utf8(error.what()), 0,
                                   from_fs_path(std::filesystem::path(stem) += kRuleFileSuffix));
    }
  }
  return rescue;
}

RuleRescue rescue_unsaved_rules(const Context& ctx) {
  return save_after_hangup(ctx.store, has_unsaved_rules(ctx));
}

std::string RuleRescue::report() const {
  if (!unsaved) return "vurshell: несохраненных правил нет, файл с ними не записан\n";
  std::string lines;
  for (const PlatformError& failure : failures) {
    // A failure without a file name, such as memory running out while the text was made, gets a
    // line without a path.
    if (failure.file().empty()) {
      lines += "vurshell: правила не удалось сохранить: " + cp866::to_utf8(failure.cause()) + "\n";
      continue;
    }
    lines += "vurshell: правила не удалось сохранить в файле " +
             absolute_text(to_fs_path(failure.file())) + ": " + cp866::to_utf8(failure.cause()) +
             "\n";
  }
  if (saved)
    lines += "vurshell: правила сохранены в файле " + absolute_text(*saved) + "\n";
  else
    lines += "vurshell: правила сохранить не удалось\n";
  return lines;
}

}  // namespace vur
