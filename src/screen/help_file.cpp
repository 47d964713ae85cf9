/*
 * Finds the help file, reads it whole and shows it in a window of its own. The search, the reading
 * and the display are layered, each using the one before, and a failure becomes a message at the
 * reading stage. The display therefore just stops when it gets no text.
 */
#include "screen/help_file.h"

#include <system_error>

#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"
#include "screen/layout.h"
#include "screen/message_box.h"
#include "screen/viewer.h"

namespace vur {

namespace {

bool is_file(const std::filesystem::path& path) {
  // With an error code, a path that cannot be examined counts as absent and the search continues
  // without an exception.
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// A directory name for a message line: long ones keep their end, which tells them apart.
std::string shown_directory(const std::filesystem::path& dir) {
  constexpr std::size_t kRoom = 60;
  std::string name = from_fs_path(dir);
  // The dots count towards the room: a longer name keeps its last 57 bytes.
  if (name.size() > kRoom) name = "..." + name.substr(name.size() - (kRoom - 3));
  return name;
}

std::vector<std::string> missing_help_lines(const std::vector<std::filesystem::path>& data_dirs) {
  std::error_code ec;
  // If the current directory cannot be determined, its line is still listed, without a name.
  const auto here = std::filesystem::current_path(ec);
  std::vector<std::string> lines{"Не найден файл справки "_cp + kHelpFileName, "Он искался:"_cp,
                                 "  в текущем каталоге "_cp + (ec ? "" : shown_directory(here))};
  for (const auto& dir : data_dirs) lines.push_back("  в "_cp + shown_directory(dir));
  return lines;
}

}  // namespace

std::optional<std::filesystem::path> find_help_file(
    const std::vector<std::filesystem::path>& data_dirs) {
  // The relative name is returned as it is, so it depends on the current directory staying the
  // same until the file is read.
  if (is_file(kHelpFileName)) return std::filesystem::path(kHelpFileName);
  for (const auto& dir : data_dirs)
    if (auto candidate = dir / kHelpFileName; is_file(candidate)) return candidate;
  return std::nullopt;
}

std::optional<std::string> load_help_text(Context& ctx) {
  const auto path = find_help_file(ctx.data_dirs);
  if (!path) {
    show_message(ctx.console, missing_help_lines(ctx.data_dirs));
    return std::nullopt;
  }
  try {
    return read_file_at(*path, from_fs_path(*path));
  } catch (const PlatformError& error) {
    show_message(ctx.console, describe_error(error));
    return std::nullopt;
  }
}

void show_help_at(Context& ctx, std::size_t position) {
  Console& console = ctx.console;
  // Remembered before any message or help window is opened.
  const int remembered = console.current_window();
  const auto text = load_help_text(ctx);
  // No help window exists yet at this point, so there is nothing to remove.
  if (!text) return;
  // The title begins with the Latin capital C.
  console.make_window(WindowSpec{win::help, 0x70, 0x70, "C" + "ПРАВКА"_cp, 10, 0, 14, 80});
  view_text(console, *text, position);
  console.remove_window();
  console.select_window(remembered);
}

}  // namespace vur
