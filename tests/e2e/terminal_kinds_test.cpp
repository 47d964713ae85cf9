// Terminals of other kinds: one that cannot draw the screen is refused at start, and one without
// colours still shows which item is current.
#include <gtest/gtest.h>

#include <string>

#include "main_menu_screen.h"
#include "tmux_session.h"

namespace vur::e2e {
namespace {

class TerminalKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TmuxSession::available()) << "tmux is missing: scripts/setup-deps.sh installs it";
  }
};

// The screen's text as one string, rows joined: a long line of the message may wrap.
std::string screen_text(TmuxSession& tmux) {
  std::string all;
  for (const auto& row : tmux.rows()) all += row;
  return all;
}

TEST_F(TerminalKinds, ATerminalThatCannotDrawTheScreenIsRefused) {
  struct Case {
    const char* term;
    const char* cause;
  };
  const Case cases[] = {
      {"dumb", "the terminal type 'dumb' cannot move the cursor"},
      {"vur-no-such-terminal", "the terminal type 'vur-no-such-terminal' is not known to terminfo"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    TmuxSession::Options options;
    options.term = c.term;
    auto tmux = start_shell(options);
    const auto exit = tmux->wait_for_exit();
    ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux->dump();
    EXPECT_EQ(exit->status, 2);
    // Nothing but the message was written: no screen set-up, no menu, no cursor moves.
    EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
    const std::string shown = screen_text(*tmux);
    EXPECT_EQ(shown.find("vurshell: " + std::string(c.cause) +
                         ": the screen needs a terminal with cursor addressing, at least 80x25"),
              0u)
        << tmux->dump();
    EXPECT_NE(shown.find("e.g. TERM=xterm-256color"), std::string::npos) << tmux->dump();
    EXPECT_NE(shown.find("нужен терминал с адресацией курсора размером не меньше 80x25; задайте "
                         "TERM, например TERM=xterm-256color"),
              std::string::npos)
        << tmux->dump();
    EXPECT_EQ(shown.find("ЭКСПЕРТНАЯ"), std::string::npos) << tmux->dump();
  }
}

// The cells of a menu item's text (columns 6 to 45 of its row): true when all are in reverse
// video, false when none is; anything else fails.
bool item_in_reverse(TmuxSession& tmux, int item) {
  const StyledRows cells = tmux.styled_rows();
  const auto& row = cells.at(static_cast<std::size_t>(3 + item));
  int reversed = 0;
  for (int c = 6; c < 46; ++c) reversed += row[static_cast<std::size_t>(c)].reverse ? 1 : 0;
  EXPECT_TRUE(reversed == 0 || reversed == 40) << "item " << item << ": " << reversed;
  return reversed == 40;
}

// Without colours the items are in reverse video and the current one is not, as the title line
// is in bold on the terminal's background.
TEST_F(TerminalKinds, WithoutColoursTheCurrentItemIsInNormalVideoAmongReversedItems) {
  for (const char* term : {"vt100", "vt220"}) {
    SCOPED_TRACE(term);
    TmuxSession::Options options;
    options.term = term;
    auto tmux = start_shell(options);
    ASSERT_TRUE(tmux->wait_for([](const Rows& rows) { return rows == main_menu_rows(); }))
        << tmux->dump();
    EXPECT_FALSE(item_in_reverse(*tmux, 1));
    for (int item = 2; item <= 13; ++item) EXPECT_TRUE(item_in_reverse(*tmux, item)) << item;
    const StyledRows cells = tmux->styled_rows();
    EXPECT_TRUE(cells[0][29].bold);
    EXPECT_FALSE(cells[0][29].reverse);
    // No colour reaches the terminal.
    EXPECT_EQ(cells[4][6].fg, -1);
    EXPECT_EQ(cells[4][6].bg, -1);

    tmux->send_keys({"Down"});
    ASSERT_TRUE(tmux->wait_for_format("#{cursor_y}", "5")) << tmux->dump();
    ASSERT_TRUE(poll_until([&] { return !item_in_reverse(*tmux, 2); })) << tmux->dump();
    EXPECT_TRUE(item_in_reverse(*tmux, 1));
    EXPECT_TRUE(item_in_reverse(*tmux, 3));
    tmux->send_keys({"Escape"});
    const auto exit = tmux->wait_for_exit();
    ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux->dump();
    EXPECT_EQ(exit->status, 0);
  }
}

}  // namespace
}  // namespace vur::e2e
