// The program's start: picks the front end from the command line (the language server, the web
// server, a command without the screen, else the 80x25 screen program).
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/cli_main.h"
#include "lsp/lsp_command.h"
#include "platform/file_names.h"
#include "platform/file_size_signal.h"
#include "screen/menu/screen_program.h"
#include "server/serve_command.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  vur::ignore_file_size_signal();
  if (auto status = vur::lsp::run_lsp_command(argc, argv)) return *status;
  if (argc >= 2 && std::string_view(argv[1]) == "serve")
    return vur::server::run_serve(std::vector<std::string>(argv + 2, argv + argc),
                                  data_dirs(argv[0]));
  if (auto status = vur::cli::run_command_line(argc, argv)) return *status;
  std::optional<std::string> rule_file;
  if (argc == 2) rule_file = vur::from_fs_path(argv[1]);
  return vur::run_screen_program(rule_file, data_dirs(argv[0]));
}
