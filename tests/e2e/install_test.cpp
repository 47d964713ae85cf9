// The program as a user installs it: cmake --install into a fresh prefix puts the binary, the help
// file, the examples and the manual page in place, and the installed binary, started from an
// empty directory elsewhere, finds the installed help file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp866.h"
#include "road_steps.h"
#include "run_command.h"
#include "tmux_session.h"

namespace vur::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceData = VUR_SOURCE_DATA_DIR;
const fs::path kBinary = VUR_SHELL_BINARY;

// The build directory the test binary belongs to: the nearest one above the shell binary that
// holds a CMake cache.
fs::path build_dir() {
  for (fs::path dir = kBinary.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (fs::exists(dir / "CMakeCache.txt")) return dir;
    if (dir == dir.root_path()) break;
  }
  return {};
}

std::map<std::string, std::string> rule_files_in(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".rul")
      files[entry.path().filename().string()] = file_bytes(entry.path());
  return files;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class Installation : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path build = build_dir();
    ASSERT_FALSE(build.empty()) << "no build directory above " << kBinary;
    const auto result =
        run_command({"cmake", "--install", build.string(), "--prefix", prefix_.path().string()});
    ASSERT_EQ(result.status, 0) << result.output;
  }

  fs::path installed(const fs::path& relative) const { return prefix_.path() / relative; }

  // The help viewer of main menu item 2 in the installed program, started in an empty directory.
  ::testing::AssertionResult help_shows_first_line(const std::string& utf8_line) {
    TmuxSession tmux({installed("bin/vurshell").string()});
    if (!fs::is_empty(tmux.dir())) return ::testing::AssertionFailure() << "directory not empty";
    auto chosen = choose_menu_item(tmux, 2);
    if (!chosen) return chosen;
    const std::string top =
        "  ┌" + repeat("─", 22) + "ПРОСМОТР СПРАВОЧНОЙ ИНФОРМАЦИИ" + repeat("─", 22) + "┐";
    return shows_rows(tmux, {{1, top}, {2, viewer_row(utf8_line)}});
  }

  ScratchDir prefix_;
};

TEST_F(Installation, PutsProgramHelpExamplesAndManualInPlace) {
  const fs::path program = installed("bin/vurshell");
  ASSERT_TRUE(fs::is_regular_file(program));
  EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_EQ(file_bytes(installed("share/vurshell/vurshell.hlp")),
            file_bytes(kSourceData / "vurshell.hlp"));

  const auto examples = rule_files_in(kSourceData / "examples");
  ASSERT_FALSE(examples.empty());
  EXPECT_EQ(rule_files_in(installed("share/vurshell/examples")), examples);

  const fs::path manual = installed("share/man/man1/vurshell.1");
  ASSERT_TRUE(fs::is_regular_file(manual));
  EXPECT_EQ(file_bytes(manual), file_bytes(kSourceData.parent_path() / "doc" / "vurshell.1"));

  // The installed program runs: its options print a short text and end.
  const auto version = run_command({program.string(), "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "vurshell " VUR_VERSION "\n");
  const auto usage = run_command({program.string(), "--help"});
  EXPECT_EQ(usage.status, 0);
  EXPECT_EQ(usage.output.rfind("Usage: vurshell", 0), 0u) << usage.output;
  EXPECT_LE(lines_of(usage.output).size(), 24u) << "more than a screen:\n" << usage.output;
}

TEST_F(Installation, InstalledProgramShowsItsHelpInAnotherDirectory) {
  ASSERT_TRUE(TmuxSession::available()) << "tmux is missing: scripts/setup-deps.sh installs it";
  const auto help = lines_of(cp866::to_utf8(file_bytes(installed("share/vurshell/vurshell.hlp"))));
  ASSERT_FALSE(help.empty());
  std::string first = help.front();
  if (!first.empty() && first.back() == '\r') first.pop_back();
  EXPECT_TRUE(help_shows_first_line(first));
}

// The help shown comes from the installation beside the binary, not from the source tree.
TEST_F(Installation, HelpIsReadFromBesideTheInstalledProgram) {
  ASSERT_TRUE(TmuxSession::available()) << "tmux is missing: scripts/setup-deps.sh installs it";
  const std::string marker = "Справка этой установки";
  {
    std::ofstream out(installed("share/vurshell/vurshell.hlp"), std::ios::binary | std::ios::trunc);
    out << cp866::from_utf8(marker) << "\r\n";
  }
  EXPECT_TRUE(help_shows_first_line(marker));
}

// Syntax highlighting for editors: the TextMate grammar and Vim's syntax and ftdetect files.
TEST_F(Installation, PutsEditorSyntaxFilesInPlace) {
  for (const char* file :
       {"textmate/rul.tmLanguage.json", "vim/syntax/rul.vim", "vim/ftdetect/rul.vim"}) {
    const fs::path path = installed(fs::path("share/vurshell") / file);
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    EXPECT_EQ(file_bytes(path), file_bytes(kSourceData / "editors" / file)) << file;
  }
}

// Vim with nothing but the installed files on its runtime path takes a rule file for one (Vim
// itself takes *.rul for Diva files) and colours each part of a fact.
TEST_F(Installation, InstalledVimFilesHighlightARuleFile) {
  ScratchDir dir;
  const std::vector<std::string> lines = {
      R"(vur("a","д","грипп","pos","жар","neg","нос \"мокрый\"",0.65))",
      R"(terminal_node("жар"))",
      R"(bogus("x"))",
      R"(evidence("жар",-1))",
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  const fs::path rule_file = dir.path() / "flu.rul";
  std::ofstream(rule_file, std::ios::binary) << cp866::from_utf8(text);
  // Vim columns count bytes of the UTF-8 text it decoded the CP866 file to.
  struct Probe {
    std::size_t line;
    std::string part;
    std::string group;
  };
  const std::vector<Probe> probes = {
      {0, "vur", "rulRuleKind"},   {0, "\"a\"", "rulRuleFlag"},
      {0, "\"д\"", "rulRuleFlag"}, {0, "грипп", "rulString"},
      {0, "pos", "rulPolarity"},   {0, "\\\"", "rulEscape"},
      {0, "0.65", "rulNumber"},    {1, "terminal_node", "rulDeclaration"},
      {1, "жар", "rulString"},     {2, "bogus", "rulUnknownKind"},
      {3, "evidence", "rulState"}, {3, "-1", "rulNumber"},
  };
  std::string script = "set nocompatible\nset fileencodings=utf-8,cp866\nlet &rtp = '" +
                       installed("share/vurshell/vim").string() +
                       ",' . &rtp\nfiletype on\nsyntax on\nedit " + rule_file.string() +
                       "\nlet out = [&filetype]\n";
  for (const Probe& p : probes)
    script += "call add(out, synIDattr(synID(" + std::to_string(p.line + 1) + ", " +
              std::to_string(lines[p.line].find(p.part) + 1) + ", 1), 'name'))\n";
  const fs::path result = dir.path() / "groups.txt";
  script += "call writefile(out, '" + result.string() + "')\nqall!\n";
  std::ofstream(dir.path() / "probe.vim") << script;

  const auto run = run_command(
      {"vim", "-Nu", "NONE", "-i", "NONE", "-es", "-S", (dir.path() / "probe.vim").string()});
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<std::string> expected = {"rul"};
  for (const Probe& p : probes) expected.push_back(p.group);
  EXPECT_EQ(lines_of(file_bytes(result)), expected);
}

}  // namespace
}  // namespace vur::e2e
