/*
 * Opens a one-line window on row 24, discards the line read there and removes the window again.
 */
#include "screen/enter_prompt.h"

#include "platform/cp866.h"
#include "screen/layout.h"

namespace vur {

void press_enter_prompt(Console& console) {
  console.make_window(WindowSpec{win::continue_prompt, 0x1E, 0, "", 24, 0, 1, 80});
  console.write("\t\t\t Для продолжения нажмите ENTER"_cp);
  console.read_line();
  console.remove_window();
}

}  // namespace vur
