#include "screen/menu/screen_program.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <system_error>

#include "engine/kb/fact_store.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"
#include "screen/console.h"
#include "screen/context.h"
#include "screen/curses_terminal.h"
#include "screen/menu/hangup_save.h"
#include "screen/menu/main_menu.h"

namespace vur {

namespace {

constexpr int kUsageError = 2;

std::string error_text(const std::exception& error) {
  if (const auto* platform = dynamic_cast<const PlatformError*>(&error))
    return cp866::to_utf8(platform->cause());
  if (dynamic_cast<const std::bad_alloc*>(&error)) return cp866::to_utf8(out_of_memory_text());
  return error.what();
}

// How a run that did not end through the menu ended.
struct AbnormalEnd {
  int status = 1;
  std::string error;  // UTF-8; empty after a hang-up, SIGTERM or SIGINT
  std::optional<RuleRescue> rescue;
  std::string rescue_error;  // UTF-8: why no rescue could even be tried
  // The editor's unsaved text.
  std::optional<std::filesystem::path> text_saved;
  std::string text_error;  // UTF-8
  // The user left at a notice of the terminal, having said to go on without saving.
  bool rules_dropped = false;
};

std::string absolute_text(const std::filesystem::path& path) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  return (ec ? path : absolute).string();
}

// Said on stderr once the terminal is given back.
int report(const AbnormalEnd& end) {
  if (!end.error.empty()) std::fprintf(stderr, "vurshell: %s\n", end.error.c_str());
  if (end.text_saved) {
    std::fprintf(stderr, "vurshell: текст из редактора сохранен в файле %s\n",
                 absolute_text(*end.text_saved).c_str());
  } else if (!end.text_error.empty()) {
    std::fprintf(stderr, "vurshell: текст из редактора не удалось сохранить: %s\n",
                 end.text_error.c_str());
  }
  if (end.rescue) std::fputs(end.rescue->report().c_str(), stderr);
  if (!end.rescue_error.empty())
    std::fprintf(stderr, "vurshell: правила не удалось сохранить: %s\n", end.rescue_error.c_str());
  return end.status;
}

int run(const std::optional<std::string>& rule_file,
        const std::vector<std::filesystem::path>& data_dirs) {
  FactStore store;
  AbnormalEnd end;
  {
    CursesTerminal terminal;
    Console console(terminal);
    Context ctx{console, store, data_dirs};
    try {
      run_main_menu(ctx, rule_file);
      return 0;
    } catch (const TerminalClosed& closed) {
      end.rules_dropped = closed.is_left_by_user();
      end.status = end.rules_dropped
                       ? 0
                       : 128 + (closed.signal_number() > 0 ? closed.signal_number() : SIGHUP);
      end.text_saved = closed.text_rescued();
      end.text_error = closed.text_lost();
    } catch (const std::exception& error) {
      // An error nothing else handled: the rules in memory are still kept.
      end.error = error_text(error);
    }
    if (!end.rules_dropped) {
      try {
        end.rescue = rescue_unsaved_rules(ctx);
      } catch (const std::exception& error) {
        end.rescue_error = error_text(error);
      }
    }
  }
  return report(end);
}

}  // namespace

int run_screen_program(const std::optional<std::string>& rule_file,
                       const std::vector<std::filesystem::path>& data_dirs) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs(
        "vurshell: standard input and output must be a terminal (80x25 or larger)\n"
        "vurshell: запустите программу в терминале\n",
        stderr);
    return kUsageError;
  }
  if (const auto why = why_terminal_cannot_draw()) {
    std::fputs(why->c_str(), stderr);
    return kUsageError;
  }
  try {
    return run(rule_file, data_dirs);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vurshell: %s\n", error_text(error).c_str());
  }
  return 1;
}

}  // namespace vur
