// A consultation that would run for minutes (a ladder of diamonds, each level evaluated afresh
// three times over): signals and a closed terminal end the program at once with the rules
// rescued, ESC stops the consultation, and memory runs out with a message instead of a crash.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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
using namespace std::chrono_literals;

const fs::path kLadder = fs::path(VUR_TEST_FIXTURE_DIR) / "e2e" / "ladder.rul";
const fs::path kRescueFile = "vurshell-saved.rul";

// Long enough for a loaded machine, far shorter than the evaluation of the ladder (minutes).
constexpr std::chrono::milliseconds kPromptly{3000};

const std::string kBusy = "Идет поиск решения. Вычислено правил:";

struct RuleSet {
  std::vector<Rule> rules;
  std::vector<TerminalNode> terminals;
  std::vector<HypotesisNode> hypotheses;
  bool operator==(const RuleSet&) const = default;
};

// The rule set of a file, and whether the file held consultation state as well.
struct FileContents {
  RuleSet rule_set;
  bool consultation_state = false;
};

FileContents contents_of(const fs::path& file) {
  test::TempDir dir;
  FactStore store;
  read_all(store, file.string());
  FileContents contents;
  contents.rule_set = {store.vur.snapshot(), store.terminal_node.snapshot(),
                       store.hypotesis_node.snapshot()};
  contents.consultation_state = !store.evidence.empty() || !store.infer_summary.empty() ||
                                !store.danswer.empty() || !store.dbvur.empty() ||
                                !store.tdbvur.empty();
  return contents;
}

// The rescue file holds the ladder as it was added, without anything of the consultation.
void expect_ladder_rescued(const fs::path& dir) {
  const fs::path saved = dir / kRescueFile;
  ASSERT_TRUE(fs::exists(saved));
  const FileContents rescued = contents_of(saved);
  EXPECT_EQ(rescued.rule_set, contents_of(kLadder).rule_set);
  EXPECT_FALSE(rescued.consultation_state);
}

// Gone, or a zombie that no one has reaped yet (its parent went with the terminal).
bool has_ended(int pid) {
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
}

class Runaway : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TmuxSession::available()) << "tmux is missing: scripts/setup-deps.sh installs it";
  }
};

// Adds the ladder to the empty memory (item 8, so that the rules are unsaved and a signal rescues
// them), starts the consultation, answers its one question with ДА and waits until the bottom
// line tells of the work.
void start_ladder(TmuxSession& tmux) {
  fs::copy_file(kLadder, tmux.dir() / "ladder.rul");
  ASSERT_TRUE(choose_menu_item(tmux, 8));
  ASSERT_TRUE(tmux.wait_for_text("ladder.rul")) << tmux.dump();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text("Добавлены правила из файла: ladder.rul")) << tmux.dump();
  ASSERT_TRUE(choose_menu_item(tmux, 9));
  ASSERT_TRUE(tmux.wait_for_text(" N16")) << tmux.dump();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for_text(kBusy)) << tmux.dump();
}

TEST_F(Runaway, ASignalDuringTheEvaluationEndsTheProgramPromptlyWithTheRulesRescued) {
  for (int signal_number : {SIGHUP, SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    auto tmux = start_shell();
    ASSERT_NO_FATAL_FAILURE(start_ladder(*tmux));
    ASSERT_EQ(::kill(tmux->program_pid(), signal_number), 0);
    const auto exit = tmux->wait_for_exit(kPromptly);
    ASSERT_TRUE(exit.has_value()) << "still running:\n" << tmux->dump();
    EXPECT_EQ(exit->status, 128 + signal_number);
    EXPECT_EQ(tmux->format("#{alternate_on}"), "0");
    expect_ladder_rescued(tmux->dir());
  }
}

TEST_F(Runaway, ClosingTheTerminalDuringTheEvaluationRescuesTheRules) {
  auto tmux = start_shell();
  ASSERT_NO_FATAL_FAILURE(start_ladder(*tmux));
  const int pid = tmux->program_pid();
  tmux->close_terminal();
  ASSERT_TRUE(poll_until([&] { return has_ended(pid); }, kPromptly))
      << "the program goes on without its terminal";
  expect_ladder_rescued(tmux->dir());
}

TEST_F(Runaway, EscStopsTheConsultationAndTheRulesStayAsTheyWere) {
  auto tmux = start_shell();
  ASSERT_NO_FATAL_FAILURE(start_ladder(*tmux));
  tmux->send_keys({"Escape"});
  ASSERT_TRUE(tmux->wait_for_text("Прервать работу экспертной системы?")) << tmux->dump();
  tmux->send_keys({"Enter"});
  ASSERT_TRUE(tmux->wait_for(main_menu_is_up)) << tmux->dump();
  // The evaluation has ended: nothing tells of work any more.
  ASSERT_TRUE(tmux->wait_until_stable(600ms)) << tmux->dump();
  const Rows rows = tmux->rows();
  EXPECT_TRUE(main_menu_is_up(rows)) << tmux->dump();
  for (const std::string& row : rows) EXPECT_EQ(row.find(kBusy), std::string::npos) << row;
  ASSERT_EQ(::kill(tmux->program_pid(), SIGTERM), 0);
  ASSERT_TRUE(tmux->wait_for_exit(kPromptly).has_value()) << tmux->dump();
  expect_ladder_rescued(tmux->dir());
}

#if !defined(VUR_SANITIZED_BUILD)
// Under ulimit -v (which the address sanitizer cannot run under, hence not in that build) the
// consultation stops before an allocation fails; the rules are kept and the program goes on.
TEST_F(Runaway, UnderAMemoryLimitTheConsultationStopsWithAMessage) {
  const std::vector<std::string> program = {"/bin/sh", "-c", "ulimit -v 1000000 && exec \"$0\"",
                                            VUR_SHELL_BINARY};
  TmuxSession tmux(program);
  ASSERT_NO_FATAL_FAILURE(start_ladder(tmux));
  ASSERT_TRUE(tmux.wait_for_text("для поиска решения не хватает памяти.", 120s)) << tmux.dump();
  EXPECT_TRUE(tmux.wait_for_text("Правила в памяти остались без изменений.")) << tmux.dump();
  tmux.send_keys({"Enter"});
  ASSERT_TRUE(tmux.wait_for(main_menu_is_up)) << tmux.dump();
  ASSERT_EQ(::kill(tmux.program_pid(), SIGTERM), 0);
  const auto exit = tmux.wait_for_exit(kPromptly);
  ASSERT_TRUE(exit.has_value()) << tmux.dump();
  EXPECT_EQ(exit->status, 128 + SIGTERM);
  expect_ladder_rescued(tmux.dir());
}
#endif

}  // namespace
}  // namespace vur::e2e
