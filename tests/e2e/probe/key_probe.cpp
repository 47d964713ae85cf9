// Shows the DOS key bytes of every key read from the real terminal: "<n>: <byte> [<scan>]" on the
// top row, n counting the keys. The terminal tests drive it to check the whole decoding road.
#include <string>

#include "screen/console.h"
#include "screen/curses_terminal.h"

int main() {
  try {
    vur::CursesTerminal terminal;
    vur::Console console(terminal);
    vur::WindowSpec shape;
    shape.number = 1;
    shape.height = vur::kScreenRows;
    shape.width = vur::kScreenCols;
    console.make_window(shape);
    console.write("ready");
    for (int count = 1;; ++count) {
      const std::uint8_t b = console.read_key_byte();
      std::string text = std::to_string(count) + ": " + std::to_string(b);
      if (b == 0) text += " " + std::to_string(console.read_key_byte());
      console.clear_window();
      console.write(text);
    }
  } catch (const vur::TerminalClosed&) {
    return 0;
  }
}
