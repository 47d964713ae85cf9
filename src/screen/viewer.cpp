#include "screen/viewer.h"

#include <string>
#include <vector>

#include "platform/cp866.h"
#include "screen/keys.h"
#include "screen/text_lines.h"
#include "screen/text_pane.h"

namespace vur {

void view_text(Console& console, const std::string& text, std::size_t start_position) {
  const std::vector<std::string> lines = split_lines(text);
  TextPane pane(console, lines);
  pane.open_at(place_of_offset(text, start_position));
  // The arrows are the glyphs of the control bytes 0x18, 0x19, 0x1B and 0x1A.
  const std::string hint =
      std::string(" \x18\x19\x1b\x1a") + " PgUp PgDn Home End   Выход: F10, ESC"_cp;
  for (;;) {
    pane.draw(hint, pane.position_text());
    const Key key = read_key(console);
    if (key.is(KeyKind::esc) || key.is_fkey(10)) return;
    pane.move(key);
  }
}

}  // namespace vur
