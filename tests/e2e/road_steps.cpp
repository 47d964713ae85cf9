/*
 * Drives the shell in a tmux pane by sending keys and polling the screen, and builds the rows the
 * tests expect there. Sending a key does not wait for its effect, so a step that depends on a
 * screen has to see it first; choose_item and type_line send at once and leave that wait to the
 * caller. Drawing over a row works on whole UTF-8 characters, so multibyte text keeps its columns.
 */
#include "road_steps.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "main_menu_screen.h"

namespace vur::e2e {

namespace {

// The characters of a UTF-8 text, one screen cell each.
std::vector<std::string> cells_of(const std::string& utf8) {
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length: 0xD0 >> 5 is 6, so a Cyrillic letter takes two bytes; 0xE2
    // >> 4 is 14, so a frame character takes three. The text must be valid UTF-8.
    const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    cells.push_back(utf8.substr(i, len));
    i += len;
  }
  return cells;
}

}  // namespace

RowTexts rows_from(int first, const std::vector<std::string>& texts) {
  RowTexts rows;
  // From first = 3, the texts "a" and "b" become rows 3 and 4.
  for (const auto& text : texts) rows.emplace_back(first++, text);
  return rows;
}

RowTexts operator+(RowTexts a, const RowTexts& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

::testing::AssertionResult shows_rows(TmuxSession& tmux, const RowTexts& rows) {
  // All the rows must match in one snapshot; a row beyond the screen is a mismatch.
  const auto matches = [&](const Rows& screen) {
    for (const auto& [row, text] : rows)
      if (row >= static_cast<int>(screen.size()) || screen[row] != pad_row(text, tmux.width()))
        return false;
    return true;
  };
  if (tmux.wait_for(matches)) return ::testing::AssertionSuccess();
  // A new snapshot, taken after the time-out: if the screen has caught up since, the failure lists
  // no rows.
  const Rows screen = tmux.rows();
  auto failure = ::testing::AssertionFailure();
  for (const auto& [row, text] : rows) {
    const std::string expected = pad_row(text, tmux.width());
    const std::string shown = row < static_cast<int>(screen.size()) ? screen[row] : "(none)";
    if (shown != expected)
      failure << "row " << row << "\n  expected |" << expected << "|\n  shown    |" << shown
              << "|\n";
  }
  return failure << "screen:\n" << tmux.dump();
}

std::string framed(const std::string& text, int inner_width, const std::string& side) {
  return side + pad_row(text, inner_width) + side;
}

// Two blanks, a side, 74 cells and a side put the frame in columns 2 and 77.
std::string viewer_row(const std::string& text) {
  return "  " + framed(text, 74, "│");
}

std::string repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

std::string overlay(const std::string& row, int col, const std::string& text) {
  std::vector<std::string> cells = cells_of(pad_row(row));
  const std::vector<std::string> put = cells_of(text);
  const auto first = static_cast<std::size_t>(col);
  // Text running past the right edge is cut, so the row keeps its width.
  for (std::size_t i = 0; i < put.size() && first + i < cells.size(); ++i)
    cells[first + i] = put[i];
  std::string out;
  for (const auto& cell : cells) out += cell;
  return out;
}

bool main_menu_is_up(const Rows& rows) {
  const Rows menu = main_menu_rows();
  if (rows.size() != menu.size()) return false;
  // Row 0 is left out because the title can change with the loaded rules.
  for (std::size_t r = 1; r < menu.size(); ++r)
    if (rows[r] != menu[r]) return false;
  return true;
}

::testing::AssertionResult choose_menu_item(TmuxSession& tmux, int item) {
  // The cursor stands on the highlighted item: row 4 is the first one.
  const bool ready =
      poll_until([&] { return main_menu_is_up(tmux.rows()) && tmux.format("#{cursor_y}") == "4"; });
  if (!ready)
    return ::testing::AssertionFailure() << "no main menu for item " << item << ":\n"
                                         << tmux.dump();
  choose_item(tmux, item);
  return ::testing::AssertionSuccess();
}

void choose_item(TmuxSession& tmux, int item) {
  // Item 3 sends Down, Down, Enter. The item must be at least 1, since 0 would turn into a huge
  // count.
  std::vector<std::string> keys(static_cast<std::size_t>(item - 1), "Down");
  keys.emplace_back("Enter");
  tmux.send_keys(keys);
}

void type_line(TmuxSession& tmux, const std::string& utf8) {
  if (!utf8.empty()) tmux.send_text(utf8);
  tmux.send_keys({"Enter"});
}

// A failed ASSERT here returns to the caller, which goes on unless it checks for the failure.
void change_text_in_editor(TmuxSession& tmux, const std::string& file_name) {
  // Item 7 edits a rule file.
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(tmux.wait_for_text(file_name)) << tmux.dump();
  tmux.send_keys({"Enter"});
  // The editor must be open before the text is typed, or the character would go to the picker.
  ASSERT_TRUE(tmux.wait_for_text("F2 запись")) << tmux.dump();
  tmux.send_text("#");
  // The star shows that the editor has taken the change, so the caller can rely on unsaved text.
  ASSERT_TRUE(tmux.wait_for_text("* Стр 1/")) << tmux.dump();
}

std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  // If the file did not open, nothing is inserted and the result stays empty.
  out << in.rdbuf();
  return out.str();
}

ScratchDir::ScratchDir() {
  // mkdtemp replaces the X characters in place, so the pattern must be writable; afterwards it
  // holds the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "vur-road-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace vur::e2e
