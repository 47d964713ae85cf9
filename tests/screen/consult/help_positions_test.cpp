#include <gtest/gtest.h>

#include "screen/consult/consultation.h"
#include "screen/layout.h"
#include "support/screen.h"

namespace vur {
namespace {

// Keeps the cursor of every presented frame as well, to see where the help viewer put it.
struct CursorTerminal : ScriptedTerminal {
  std::vector<CursorPos> cursors;
  void present(const ScreenGrid& grid, CursorPos cursor) override {
    ScriptedTerminal::present(grid, cursor);
    cursors.push_back(cursor);
  }
};

// A help text whose characters at 40, 50 and 1000 are the only '@', '#' and '$'.
std::string marked_help_text() {
  std::string text;
  for (int line = 0; line < 40; ++line) text += std::string(48, '.') + "\r\n";
  text[40] = '@';
  text[50] = '#';
  text[1000] = '$';
  return text;
}

struct Case {
  const char* menu;
  bool relational;
  std::vector<std::string> keys;  // one key each; the help key is "С", closed by ESC
  char marker;
  int menu_top;    // the screen row of the menu's top frame line when СПРАВКА is chosen
  int moves_down;  // the result dialog starts every pass on a new line
};

TEST(HelpPositions, EachMenuOpensTheHelpAtItsPlaceAndComesBack) {
  const Case cases[] = {
      {"answer", false, {"С", "\x1b", "Д", "Д"}, '$', 6, 0},
      {"formula", true, {"5", "\r", "С", "\x1b", "Д", "Д"}, '#', 13, 0},
      {"result", false, {"Д", "С", "\x1b", "Д"}, '@', 13, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu);
    test::TempDir dir;
    dir.write("vurshell.hlp", marked_help_text());
    CursorTerminal terminal;
    terminal.record_frames(true);
    Console console(terminal);
    FactStore store;
    Context ctx{console, store, {}};
    create_layout(console);
    if (c.relational)
      store.vur.add_last(Rule{"f", "r", "H", "pos", "x > 3", "empty", "empty", 0.9});
    else
      store.terminal_node.add_last(TerminalNode{"H"});
    store.hypotesis_node.add_last(HypotesisNode{"H"});
    std::size_t help_key = 0;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      if (c.keys[i] == "С") help_key = i;
      terminal.type(c.keys[i]);
    }
    run_consultation(ctx);
    EXPECT_EQ(terminal.keys_left(), 0u);
    ASSERT_EQ(store.danswer.size(), 1u);

    const std::size_t esc = help_key + 1;
    const CursorPos at = terminal.cursors.at(esc);
    EXPECT_EQ(terminal.frames().at(esc).at(at.row, at.col).ch, c.marker);
    // Afterwards the consultation and results windows are as they were when СПРАВКА was chosen,
    // with the same menu again.
    const ScreenGrid& before = terminal.frames().at(help_key);
    const ScreenGrid& after = terminal.frames().at(esc + 1);
    for (int r = 0; r < c.menu_top + 5; ++r) {
      const int shifted = r >= c.menu_top ? r + c.moves_down : r;
      EXPECT_EQ(test::cells_text(after, shifted, 0, 56), test::cells_text(before, r, 0, 56)) << r;
    }
  }
}

}  // namespace
}  // namespace vur
