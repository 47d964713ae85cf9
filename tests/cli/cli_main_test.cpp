// The command-line forms: which arguments go where, their mistakes, and the exit statuses.
#include "cli/cli_main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/kb/listing.h"
#include "support/screen.h"

namespace vur::cli {
namespace {

// Drives the command line inside the test process, with string streams in place of the terminal,
// and compares the exit status and both outputs with expected text. Each test hands its arguments
// to run(), which returns an Outcome; an empty status means that no command ran and the arguments
// are left to the screen program. Tests that need files create a TempDir first, write into it and
// then pass bare file names, so the TempDir has to stay alive until the last run of the test.
struct Outcome {
  std::optional<int> status;
  std::string out, err;
};

// The strings are taken from the streams only after the command has returned, so they hold
// everything it wrote. New streams for each call keep one run's text out of the next.
Outcome run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  Outcome r;
  r.status = run_command_line(args, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

const std::string kClean =
    "terminal_node(\"кашель\")\r\nhypotesis_node(\"грипп\")\r\n"
    "vur(\"s\",\"д\",\"грипп\",\"pos\",\"кашель\",\"empty\",\"empty\",0.8)\r\n";

// An empty status differs from 0, which would mean a command ran and succeeded. "rules/car" has no
// .rul ending and is still taken for a rule file, unlike the bare word "frobnicate" in the
// mistakes below.
TEST(CommandLine, NoArgumentsOrOneRuleFileAreForTheScreenProgram) {
  EXPECT_EQ(run({}).status, std::nullopt);
  EXPECT_EQ(run({"car.rul"}).status, std::nullopt);
  EXPECT_EQ(run({"rules/car"}).status, std::nullopt);
}

TEST(CommandLine, HelpDescribesEveryFormWithAnExample) {
  const Outcome help = run({"--help"});
  EXPECT_EQ(help.status, 0);
  // Parts are looked for anywhere in the text. For test and diff only the left column with its
  // padding is fixed, so their descriptions can be reworded freely.
  for (const char* part : {"Usage: vurshell [FILE.rul | --help | --version]\n",
                           "       vurshell COMMAND ARGUMENTS...\n",
                           "  check FILE.rul...  report errors and warnings in rule files",
                           "  test FILE.rul      ", "  diff OLD.rul       "})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  const Outcome check_help = run({"check", "--help"});
  EXPECT_EQ(check_help.status, 0);
  EXPECT_TRUE(check_help.out.starts_with("Usage: vurshell check FILE.rul... [--answers FILE] [--json]\n\n"))
      << check_help.out;
  EXPECT_NE(check_help.out.find("\nExample: vurshell check car.rul loan.rul\n"), std::string::npos);
  // Every command tells the version too.
  for (const char* command : {"check", "list", "graph", "consult", "test", "diff"}) {
    // Compared with what plain --version prints, not with a literal, so a new version number needs
    // no change here.
    const Outcome version = run({command, "--version"});
    EXPECT_EQ(version.status, 0) << command;
    EXPECT_EQ(version.out, run({"--version"}).out) << command;
  }
}

TEST(CommandLine, MistakesSayWhatIsWrongAndExitWithTwo) {
  // Each message is only the beginning of what is expected on the error stream, so an entry may
  // stop early: the one for "chek" ends after the first command name, as the full list is already
  // checked with "frobnicate".
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"check"},
       "vurshell check: no rule file given\nUsage: vurshell check FILE.rul... [--answers FILE] "
       "[--json]\n"},
      {{"list"}, "vurshell list: no rule file given\n"},
      {{"list", "a.rul", "b.rul"}, "vurshell list: too many rule files\n"},
      {{"check", "--bogus", "a.rul"}, "vurshell check: unknown option '--bogus'\n"},
      {{"a.rul", "b.rul"}, "vurshell: too many arguments\n"},
      {{"-x"}, "vurshell: unknown argument '-x'\n"},
      // A word that is no file and no rule file's name: a command mistyped.
      {{"frobnicate"},
       "vurshell: unknown command 'frobnicate'; the commands are: check, list, graph, consult, "
       "test, diff, lsp, serve\n"},
      {{"chek", "car.rul"}, "vurshell: unknown command 'chek'; the commands are: check, "},
      {{"--version", "check"}, "vurshell: too many arguments\n"},
  };
  for (const auto& [args, message] : cases) {
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 2) << args.front();
    EXPECT_TRUE(r.err.starts_with(message)) << r.err;
    // A mistake leaves standard output empty, so a caller that reads the output never gets the
    // usage text mixed into it.
    EXPECT_EQ(r.out, "");
  }
}

TEST(CheckCommand, ExitStatusTellsErrorsFromUnreadableFiles) {
  test::TempDir dir;
  dir.write("clean.rul", kClean);
  dir.write("warned.rul", kClean + "terminal_node(\"насморк\")\r\n");
  dir.write("broken.rul", kClean + "bogus\r\n");
  dir.write("-dash.rul", kClean);

  EXPECT_EQ(run({"check", "clean.rul"}).out, "Проверено файлов: 1, ошибок: 0, предупреждений: 0\n");
  // Warnings alone keep the status at 0: the unused fact in warned.rul is reported but does not
  // count as an error.
  EXPECT_EQ(run({"check", "clean.rul", "warned.rul"}).status, 0);
  const Outcome broken = run({"check", "warned.rul", "broken.rul"});
  EXPECT_EQ(broken.status, 1);
  // Findings come in the order of the arguments, and the totals are printed once, after the last
  // file.
  EXPECT_EQ(broken.out,
            "warned.rul:4: предупреждение: факт \"насморк\" не используется ни одним правилом\n"
            "broken.rul:4: ошибка: Неизвестный вид факта: \"bogus\" (ошибка 1407)\n"
            "Проверено файлов: 2, ошибок: 1, предупреждений: 1\n");
  // The other files are still checked; a file that cannot be read outweighs errors.
  const Outcome missing = run({"check", "broken.rul", "missing.rul"});
  EXPECT_EQ(missing.status, 2);
  // The unreadable file is left out of the number of files checked, which is 1 here and not 2, and
  // gets a count of its own at the end.
  EXPECT_TRUE(missing.out.ends_with(
      "Проверено файлов: 1, ошибок: 1, предупреждений: 0, не прочитано файлов: 1\n"));
  // Only the beginning is compared; the cause that follows the file name is not fixed by this
  // test.
  EXPECT_TRUE(missing.err.starts_with("vurshell: missing.rul: ")) << missing.err;
  // After "--" a name may begin with a minus.
  EXPECT_EQ(run({"check", "--", "-dash.rul"}).status, 0);
}

TEST(ListCommand, PrintsTheListingWithoutTheTemporaryFile) {
  test::TempDir dir;
  dir.write(
      "flu.rul",
      test::cp("vur(\"a\",\"д\",\"грипп\",\"pos\",\"температура\",\"neg\",\"насморк\",0.7)\r\n"
               "define(\"x\",\"a+b\")\r\n"
               "terminal_node(\"температура\")\r\n"
               "terminal_node(\"насморк\")\r\n"
               "hypotesis_node(\"грипп\")\r\n"));
  const Outcome r = run({"list", "flu.rul"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Facts are listed in the order of the file. The sign "neg" on the second premise adds
  // ОТРИЦАЕТСЯ to its line, while "pos" on the first adds nothing.
  EXPECT_EQ(r.out,
            "ПРАВИЛО (обратимое) коэффициент определенности: 0.7\n"
            "       ЕСЛИ температура \n"
            "       И насморк ОТРИЦАЕТСЯ \n"
            "       ТО   грипп\n"
            "ОБЩАЯ ЦЕЛЬ (переменная:x,выражение:a+b)\n"
            "ФАКТ (температура).\n"
            "ФАКТ (насморк).\n"
            "ГИПОТЕЗА (грипп).\n");
  // The screen's temporary listing file is never written.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "$$$$$$$$.$$$"));
}

TEST(ListCommand, ListsNothingFromAFileTheLoaderRefuses) {
  test::TempDir dir;
  dir.write("bad.rul", test::fixture_bytes("kb/bad_third_line.rul"));
  const Outcome bad = run({"list", "bad.rul"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_TRUE(bad.err.starts_with("vurshell: bad.rul:3: ")) << bad.err;
  EXPECT_TRUE(bad.err.ends_with(" (ошибка 1409)\n")) << bad.err;
  EXPECT_EQ(run({"list", "missing.rul"}).status, 2);
}

// A UTF-8 file with a character CP866 lacks is refused as a whole, and every form names its line;
// check goes on reading the other lines.
TEST(CommandForms, ACharacterWithoutACp866FormIsAnErrorOnItsLine) {
  test::TempDir dir;
  // The column counts characters, not UTF-8 bytes: 16 up to and including the opening quote, 5 for
  // "грипп" and a blank make 22, so the dash is character 23, though its first byte is the 28th.
  dir.write("dash.rul", "terminal_node(\"кашель\")\r\nhypotesis_node(\"грипп — тяжелый\")\r\n");
  const std::string cause = "Знак U+2014 в столбце 23 не имеет формы в кодировке CP866";

  const Outcome check = run({"check", "dash.rul"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out,
            "dash.rul:1: предупреждение: факт \"кашель\" не используется ни одним правилом\n"
            "dash.rul:2: ошибка: " +
                cause + "\nПроверено файлов: 1, ошибок: 1, предупреждений: 1\n");
  const Outcome list = run({"list", "dash.rul"});
  EXPECT_EQ(list.status, 2);
  EXPECT_EQ(list.err, "vurshell: dash.rul:2: " + cause + "\n");
  const Outcome graph = run({"graph", "dash.rul"});
  EXPECT_EQ(graph.status, 2);
  EXPECT_EQ(graph.out, "");
  // graph writes the place as "dash.rul, строка 2", where list writes "dash.rul:2"; the cause
  // after it is the same.
  EXPECT_EQ(graph.err, "vurshell: dash.rul, строка 2: " + cause + "\n");
}

}  // namespace
}  // namespace vur::cli
