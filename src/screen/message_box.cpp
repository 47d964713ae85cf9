/*
 * Shows CP866 lines in a double-framed window, waits for a line of input and removes the window
 * again. The public show calls differ only in window number, colours, title and the area the box
 * is centred in; show_box does the work for them. describe_error turns a PlatformError into lines
 * of the same kind.
 */
#include "screen/message_box.h"

#include <algorithm>

#include "platform/cp866.h"
#include "screen/layout.h"

namespace vur {

namespace {

struct BoxStyle {
  int number;
  std::uint8_t attr;
  std::string title;
};

// The part of the screen a box is centred in (as far as the screen lets it).
struct Area {
  int row = 0;
  int col = 0;
  int height = kScreenRows;
  int width = kScreenCols;
};

void show_box(Console& console, const std::vector<std::string>& lines, const BoxStyle& style,
              const Area& area = {}) {
  std::vector<std::string> shown = lines;
  shown.push_back("");
  shown.push_back("  нажмите ENTER "_cp);
  int widest = 0;
  for (const auto& l : shown) widest = std::max(widest, static_cast<int>(l.size()));
  // Two lines of 40 characters give width 44 and, with the blank line and the prompt, height 6; on
  // the full screen the box starts at row 9, column 18.
  const int width = std::clamp(widest + 4, 30, kScreenCols);
  const int height = std::min(static_cast<int>(shown.size()) + 2, kScreenRows);
  // An area smaller than the box gives a negative offset, which the clamp corrects to keep the box
  // on the screen.
  const int row = std::clamp(area.row + (area.height - height) / 2, 0, kScreenRows - height);
  const int col = std::clamp(area.col + (area.width - width) / 2, 0, kScreenCols - width);
  console.make_window(WindowSpec{style.number, style.attr, style.attr, style.title, row, col,
                                 height, width, kDoubleFrame});
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i > 0) console.new_line();
    console.write(" ");
    console.write(shown[i]);
  }
  console.read_line();
  console.remove_window();
}

}  // namespace

void show_message(Console& console, const std::vector<std::string>& lines) {
  show_box(console, lines, BoxStyle{win::message, 0x4F, " ОШИБКА "_cp});
}

void show_notice(Console& console, const std::vector<std::string>& lines) {
  show_box(console, lines, BoxStyle{win::notice_message, 0x1E, ""});
}

void show_notice_over_window(Console& console, const std::vector<std::string>& lines) {
  // Read before show_box makes its own window, while the current one is still the caller's.
  const WindowGeometry g = console.window_geometry();
  show_box(console, lines, BoxStyle{win::notice_message, 0x1E, ""},
           Area{g.row, g.col, g.height, g.width});
}

std::vector<std::string> describe_error(const PlatformError& error) {
  std::vector<std::string> lines;
  if (error.number() != 0) lines.push_back("Ошибка "_cp + std::to_string(error.number()));
  if (!error.file().empty()) {
    std::string where = "Файл: "_cp + error.file();
    if (error.line() > 0) where += ", строка "_cp + std::to_string(error.line());
    lines.push_back(where);
  }
  // Long causes are cut into lines that fit the window.
  const std::string& cause = error.cause();
  // A cause of 150 bytes gives pieces of 70, 70 and 10; an empty one adds no line.
  for (std::size_t i = 0; i < cause.size(); i += 70) lines.push_back(cause.substr(i, 70));
  if (!error.note().empty()) lines.push_back(error.note());
  return lines;
}

}  // namespace vur
