#include "screen/viewer.h"

#include <string>
#include <vector>

#include "platform/cp866.h"
#include "screen/keys.h"
#include "screen/text_lines.h"
#include "screen/text_pane.h"

namespace vur {

void view_text(Console& console, const std::string& text, std::size_t start_position) {
  std::vector<std::string> lines = split_lines(text);
  // A line end closes its line: a text that ends with one has no empty line after it to show.
  if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
  TextPane pane(console, lines);
  TextPlace start = place_of_offset(text, start_position);
  if (start.line >= lines.size()) start = {lines.size() - 1, lines.back().size()};
  pane.open_at(start);
  // The arrows are the glyphs of the control bytes 0x18, 0x19, 0x1B and 0x1A.
  const std::string hint =
      std::string(" \x18\x19\x1b\x1a") + " PgUp PgDn Home End   Выход: F10, ESC"_cp;
  for (;;) {
    pane.draw(hint, pane.position_text());
    const Key key = read_key(console);
    if (key.is(KeyKind::esc) || key.is_fkey(10)) return;
    // Home and End go to the top and the end of the text, as the hint promises.
    if (key.is(KeyKind::home))
      pane.move(Key{KeyKind::ctrlhome});
    else if (key.is(KeyKind::end))
      pane.move(Key{KeyKind::ctrlend});
    else
      pane.move(key);
  }
}

}  // namespace vur
