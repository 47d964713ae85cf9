// The terminal goes away or the program is told to stop: the rules in memory are kept in a file
// and the terminal is given back.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/kb/fact_store.h"
#include "engine/kb/rul_file.h"
#include "main_menu_screen.h"
#include "road_steps.h"
#include "support/screen.h"
#include "tmux_session.h"

namespace vur::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(VUR_TEST_FIXTURE_DIR) / "e2e" / "hangup.rul";

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The fixture as a rescue writes it.
std::string fixture_facts() {
  FactStore store;
  read_all(store, kFixture.string());
  return format_facts(store);
}

class Hangup : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TmuxSession::available()) << "tmux is missing: scripts/setup-deps.sh installs it";
  }
};

bool menu_is_shown(const Rows& rows) {
  const Rows menu = main_menu_rows();
  for (int r = 1; r < 25; ++r)
    if (rows[r] != menu[r]) return false;
  return true;
}

// Item 3 loads a rule set, item 8 adds one to the rules in memory (which are then unsaved): the
// picker lists the one file of the directory.
constexpr int kLoadItem = 3;
constexpr int kAddItem = 8;

void read_fixture(TmuxSession& tmux, int item) {
  fs::copy_file(kFixture, tmux.dir() / "hangup.rul");
  ASSERT_TRUE(tmux.wait_for(menu_is_shown)) << tmux.dump();
  std::vector<std::string> keys(item - 1, "Down");
  keys.push_back("Enter");
  tmux.send_keys(keys);
  ASSERT_TRUE(tmux.wait_for_text("hangup.rul")) << tmux.dump();
  tmux.send_keys({"Enter"});
  // Back in the menu with the load reported on the title line.
  const std::string title = main_menu_rows()[0];
  ASSERT_TRUE(tmux.wait_for([&](const Rows& rows) {
    return menu_is_shown(rows) && rows[0] != title;
  })) << tmux.dump();
}

// The text stands on the screen, maybe wrapped at the right edge (a long path is).
bool said(TmuxSession& tmux, const std::string& utf8) {
  return tmux.wait_for([&](const Rows& rows) {
    std::string all;
    for (const auto& row : rows) all += row;
    return all.find(utf8) != std::string::npos;
  });
}

TEST_F(Hangup, SighupWithUnsavedRulesSavesThem) {
  const std::string expected = fixture_facts();
  auto tmux = start_shell();
  ASSERT_NO_FATAL_FAILURE(read_fixture(*tmux, kAddItem));

  ASSERT_EQ(::kill(tmux->program_pid(), SIGHUP), 0);
  const auto exit = tmux->wait_for_exit();
  ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux->dump();
  EXPECT_EQ(exit->status, 128 + SIGHUP);
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");

  const fs::path saved = tmux->dir() / "vurshell-saved.rul";
  ASSERT_TRUE(fs::exists(saved)) << tmux->dump();
  EXPECT_EQ(file_bytes(saved), expected);
  // The name is told on the normal screen.
  EXPECT_TRUE(said(*tmux, "правила сохранены в файле " + saved.string())) << tmux->dump();
}

// Rules just as they were loaded are in their file already: no rescue is written, and the
// program says why.
TEST_F(Hangup, SighupWithNothingUnsavedWritesNoFileAndSaysSo) {
  auto tmux = start_shell();
  ASSERT_NO_FATAL_FAILURE(read_fixture(*tmux, kLoadItem));

  ASSERT_EQ(::kill(tmux->program_pid(), SIGHUP), 0);
  const auto exit = tmux->wait_for_exit();
  ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux->dump();
  EXPECT_EQ(exit->status, 128 + SIGHUP);
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
  EXPECT_TRUE(said(*tmux, "vurshell: несохраненных правил нет, файл с ними не записан"))
      << tmux->dump();
  EXPECT_EQ(names_in(tmux->dir()), (std::vector<std::string>{"hangup.rul"}));
}

TEST_F(Hangup, ClosingTheTerminalSavesTheRuleSet) {
  const std::string expected = fixture_facts();
  auto tmux = start_shell();
  ASSERT_NO_FATAL_FAILURE(read_fixture(*tmux, kAddItem));

  const fs::path saved = tmux->dir() / "vurshell-saved.rul";
  tmux->close_terminal();
  // Nothing is left to show the program's end: the file is proof that it got to save.
  ASSERT_TRUE(poll_until([&] { return fs::exists(saved) && file_bytes(saved) == expected; }))
      << "saved: " << (fs::exists(saved) ? file_bytes(saved) : std::string("(none)"));
}

TEST_F(Hangup, SigintRescuesLikeTheOtherSignalsAndNeverOverAnEarlierRescue) {
  auto tmux = start_shell();
  ASSERT_NO_FATAL_FAILURE(read_fixture(*tmux, kAddItem));
  // An earlier rescue not yet looked at.
  std::ofstream(tmux->dir() / "vurshell-saved.rul") << "earlier";

  ASSERT_EQ(::kill(tmux->program_pid(), SIGINT), 0);
  const auto exit = tmux->wait_for_exit();
  ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux->dump();
  EXPECT_EQ(exit->status, 128 + SIGINT);
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");

  EXPECT_EQ(file_bytes(tmux->dir() / "vurshell-saved.rul"), "earlier");
  const fs::path saved = tmux->dir() / "vurshell-saved-1.rul";
  ASSERT_TRUE(fs::exists(saved)) << tmux->dump();
  EXPECT_EQ(file_bytes(saved), fixture_facts());
  EXPECT_TRUE(said(*tmux, "правила сохранены в файле " + saved.string())) << tmux->dump();
}

TEST_F(Hangup, TheEditorsChangedTextIsWrittenBesideItsFile) {
  auto tmux = start_shell();
  fs::copy_file(kFixture, tmux->dir() / "hangup.rul");
  ASSERT_TRUE(tmux->wait_for(menu_is_shown)) << tmux->dump();
  ASSERT_NO_FATAL_FAILURE(change_text_in_editor(*tmux, "hangup.rul"));

  ASSERT_EQ(::kill(tmux->program_pid(), SIGTERM), 0);
  const auto exit = tmux->wait_for_exit();
  ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux->dump();
  EXPECT_EQ(exit->status, 128 + SIGTERM);

  const fs::path rescued = tmux->dir() / "hangup.rul.save";
  ASSERT_TRUE(fs::exists(rescued)) << tmux->dump();
  const std::string original = file_bytes(kFixture);
  EXPECT_EQ(file_bytes(rescued), "#" + original);
  EXPECT_EQ(file_bytes(tmux->dir() / "hangup.rul"), original);
  EXPECT_TRUE(said(*tmux, "текст из редактора сохранен в файле " + rescued.string()))
      << tmux->dump();
}

TEST_F(Hangup, SigtermWithNothingInMemoryEndsWithoutAFile) {
  auto tmux = start_shell();
  ASSERT_TRUE(tmux->wait_for(menu_is_shown)) << tmux->dump();
  ASSERT_EQ(::kill(tmux->program_pid(), SIGTERM), 0);
  const auto exit = tmux->wait_for_exit();
  ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux->dump();
  EXPECT_EQ(exit->status, 128 + SIGTERM);
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
  EXPECT_TRUE(fs::is_empty(tmux->dir()));
  EXPECT_TRUE(said(*tmux, "vurshell: несохраненных правил нет, файл с ними не записан"))
      << tmux->dump();
}

// Under a file-size limit a write fails (EFBIG) instead of ending the program: a save shows the
// error as a full disk does, and no file is left cut short.
class FileSizeLimit : public Hangup {
 protected:
  // Far below what the fixture needs when written.
  static std::unique_ptr<TmuxSession> start_limited_shell() {
    return std::make_unique<TmuxSession>(
        std::vector<std::string>{"prlimit", "--fsize=100", VUR_SHELL_BINARY});
  }
};

TEST_F(FileSizeLimit, ASaveShowsTheErrorAndTheProgramGoesOn) {
  auto tmux = start_limited_shell();
  ASSERT_NO_FATAL_FAILURE(read_fixture(*tmux, kLoadItem));
  tmux->send_keys({"Down", "Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(tmux->wait_for_text("Введите имя файла")) << tmux->dump();
  tmux->send_text("out");
  tmux->send_keys({"Enter"});
  // The error box of a full disk, with the reason of this failure.
  ASSERT_TRUE(
      tmux->wait_for_row(11, "                ║ Не удается записать файл: файл слишком велик ║"))
      << tmux->dump();
  EXPECT_EQ(tmux->rows()[10],
            pad_row("                ║ Файл: out.rul                                ║"));
  EXPECT_EQ(names_in(tmux->dir()), std::vector<std::string>{"hangup.rul"});
  tmux->send_keys({"Enter"});
  ASSERT_TRUE(tmux->wait_for(menu_is_shown)) << tmux->dump();
  tmux->send_keys({"Escape"});
  const auto exit = tmux->wait_for_exit();
  ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux->dump();
  EXPECT_EQ(exit->status, 0);
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
}

TEST_F(FileSizeLimit, TheEditorsSaveShowsTheErrorAndItsRescueLeavesNoPartOfTheText) {
  auto tmux = start_limited_shell();
  fs::copy_file(kFixture, tmux->dir() / "hangup.rul");
  ASSERT_TRUE(tmux->wait_for(menu_is_shown)) << tmux->dump();
  ASSERT_NO_FATAL_FAILURE(change_text_in_editor(*tmux, "hangup.rul"));
  tmux->send_keys({"F2"});
  ASSERT_TRUE(tmux->wait_for_text("Имя файла: hangup.rul")) << tmux->dump();
  tmux->send_keys({"Enter"});
  ASSERT_TRUE(tmux->wait_for_row(
      11, "  ║             ║ Не удается записать файл: файл слишком велик ║             ║"))
      << tmux->dump();
  EXPECT_EQ(file_bytes(tmux->dir() / "hangup.rul"), file_bytes(kFixture));
  EXPECT_EQ(names_in(tmux->dir()), std::vector<std::string>{"hangup.rul"});

  ASSERT_EQ(::kill(tmux->program_pid(), SIGTERM), 0);
  const auto exit = tmux->wait_for_exit();
  ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux->dump();
  EXPECT_EQ(exit->status, 128 + SIGTERM);
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
  EXPECT_TRUE(said(*tmux, "текст из редактора не удалось сохранить")) << tmux->dump();
  EXPECT_EQ(names_in(tmux->dir()), std::vector<std::string>{"hangup.rul"});
}

TEST_F(FileSizeLimit, ARescueThatCannotBeWrittenWholeLeavesNothingAndSaysSo) {
  auto tmux = start_limited_shell();
  ASSERT_NO_FATAL_FAILURE(read_fixture(*tmux, kAddItem));
  ASSERT_EQ(::kill(tmux->program_pid(), SIGHUP), 0);
  const auto exit = tmux->wait_for_exit();
  ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux->dump();
  EXPECT_EQ(exit->status, 128 + SIGHUP);
  EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
  EXPECT_EQ(names_in(tmux->dir()), std::vector<std::string>{"hangup.rul"});
  // The current directory and the home directory (the same one here) were both tried.
  const std::string failed = "vurshell: правила не удалось сохранить в файле " +
                             (tmux->dir() / "vurshell-saved.rul").string() +
                             ": Не удается записать файл: файл слишком велик";
  EXPECT_TRUE(said(*tmux, failed)) << tmux->dump();
  EXPECT_TRUE(said(*tmux, "vurshell: правила сохранить не удалось")) << tmux->dump();
}

}  // namespace
}  // namespace vur::e2e
