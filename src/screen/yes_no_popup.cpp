#include "screen/yes_no_popup.h"

#include "platform/cp866.h"
#include "screen/cursor_menu.h"

namespace vur {

bool ask_yes_no(Console& console) {
  // On the question's own line, three columns right of the cursor.
  const bool yes = menu_beside_cursor(console, 0, {"  Да   "_cp, "  Нет  "_cp}) == 1;
  console.write(yes ? " Да "_cp : " Нет "_cp);
  return yes;
}

bool ask_yes_no_in_window(Console& console, int window_number, const std::string& question) {
  const int caller = console.current_window();
  // Tall and wide enough for the pop-up that opens after the question.
  console.make_window(WindowSpec{window_number, 0x1E, 0x1E, "", 9, 7, 7, 66, kDoubleFrame});
  console.new_line();
  console.write("  ");
  console.write(question);
  const bool yes = ask_yes_no(console);
  console.remove_window();
  console.select_window(caller);
  return yes;
}

}  // namespace vur
