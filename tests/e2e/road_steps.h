// Steps of a user's road through the shell in a terminal: picking menu items, typing lines,
// waiting for whole screen rows.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tmux_session.h"

namespace vur::e2e {

// Expected screen rows: the row number and its UTF-8 text (padded to the pane width when compared).
using RowTexts = std::vector<std::pair<int, std::string>>;

// Rows first, first + 1, ... showing the texts in order.
RowTexts rows_from(int first, const std::vector<std::string>& texts);
// Joins several lists of expected rows.
RowTexts operator+(RowTexts a, const RowTexts& b);

// Waits until every listed row shows its text; on a timeout tells the rows that differ and shows
// the screen.
::testing::AssertionResult shows_rows(TmuxSession& tmux, const RowTexts& rows);

// One row of a framed window: the side, the text cut or padded to the inner width, the side.
std::string framed(const std::string& text, int inner_width, const std::string& side = "║");
// A text row of the viewer window (rows 1 to 23, columns 2 to 77) used for the help and the
// listing.
std::string viewer_row(const std::string& text);
// The text repeated n times.
std::string repeat(const std::string& text, int n);
// The row padded to the pane width with the text put over its cells from the column on, as a
// window drawn on top shows it.
std::string overlay(const std::string& row, int col, const std::string& text);

// The main menu is shown, whatever the title line says.
bool main_menu_is_up(const Rows& rows);
// Waits for the main menu with its first item highlighted, then chooses the item (1-13).
// Pre: the screen before the menu came back differs from it (the last command has visibly ended).
::testing::AssertionResult choose_menu_item(TmuxSession& tmux, int item);
// Chooses item n (from 1) of an open pop-up menu or picker whose first item is highlighted.
void choose_item(TmuxSession& tmux, int item);
// Types a line and ends it with ENTER.
void type_line(TmuxSession& tmux, const std::string& utf8);
// From the main menu, opens the rule file named (the one file the editor's picker lists) in the
// editor and changes its text by one character, so that the editor holds unsaved text.
void change_text_in_editor(TmuxSession& tmux, const std::string& file_name);

// The whole content of a file; empty when it cannot be read.
std::string file_bytes(const std::filesystem::path& path);

// A fresh temporary directory, removed with everything in it at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vur::e2e
