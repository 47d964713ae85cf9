// Low memory ends nothing: each command, and the screen's load and rescue, under a sweep of limits
// of the address space (ulimit -v) from far too little for a large rule set to plenty. Each run
// either does its work or says "недостаточно памяти" with the exit status for that; none aborts
// or dies by a signal. (Not built with the sanitizers, which cannot run under such a limit.)
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/kb/fact_store.h"
#include "engine/kb/rul_file.h"
#include "limited_run.h"
#include "main_menu_screen.h"
#include "support/files.h"
#include "tmux_session.h"

namespace vur::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr rlim_t kMiB = rlim_t{1} << 20;
constexpr int kOutOfMemoryStatus = 4;

// A rule set of some 6 MB, in the order a save writes it: far beyond 30 MiB of address space once
// loaded, well within a few hundred.
std::string large_rule_file() {
  std::string hypotheses, rules, terminals;
  for (int h = 0; h < 100; ++h)
    hypotheses += "hypotesis_node(\"hypothesis " + std::to_string(h) + "\")\r\n";
  constexpr int kRules = 50'000;
  for (int i = 0; i < kRules; ++i) {
    rules += "vur(\"a\",\"\xA4\",\"hypothesis " + std::to_string(i % 100) + "\",\"pos\",\"sign " +
             std::to_string(i) + "\",\"neg\",\"sign " + std::to_string(i + 1) + "\",0.5)\r\n";
    terminals += "terminal_node(\"sign " + std::to_string(i) + "\")\r\n";
  }
  return hypotheses + rules + terminals;
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool says_out_of_memory(const std::string& output) {
  return output.find("недостаточно памяти") != std::string::npos ||
         output.find("не хватает памяти") != std::string::npos;
}

struct CommandCase {
  std::vector<std::string> args;  // after the program; FILE stands for the rule file
  std::set<int> done;             // the statuses of a run that had memory enough
};

class LowMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("large.rul", large_rule_file());
    dir_.write("empty.case", "# no answers: the first question fails the case\n");
  }
  test::TempDir dir_;
};

TEST_F(LowMemory, EveryCommandDoesItsWorkOrSaysSoWithItsStatus) {
  const std::string rules = (dir_.path() / "large.rul").string();
  const std::string a_case = (dir_.path() / "empty.case").string();
  const std::vector<CommandCase> commands = {
      {{"list", rules}, {0}},
      {{"graph", rules}, {0}},
      {{"consult", rules}, {3}},  // the input ends at the first question
      {{"check", rules}, {0, 1}},
      {{"test", rules, a_case}, {1}},  // the case leaves a question unanswered
  };
  const std::vector<rlim_t> limits = {30, 35, 40, 45, 50, 55, 60, 70, 80, 120, 200, 300, 800};
  for (const CommandCase& command : commands) {
    bool ran_out = false;
    bool did_it = false;
    for (const rlim_t mib : limits) {
      std::vector<std::string> argv = {VUR_SHELL_BINARY};
      argv.insert(argv.end(), command.args.begin(), command.args.end());
      const LimitedRun run = run_with_address_space(argv, mib * kMiB);
      const std::string what = command.args.front() + " under " + std::to_string(mib) + " MiB";
      ASSERT_TRUE(run.exited) << what << ": ended by signal " << run.signal << "\n"
                              << run.output.substr(0, 2000);
      EXPECT_EQ(run.output.find("terminate called"), std::string::npos) << what;
      if (run.status == kOutOfMemoryStatus) {
        ran_out = true;
        EXPECT_TRUE(says_out_of_memory(run.output)) << what << ":\n" << run.output.substr(0, 2000);
      } else {
        did_it = true;
        EXPECT_TRUE(command.done.count(run.status)) << what << ": status " << run.status << "\n"
                                                    << run.output.substr(0, 2000);
      }
    }
    // The sweep crosses the point where the rule set stops fitting.
    EXPECT_TRUE(ran_out) << command.args.front() << " never ran out of memory";
    EXPECT_TRUE(did_it) << command.args.front() << " never had memory enough";
  }
}

const fs::path kSmallRules = fs::path(VUR_TEST_FIXTURE_DIR) / "e2e" / "hangup.rul";

// The small rule set, and then the large one added, as a rescue writes them.
std::string rules_saved(const std::vector<fs::path>& files) {
  FactStore store;
  for (const fs::path& file : files) read_all(store, file.string());
  return format_facts(store);
}

bool screen_says(TmuxSession& tmux, const std::string& utf8,
                 std::chrono::milliseconds deadline = kDeadline) {
  return tmux.wait_for(
      [&](const Rows& rows) {
        std::string all;
        for (const auto& row : rows) all += row;
        return all.find(utf8) != std::string::npos;
      },
      deadline);
}

// The screen program starts with the small rule set, adds the large one to it from the picker
// (so that the rules in memory are unsaved) and is hung up on: the load either succeeds or shows
// its error with the small rules kept; the rescue writes the rules in memory whole, or says on
// stderr that it could not.
TEST_F(LowMemory, TheScreenLoadsOrKeepsItsRulesAndItsRescueIsMadeOrReported) {
  ASSERT_TRUE(TmuxSession::available()) << "tmux is missing: scripts/setup-deps.sh installs it";
  const std::string small = rules_saved({kSmallRules});
  const std::string both = rules_saved({kSmallRules, dir_.path() / "large.rul"});
  bool ran_out = false;
  bool loaded = false;
  for (const rlim_t mib : {30, 45, 60, 70, 80, 90, 100, 120, 160, 200, 300}) {
    const std::string what = "under " + std::to_string(mib) + " MiB";
    TmuxSession tmux({"prlimit", "--as=" + std::to_string(mib * kMiB), "--", VUR_SHELL_BINARY,
                      kSmallRules.string()});
    fs::copy_file(dir_.path() / "large.rul", tmux.dir() / "large.rul");
    ASSERT_TRUE(screen_says(tmux, "Загружены правила из файла")) << what << "\n" << tmux.dump();
    const std::string title = tmux.rows()[0];
    // Item 8, "Добавление правил к выбранному набору".
    tmux.send_keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
    ASSERT_TRUE(screen_says(tmux, "large.rul")) << what << "\n" << tmux.dump();
    tmux.send_keys({"Enter"});
    bool failed = false;
    ASSERT_TRUE(tmux.wait_for([&](const Rows& rows) {
      failed = rows[0].find("large.rul") == std::string::npos;
      std::string all;
      for (const auto& row : rows) all += row;
      return !failed || all.find("недостаточно памяти") != std::string::npos;
    })) << what
        << "\n"
        << tmux.dump();
    if (failed) {
      ran_out = true;
      EXPECT_TRUE(screen_says(tmux, "Правила в памяти остались прежними")) << what << "\n"
                                                                           << tmux.dump();
      EXPECT_EQ(tmux.rows()[0], title) << what << "\n" << tmux.dump();
    } else {
      loaded = true;
    }

    ASSERT_EQ(::kill(tmux.program_pid(), SIGHUP), 0);
    const auto exit = tmux.wait_for_exit(60s);
    ASSERT_TRUE(exit.has_value()) << what << ": still running\n" << tmux.dump();
    EXPECT_EQ(exit->status, 128 + SIGHUP) << what << "\n" << tmux.dump();
    const fs::path saved = tmux.dir() / "vurshell-saved.rul";
    if (fs::exists(saved)) {
      EXPECT_TRUE(file_bytes(saved) == (failed ? small : both))
          << what << ": the rescue is not the rules in memory";
      EXPECT_TRUE(screen_says(tmux, "правила сохранены в файле")) << what << "\n" << tmux.dump();
    } else if (!failed) {
      EXPECT_TRUE(screen_says(tmux, "недостаточно памяти")) << what << ": no rescue, no reason\n"
                                                            << tmux.dump();
    }
  }
  EXPECT_TRUE(ran_out) << "the load never ran out of memory";
  EXPECT_TRUE(loaded) << "the load never had memory enough";
}

}  // namespace
}  // namespace vur::e2e
