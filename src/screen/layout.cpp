/*
 * Supplies the table of permanent windows, creates them in table order, and writes the title row.
 * The title functions differ in which window they leave current.
 */
#include "screen/layout.h"

#include "platform/cp866.h"

namespace vur {

// Positions and sizes are in screen cells and must fit together: rule_entry covers rows 1 to 15
// and definition_entry rows 16 to 23, leaving row 24 to the two one-line windows that share it.
std::vector<WindowSpec> layout_windows() {
  return {
      {win::screen, 0x07, 0, "", 0, 0, 24, 80},
      {win::certainty, 0x70, 0x7F, "", 10, 15, 8, 38},
      {win::main, 0x34, 0, "", 1, 0, 23, 80},
      {win::status, 0x1E, 0, "", 24, 0, 1, 80},
      {win::prompt_status, 0x1E, 0, "", 24, 0, 1, 80},
      {win::title, 0x1E, 0, "", 0, 0, 1, 80},
      {win::rule_entry, 0x70, 0x74, "ЗАДАНИЕ ПРАВИЛ-ИМПЛИКАЦИЙ"_cp, 1, 35, 15, 45, kDoubleFrame},
      {win::definition_entry, 0x70, 0x7E, "ЗАДАНИЕ ОПРЕДЕЛЕНИЙ"_cp, 16, 35, 8, 45, kDoubleFrame},
      {win::collection, 0x70, 0x7F, "СБОР ПРАВИЛ И ОПРЕДЕЛЕНИЙ"_cp, 1, 0, 11, 35, kDoubleFrame},
      {win::node_entry, 0x70, 0x70, "ЗАДАНИЕ УЗЛОВ"_cp, 12, 0, 12, 35, kDoubleFrame},
      {win::consultation, 0x70, 0x74, "РАБОТА ЭКСПЕРТНОЙ СИСТЕМЫ"_cp, 1, 0, 17, 56, kDoubleFrame},
      {win::results, 0x70, 0x7A, "РЕЗУЛЬТАТЫ РАБОТЫ ЭС"_cp, 7, 0, 15, 56, kDoubleFrame},
      {win::notice, 0x1E, 0x1E, "", 4, 7, 10, 54, kDoubleFrame},
  };
}

void create_layout(Console& console) {
  for (const WindowSpec& shape : layout_windows()) console.make_window(shape);
}

std::string title_line() {
  return "\t\t\t     ЭКСПЕРТНАЯ ОБОЛОЧКА VUR    "_cp;
}

void write_title_line(Console& console) {
  // The title window stays current afterwards, so a caller must select its own window again.
  console.select_window(win::title);
  console.clear_window();
  console.write(title_line());
}

void report_on_title_line(Console& console, const std::string& text) {
  // Read before the selection changes, otherwise the title window would be the one restored.
  int previous = console.current_window();
  console.select_window(win::title);
  console.clear_window();
  console.write(text);
  console.select_window(previous);
}

}  // namespace vur
