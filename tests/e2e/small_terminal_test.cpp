// A terminal smaller than 80x25 shows a notice instead of the screen; ESC there ends the program
// as ESC in the main menu does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "main_menu_screen.h"
#include "road_steps.h"
#include "tmux_session.h"

namespace vur::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(VUR_TEST_FIXTURE_DIR) / "e2e" / "hangup.rul";
const std::string kNotice = "Окно терминала должно быть не меньше 80x25 (сейчас 80x24)";
const std::string kQuestion = "Правила не сохранены. Продолжить без сохранения?";

class SmallTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TmuxSession::available()) << "tmux is missing: scripts/setup-deps.sh installs it";
  }
};

// A row with the text in the middle of an 80-column pane, as the notice centres it.
std::string centred(const std::string& text) {
  std::size_t chars = 0;
  for (unsigned char c : text) chars += (c & 0xC0) != 0x80 ? 1 : 0;
  return pad_row(std::string((80 - chars) / 2, ' ') + text);
}

bool menu_is_shown(const Rows& rows) {
  const Rows menu = main_menu_rows();
  for (int r = 1; r < 25; ++r)
    if (rows[r] != menu[r]) return false;
  return true;
}

void expect_ended_normally(TmuxSession& tmux) {
  const auto exit = tmux.wait_for_exit();
  ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux.dump();
  EXPECT_EQ(exit->status, 0);
  EXPECT_EQ(tmux.format("#{alternate_on}"), "0");
  // Nothing was rescued: the user said to go on without saving, or nothing was unsaved.
  EXPECT_FALSE(fs::exists(tmux.dir() / "vurshell-saved.rul")) << tmux.dump();
}

TEST_F(SmallTerminal, EscAtTheNoticeEndsTheProgram) {
  TmuxSession::Options options;
  options.height = 24;
  auto tmux = start_shell(options);
  ASSERT_TRUE(tmux->wait_for_text(kNotice)) << tmux->dump();
  const Rows rows = tmux->rows();
  EXPECT_EQ(rows[10], centred(kNotice));
  EXPECT_EQ(rows[11], pad_row(""));
  EXPECT_EQ(rows[12], centred("выход:ESC"));
  // Other keys do nothing here.
  tmux->send_keys({"Enter", "Down", "q"});
  tmux->send_keys({"Escape"});
  expect_ended_normally(*tmux);
}

// Item 8 adds the rules of a file, which are then unsaved.
void add_fixture(TmuxSession& tmux) {
  fs::copy_file(kFixture, tmux.dir() / "hangup.rul");
  ASSERT_TRUE(tmux.wait_for(menu_is_shown)) << tmux.dump();
  tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(tmux.wait_for_text("hangup.rul")) << tmux.dump();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("Добавлены правила из файла: hangup.rul")) << tmux.dump();
  ASSERT_TRUE(tmux.wait_for(menu_is_shown)) << tmux.dump();
}

TEST_F(SmallTerminal, WithUnsavedRulesEscAsksFirstAndBothAnswersWork) {
  auto tmux = start_shell();
  ASSERT_NO_FATAL_FAILURE(add_fixture(*tmux));
  tmux->resize(80, 24);
  ASSERT_TRUE(tmux->wait_for_text(kNotice)) << tmux->dump();

  tmux->send_keys({"Escape"});
  ASSERT_TRUE(tmux->wait_for_text(kQuestion)) << tmux->dump();
  const Rows rows = tmux->rows();
  EXPECT_EQ(rows[9], centred(kNotice));
  EXPECT_EQ(rows[11], centred(kQuestion));
  EXPECT_EQ(rows[13], centred("  Да      Нет  "));
  // Да is chosen first, in reverse video as every terminal can show it.
  const StyledRows cells = tmux->styled_rows();
  EXPECT_TRUE(cells[13][34].reverse);
  EXPECT_FALSE(cells[13][42].reverse);

  // Нет: the program goes on at the notice.
  tmux->send_keys({"Right", "Enter"});
  ASSERT_TRUE(tmux->wait_for_text("выход:ESC")) << tmux->dump();
  EXPECT_FALSE(tmux->wait_for_text(kQuestion, std::chrono::milliseconds{0}));
  // A question left open goes with the notice once the terminal is large enough, and the
  // screen comes back.
  tmux->send_keys({"Escape"});
  ASSERT_TRUE(tmux->wait_for_text(kQuestion)) << tmux->dump();
  tmux->resize(80, 25);
  ASSERT_TRUE(tmux->wait_for(menu_is_shown)) << tmux->dump();
  EXPECT_NE(tmux->rows()[0].find("Добавлены правила из файла: hangup.rul"), std::string::npos);

  // Да: the program ends without saving.
  tmux->resize(80, 24);
  ASSERT_TRUE(tmux->wait_for_text("выход:ESC")) << tmux->dump();
  EXPECT_FALSE(tmux->wait_for_text(kQuestion, std::chrono::milliseconds{0}));
  tmux->send_keys({"Escape"});
  ASSERT_TRUE(tmux->wait_for_text(kQuestion)) << tmux->dump();
  tmux->send_keys({"Enter"});
  expect_ended_normally(*tmux);
}

// The editor's changed text is not lost when the program is left at the notice: it goes beside
// its file, as when the terminal is closed, and the name is told.
TEST_F(SmallTerminal, LeavingFromTheEditorKeepsItsChangedText) {
  auto tmux = start_shell();
  fs::copy_file(kFixture, tmux->dir() / "hangup.rul");
  ASSERT_TRUE(tmux->wait_for(menu_is_shown)) << tmux->dump();
  ASSERT_NO_FATAL_FAILURE(change_text_in_editor(*tmux, "hangup.rul"));

  tmux->resize(80, 24);
  ASSERT_TRUE(tmux->wait_for_text(kNotice)) << tmux->dump();
  tmux->send_keys({"Escape"});
  expect_ended_normally(*tmux);
  const fs::path rescued = tmux->dir() / "hangup.rul.save";
  EXPECT_TRUE(fs::exists(rescued)) << tmux->dump();
  EXPECT_TRUE(tmux->wait_for_text("текст из редактора сохранен в файле")) << tmux->dump();
}

}  // namespace
}  // namespace vur::e2e
