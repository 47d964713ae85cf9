/*
 * Decides from the arguments which mode of the program runs, and turns the way a menu run ends
 * into an exit status and messages on standard error. The lsp, serve and command-line modes are
 * tried first, and a status from one of them ends the program. Otherwise the full-screen menu
 * starts, provided both standard streams are terminals. What ended a menu run abnormally is
 * gathered in an AbnormalEnd while the terminal object still exists and printed after it is gone.
 */
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/cli_main.h"
#include "engine/kb/fact_store.h"
#include "lsp/lsp_command.h"
#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"
#include "screen/console.h"
#include "screen/context.h"
#include "screen/curses_terminal.h"
#include "screen/menu/hangup_save.h"
#include "screen/menu/main_menu.h"
#include "server/serve_command.h"

namespace {

constexpr int kUsageError = 2;

// Where the help file may be: the directory named by VURSHELL_DATA_DIR, beside an installed
// binary, in the configured install directory, and, for a binary in its build directory (one
// that holds a CMake cache), the copy the build keeps there.
std::vector<std::filesystem::path> data_dirs(const char* argv0) {
  std::vector<std::filesystem::path> dirs;
  if (const char* named = std::getenv("VURSHELL_DATA_DIR"); named != nullptr && *named != '\0')
    dirs.emplace_back(named);
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Without a readable /proc link the path comes from argv[0]. This call sets ec anew, so the test
  // below judges whichever attempt was made last.
  if (ec) exe = std::filesystem::absolute(argv0, ec);
  const bool located = !ec && exe.has_parent_path();
  // For /opt/v/bin/vurshell this gives /opt/v/share/vurshell; the ".." is resolved in the text of
  // the path alone, without looking at the disk.
  if (located) dirs.push_back((exe.parent_path() / ".." / "share" / "vurshell").lexically_normal());
  dirs.emplace_back(VUR_INSTALL_DATA_DIR);
  // Passing ec makes a failed check count as no cache file instead of throwing; located was
  // settled earlier and is not affected.
  if (located && std::filesystem::exists(exe.parent_path() / "CMakeCache.txt", ec))
    dirs.push_back(exe.parent_path() / "share" / "vurshell");
  return dirs;
}

// Gives UTF-8 for standard error: the cause of a PlatformError is CP866 and has to be converted,
// and running out of memory gets the program's own wording instead of what().
std::string error_text(const std::exception& error) {
  if (const auto* platform = dynamic_cast<const vur::PlatformError*>(&error))
    return vur::cp866::to_utf8(platform->cause());
  if (dynamic_cast<const std::bad_alloc*>(&error))
    return vur::cp866::to_utf8(vur::out_of_memory_text());
  return error.what();
}

// How a run that did not end through the menu ended.
struct AbnormalEnd {
  // Stays 1 for an ordinary exception; a closed terminal replaces it with a status made from the
  // signal.
  int status = 1;
  std::string error;  // UTF-8; empty after a hang-up, SIGTERM or SIGINT
  std::optional<std::filesystem::path> saved;
  std::string save_error;  // UTF-8
  // The editor's unsaved text.
  std::optional<std::filesystem::path> text_saved;
  std::string text_error;  // UTF-8
};

std::string absolute_text(const std::filesystem::path& path) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(path, ec);
  return (ec ? path : absolute).string();
}

// Said on stderr once the terminal is given back.
int report(const AbnormalEnd& end) {
  // Each part is printed only when it was set, and a saved file takes precedence over an error
  // text for the same item.
  if (!end.error.empty()) std::fprintf(stderr, "vurshell: %s\n", end.error.c_str());
  if (end.text_saved) {
    std::fprintf(stderr, "vurshell: текст из редактора сохранен в файле %s\n",
                 absolute_text(*end.text_saved).c_str());
  } else if (!end.text_error.empty()) {
    std::fprintf(stderr, "vurshell: текст из редактора не удалось сохранить: %s\n",
                 end.text_error.c_str());
  }
  if (end.saved) {
    std::fprintf(stderr, "vurshell: правила сохранены в файле %s\n",
                 absolute_text(*end.saved).c_str());
  } else if (!end.save_error.empty()) {
    std::fprintf(stderr, "vurshell: правила не удалось сохранить: %s\n", end.save_error.c_str());
  }
  return end.status;
}

int run(const char* argv0, const std::optional<std::string>& rule_file) {
  vur::FactStore store;
  AbnormalEnd end;
  {
    // The inner scope destroys the terminal before report() writes; end is declared outside
    // because it is read after that.
    vur::CursesTerminal terminal;
    vur::Console console(terminal);
    vur::Context ctx{console, store, data_dirs(argv0)};
    try {
      vur::run_main_menu(ctx, rule_file);
      return 0;
    } catch (const vur::TerminalClosed& closed) {
      // Follows the shell convention of 128 plus the signal: SIGTERM (15) gives 143. With no
      // signal number the loss counts as a hang-up, SIGHUP (1), giving 129.
      end.status = 128 + (closed.signal_number() > 0 ? closed.signal_number() : SIGHUP);
      end.text_saved = closed.text_rescued();
      end.text_error = closed.text_lost();
    } catch (const std::exception& error) {
      // An error nothing else handled: the rules in memory are still kept.
      end.error = error_text(error);
    }
    try {
      end.saved = vur::save_after_hangup(store);
    } catch (const std::exception& error) {
      end.save_error = error_text(error);
    }
  }
  return report(end);
}

}  // namespace

int main(int argc, char** argv) {
  // These modes come before the terminal check below, so they can run with redirected streams.
  if (auto status = vur::lsp::run_lsp_command(argc, argv)) return *status;
  if (argc >= 2 && std::string_view(argv[1]) == "serve")
    return vur::server::run_serve(std::vector<std::string>(argv + 2, argv + argc),
                                  data_dirs(argv[0]));
  if (auto status = vur::cli::run_command_line(argc, argv)) return *status;
  std::optional<std::string> rule_file;
  // A single argument that no mode above claimed is taken as a rule file, its name converted to
  // the CP866 form the menu expects.
  if (argc == 2) rule_file = vur::from_fs_path(argv[1]);
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs(
        "vurshell: standard input and output must be a terminal (80x25 or larger)\n"
        "vurshell: запустите программу в терминале\n",
        stderr);
    return kUsageError;
  }
  try {
    // Catches what run() does not handle itself, such as a failure while the terminal is being set
    // up. Unwinding has destroyed the objects of run() by then, and the status is 1.
    return run(argv[0], rule_file);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vurshell: %s\n", error_text(error).c_str());
  }
  return 1;
}
