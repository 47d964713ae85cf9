// The shell's main menu as a terminal shows it, for the terminal tests.
#pragma once

#include <memory>

#include "tmux_session.h"

namespace vur::e2e {

// The 25 rows of the main menu screen, each 80 cells.
Rows main_menu_rows();
// The PC attribute of each cell of the main menu screen with the given item (1-13) highlighted.
int main_menu_attribute(int row, int col, int highlighted_item);
// The terminal colour a PC colour (0-15) is shown in: PC order is not ANSI order.
int ansi_of_pc(int pc_colour);

// The shell in an 80x25 pane, started in a fresh directory.
std::unique_ptr<TmuxSession> start_shell(TmuxSession::Options options = {});

}  // namespace vur::e2e
