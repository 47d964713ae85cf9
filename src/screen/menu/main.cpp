#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/cli_main.h"
#include "engine/kb/fact_store.h"
#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"
#include "screen/console.h"
#include "screen/context.h"
#include "screen/curses_terminal.h"
#include "screen/menu/hangup_save.h"
#include "screen/menu/main_menu.h"

namespace {

constexpr int kUsageError = 2;

void print_usage(std::FILE* out) {
  std::fputs(
      "Usage: vurshell [FILE.rul | --help | --version]\n"
      "       vurshell consult FILE.rul [--answers FILE] [--how] [--json]\n"
      "\n"
      "An expert-system shell with rules and certainty factors on an 80x25 text screen.\n"
      "Started without arguments it opens the main menu; it needs a terminal of at least\n"
      "80 columns and 25 lines. Rule sets (*.rul) are picked from the current directory.\n"
      "\n"
      "Экспертная оболочка: запустите без параметров в терминале размером не меньше 80x25.\n"
      "\n"
      "  FILE.rul   open the main menu with this rule set loaded\n"
      "             e.g. vurshell car.rul\n"
      "  consult    consult a rule set without the screen: questions on stderr, answers\n"
      "             from stdin or --answers, results on stdout (see vurshell consult --help)\n"
      "             e.g. printf 'да\\nнет\\n' | vurshell consult car.rul --how\n"
      "  --help     show this text\n"
      "  --version  show the version\n",
      out);
}

// Where the help file may be: the directory named by VURSHELL_DATA_DIR, beside an installed
// binary, in the configured install directory, and, for a binary in its build directory (one
// that holds a CMake cache), the copy the build keeps there.
std::vector<std::filesystem::path> data_dirs(const char* argv0) {
  std::vector<std::filesystem::path> dirs;
  if (const char* named = std::getenv("VURSHELL_DATA_DIR"); named != nullptr && *named != '\0')
    dirs.emplace_back(named);
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  const bool located = !ec && exe.has_parent_path();
  if (located) dirs.push_back((exe.parent_path() / ".." / "share" / "vurshell").lexically_normal());
  dirs.emplace_back(VUR_INSTALL_DATA_DIR);
  if (located && std::filesystem::exists(exe.parent_path() / "CMakeCache.txt", ec))
    dirs.push_back(exe.parent_path() / "share" / "vurshell");
  return dirs;
}

std::string error_text(const std::exception& error) {
  if (const auto* platform = dynamic_cast<const vur::PlatformError*>(&error))
    return vur::cp866::to_utf8(platform->cause());
  return error.what();
}

// How a run that did not end through the menu ended.
struct AbnormalEnd {
  int status = 1;
  std::string error;  // UTF-8; empty after a hang-up or SIGTERM
  std::optional<std::filesystem::path> saved;
  std::string save_error;  // UTF-8
};

// Said on stderr once the terminal is given back.
int report(const AbnormalEnd& end) {
  if (!end.error.empty()) std::fprintf(stderr, "vurshell: %s\n", end.error.c_str());
  if (end.saved) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(*end.saved, ec);
    std::fprintf(stderr, "vurshell: правила сохранены в файле %s\n",
                 (ec ? *end.saved : absolute).string().c_str());
  } else if (!end.save_error.empty()) {
    std::fprintf(stderr, "vurshell: правила не удалось сохранить: %s\n", end.save_error.c_str());
  }
  return end.status;
}

int run(const char* argv0, const std::optional<std::string>& rule_file) {
  vur::FactStore store;
  AbnormalEnd end;
  {
    vur::CursesTerminal terminal;
    vur::Console console(terminal);
    vur::Context ctx{console, store, data_dirs(argv0)};
    try {
      vur::run_shell(ctx, rule_file);
      return 0;
    } catch (const vur::TerminalClosed& closed) {
      end.status = 128 + (closed.signal_number() > 0 ? closed.signal_number() : SIGHUP);
    } catch (const std::exception& error) {
      // An error nothing else handled: the rules in memory are still kept.
      end.error = error_text(error);
    }
    try {
      end.saved = vur::save_after_hangup(store);
    } catch (const vur::PlatformError& error) {
      end.save_error = vur::cp866::to_utf8(error.cause());
    }
  }
  return report(end);
}

}  // namespace

int main(int argc, char** argv) {
  if (auto status = vur::cli::run_command_line(argc, argv)) return *status;
  std::optional<std::string> rule_file;
  if (argc == 2 && argv[1][0] != '-' && argv[1][0] != '\0') {
    rule_file = vur::from_fs_path(argv[1]);
  } else if (argc > 1) {
    const std::string_view arg = argv[1];
    if (argc == 2 && arg == "--help") {
      print_usage(stdout);
      return 0;
    }
    if (argc == 2 && arg == "--version") {
      std::printf("vurshell %s\n", VUR_VERSION);
      return 0;
    }
    if (argc == 2)
      std::fprintf(stderr, "vurshell: unknown argument '%s'\n", argv[1]);
    else
      std::fputs("vurshell: too many arguments\n", stderr);
    print_usage(stderr);
    return kUsageError;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs(
        "vurshell: standard input and output must be a terminal (80x25 or larger)\n"
        "vurshell: запустите программу в терминале\n",
        stderr);
    return kUsageError;
  }
  try {
    return run(argv[0], rule_file);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vurshell: %s\n", error_text(error).c_str());
  }
  return 1;
}
