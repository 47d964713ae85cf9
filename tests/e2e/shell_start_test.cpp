// The shell in a real terminal: what it shows at start, the highlight, leaving, the size notice.
#include <gtest/gtest.h>

#include <string>

#include "main_menu_screen.h"
#include "tmux_session.h"

namespace vur::e2e {
namespace {

class ShellInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TmuxSession::available()) << "tmux is missing: scripts/setup-deps.sh installs it";
  }
};

bool shows_main_menu(const Rows& rows) {
  return rows == main_menu_rows();
}

void expect_whole_screen(TmuxSession& tmux, const Rows& expected) {
  const Rows rows = tmux.rows();
  ASSERT_EQ(rows.size(), expected.size()) << tmux.dump();
  for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r], expected[r]) << "row " << r;
}

// Every cell in the colours of its PC attribute. Blank cells are checked by their background
// only: a terminal may erase them with the default foreground. A terminal of 8 colours shows a
// bright foreground in bold and a bright background as the normal one; there blanks are erased
// with the background colour, which capture-pane does not show, so only text cells are checked.
void expect_menu_colours(TmuxSession& tmux, int highlighted_item, int colours = 16) {
  const StyledRows cells = tmux.styled_rows();
  ASSERT_EQ(cells.size(), 25u);
  int wrong = 0;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const int attr = main_menu_attribute(r, c, highlighted_item);
      const int fg = attr & 0x0F;
      const int bg = attr >> 4;
      const StyledCell& cell = cells[r][c];
      if (colours == 8 && cell.ch == " ") continue;
      const bool bg_ok = cell.bg == ansi_of_pc(colours == 16 ? bg : bg & 7);
      const bool fg_ok = cell.ch == " " ||
                         (colours == 16 ? cell.fg == ansi_of_pc(fg)
                                        : cell.fg == ansi_of_pc(fg & 7) && cell.bold == (fg > 7));
      if ((!bg_ok || !fg_ok) && ++wrong <= 5)
        ADD_FAILURE() << "cell " << r << "," << c << " '" << cell.ch << "' fg " << cell.fg
                      << (cell.bold ? " bold" : "") << " bg " << cell.bg << ", attribute 0x"
                      << std::hex << attr;
    }
  EXPECT_EQ(wrong, 0);
}

struct Setting {
  const char* name;
  const char* lang;  // empty: unset
  const char* term;
  int colours;
};

class StartScreen : public ShellInTerminal, public ::testing::WithParamInterface<Setting> {};

// The locale may be unset (a bare container, CI), the terminal may have only 8 colours: the
// screen must come out the same.
TEST_P(StartScreen, ShowsTitleMenuAndHint) {
  TmuxSession::Options options;
  options.lang = GetParam().lang;
  options.term = GetParam().term;
  auto tmux = start_shell(options);
  ASSERT_TRUE(tmux->wait_for(shows_main_menu)) << tmux->dump();
  expect_whole_screen(*tmux, main_menu_rows());
  // The title's words begin in column 29.
  const std::string title = tmux->rows()[0];
  EXPECT_EQ(title.find("ЭКСПЕРТНАЯ"), 29u);
  EXPECT_EQ(tmux->format("#{cursor_y} #{cursor_x}"), "4 6");
  expect_menu_colours(*tmux, 1, GetParam().colours);
}

INSTANTIATE_TEST_SUITE_P(Settings, StartScreen,
                         ::testing::Values(Setting{"Utf8", "C.UTF-8", "tmux-256color", 16},
                                           Setting{"NoLocale", "", "tmux-256color", 16},
                                           Setting{"EightColours", "C.UTF-8", "xterm", 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellInTerminal, ArrowsMoveTheHighlight) {
  auto tmux = start_shell();
  ASSERT_TRUE(tmux->wait_for(shows_main_menu)) << tmux->dump();
  tmux->send_keys({"Down"});
  ASSERT_TRUE(tmux->wait_for_format("#{cursor_y}", "5")) << tmux->dump();
  expect_menu_colours(*tmux, 2);
  tmux->send_keys({"Up"});
  ASSERT_TRUE(tmux->wait_for_format("#{cursor_y}", "4")) << tmux->dump();
  expect_menu_colours(*tmux, 1);
  tmux->send_keys({"End"});
  EXPECT_TRUE(tmux->wait_for_format("#{cursor_y}", "16")) << tmux->dump();
  tmux->send_keys({"Home"});
  EXPECT_TRUE(tmux->wait_for_format("#{cursor_y}", "4")) << tmux->dump();
  expect_whole_screen(*tmux, main_menu_rows());
}

TEST_F(ShellInTerminal, EscEndsTheProgramAndLeavesTheTerminalClean) {
  auto tmux = start_shell();
  ASSERT_TRUE(tmux->wait_for(shows_main_menu)) << tmux->dump();
  tmux->send_keys({"Escape"});
  const auto exit = tmux->wait_for_exit();
  ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux->dump();
  EXPECT_EQ(exit->status, 0);
  // Back on the normal screen, which the program never wrote to.
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
  expect_whole_screen(*tmux, Rows(25, pad_row("")));
}

TEST_F(ShellInTerminal, TooSmallPaneShowsANoticeUntilItIsLargeEnough) {
  TmuxSession::Options options;
  options.width = 60;
  options.height = 20;
  auto tmux = start_shell(options);
  const std::string notice = "Окно терминала должно быть не меньше 80x25";
  ASSERT_TRUE(tmux->wait_for_text(notice)) << tmux->dump();

  tmux->resize(80, 25);
  ASSERT_TRUE(tmux->wait_for(shows_main_menu)) << tmux->dump();
  EXPECT_EQ(tmux->format("#{cursor_y} #{cursor_x}"), "4 6");

  // Too narrow again and back: the whole screen is drawn anew, not just what changed.
  tmux->resize(79, 25);
  ASSERT_TRUE(tmux->wait_for_text(notice)) << tmux->dump();
  tmux->resize(80, 25);
  ASSERT_TRUE(tmux->wait_for(shows_main_menu)) << tmux->dump();
}

}  // namespace
}  // namespace vur::e2e
