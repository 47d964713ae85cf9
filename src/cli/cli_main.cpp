/*
 * Turns the words of the command line into one of three outcomes: a command run to its exit
 * status, a help, version or error text with its status, or no status at all, which leaves the
 * work to the caller. The first word is looked up in a constant table whose entries hold both the
 * help texts and the function to call, so dispatch, help and error messages draw on the same data.
 * Arguments are passed on as a view of the caller's strings, and the streams as references, so
 * both must live until the command returns. Running out of memory inside a command becomes a
 * message and an exit status here; other exceptions go on to the caller.
 */
#include "cli/cli_main.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <new>
#include <span>
#include <sstream>
#include <string_view>

#include "cli/check_command.h"
#include "cli/consult_command.h"
#include "cli/diff_command.h"
#include "cli/exit_status.h"
#include "cli/graph_consult.h"
#include "cli/list_command.h"
#include "cli/test_command.h"
#include "platform/allocator_setup.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"

namespace vur::cli {

namespace {

// The status of a command line refused here, before a form runs. The help texts of the forms give
// the same 2 for bad arguments, so the two must stay equal.
constexpr int kUsageError = 2;

using Args = std::span<const std::string>;

// Where a form reads typed answers and writes its output; echo repeats typed answers after their
// questions (input that is not a terminal).
struct Streams {
  // References only: whoever builds a Streams keeps the three streams alive until the form
  // returns.
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool echo;
};

// A form of the command line after its first word. Adding one is one entry in kSubcommands.
struct Subcommand {
  // Compared whole and case-sensitively with the first word: neither "Check" nor "che" finds
  // check.
  std::string_view name;
  // Its first word, up to the first space, must be the file argument: print_usage shows that word
  // alone beside the name.
  std::string_view synopsis;     // what follows the name
  std::string_view summary;      // its line in vurshell --help
  // Printed through write_lines, which ends the last line itself, so a final newline here adds no
  // blank line.
  std::string_view description;  // the text of vurshell NAME --help
  std::string_view example;
  // This and max_files are compared with the file count only when own_options is false. For a form
  // with options of its own they have no effect, and its run function has to count.
  std::size_t min_files;
  std::size_t max_files;
  // A plain function pointer, so an entry's lambda may capture nothing: all it needs comes in
  // through its two parameters. The result is the exit status of the process.
  int (*run)(Args files, const Streams& io);
  // A form with options of its own gets its arguments as typed (only --help is taken first) and
  // checks them itself; the others get their file names.
  bool own_options = false;
};

// The order here is the order of the commands in the help and in the message for an unknown
// command. Values are given in the order of the fields of Subcommand; an entry that stops before
// own_options, as list does, gets false and has its options and file count checked by
// run_subcommand.
constexpr Subcommand kSubcommands[] = {
    {"check", "FILE.rul... [--answers FILE] [--json]",
     "report errors and warnings in rule files, one line each",
     "Read each file as the loader does and report what it finds, one line each:\n"
     "FILE:LINE: ошибка: TEXT or FILE:LINE: предупреждение: TEXT, then a summary.\n"
     "Errors: lines the loader refuses, rules that can never give a value, formulas that\n"
     "cannot be evaluated (a division by zero among them). Warnings: certainties outside\n"
     "[0, 1], nodes that never get a value or are never used, cycles, repeated rules,\n"
     "look-alike node texts, text after a fact, nodes evaluated more than 10000 times in one\n"
     "consultation, numbers glued to names, and rules whose evidence counts twice or cancels:\n"
     "the same premises twice, subsumed rules, premises of opposite polarities, conditions\n"
     "that do not matter, several paths from a question to a hypothesis, relational rules\n"
     "that leave a gap or overlap, questions that cannot change a result, hypotheses used as\n"
     "premises.\n"
     "  --answers FILE  also check an answers file against the (one) rule file: the lines\n"
     "                  consult would refuse, keys never asked, keys that look like a node\n"
     "  --json          one JSON document: {\"version\", \"files\": [{\"file\", \"kind\",\n"
     "                  \"read\", \"findings\": [{\"line\", \"severity\", \"message\"}]}],\n"
     "                  \"checked\", \"errors\", \"warnings\", \"unreadable\"}\n"
     "Exit status: 0 without errors, 1 with errors, 2 when a file cannot be read, 4 when the\n"
     "memory runs out (недостаточно памяти).\n",
     "vurshell check car.rul loan.rul", 1, SIZE_MAX,
     [](Args args, const Streams& io) { return run_check(args, io.in, io.out, io.err); }, true},
    {"list", "FILE.rul", "print the listing of a rule set",
     "Print the listing of the rule set (what the viewer of the loaded rules shows) in UTF-8.\n"
     "Exit status: 0, 2 when the file cannot be read or a line of it is malformed, 4 when the\n"
     "memory runs out (недостаточно памяти).\n",
     "vurshell list car.rul | less", 1, 1,
     [](Args files, const Streams& io) { return run_list(files.front(), io.in, io.out, io.err); }},
    {"graph", "FILE.rul [--answers FILE]", "write the rule network as Graphviz DOT",
     "Write the inference network of the rule set as a Graphviz DOT graph (UTF-8): hypotheses,\n"
     "terminal and intermediate nodes in shapes of their own, a junction per AND/OR rule, each\n"
     "arrow labelled with the rule certainty, negated premises dashed, relational rules as\n"
     "their expressions and definitions linked to the expressions that use them.\n"
     "  --answers FILE  consult first, as vurshell consult does (questions the file does not\n"
     "                  answer are asked on stderr and read from stdin), then fill every node\n"
     "                  and expression on a scale from red (-1) through white (0) to green (+1)\n"
     "                  and write its value under it; those that got no value are grey\n"
     "Exit status: 0, 2 bad arguments, or a rule or answers file that cannot be read or is\n"
     "malformed, 3 the input ended with a question open, 4 the memory ran out or the\n"
     "consultation was stopped before it would use more memory than the process may.\n"
     "\n"
     "With a consultation: vurshell graph car.rul --answers car.answers | dot -Tsvg > car.svg\n",
     "vurshell graph loan.rul | dot -Tsvg > loan.svg", 1, 1,
     [](Args args, const Streams& io) {
       // The words are copied from the view into a vector of the form's own. echo goes along
       // because this form may ask questions when --answers is given.
       return run_graph_command(std::vector<std::string>(args.begin(), args.end()), io.in, io.out,
                                io.err, io.echo);
     },
     true},
    {"consult", "FILE.rul [--answers FILE] [--how] [--why-not NODE] [--sensitivity] [--json]",
     "consult a rule set without the screen",
     "Run the whole consultation without the screen. Answers come from the answers file (one\n"
     "KEY = VALUE a line: a terminal node and да, нет or a certainty in [-1, 1], or a formula\n"
     "variable and its number; # starts a comment line), the others are asked on stderr and\n"
     "read from stdin, where почему or ? explains why a question is asked.\n"
     "Each hypothesis is printed as TEXT: CERTAINTY (or TEXT: нет заключения).\n"
     "  --answers FILE  answers to take from the file\n"
     "  --how           the HOW explanation under each result\n"
     "  --why-not NODE  after the results, why the node got no value or the value it got:\n"
     "                  for each rule that concludes it, what it gave and why (a premise\n"
     "                  without a value, explained in turn; AND/OR premises rounded to 0;\n"
     "                  a non-reversible rule cut to 0; a formula that failed, and where;\n"
     "                  an unknown polarity or flag; a cycle)\n"
     "  --sensitivity   run again once per question asked with only that answer turned\n"
     "                  round (да/нет swapped, c made -c), and show how each hypothesis\n"
     "                  changes, largest changes first; a question only the turned answer\n"
     "                  needs takes the answers file's answer, else 0\n"
     "  --json          one JSON document instead of lines (with \"why_not\" and\n"
     "                  \"sensitivity\" members for those options)\n"
     "  --answer KEY=VALUE  one answer more (repeatable), before the file's one for the key\n"
     "  --save-case FILE  write the answers and the results as a case file for vurshell test\n"
     "\"-\" as FILE.rul or as the answers file reads standard input.\n"
     "Exit status: 0 done, 2 bad arguments, or a rule or answers file that cannot be read or\n"
     "is malformed, 3 the input ended with a question open, 4 the memory ran out, or stopped\n"
     "before it would use more than the process may (a quarter of the memory, or less under\n"
     "ulimit -v).\n"
     "\n"
     "More examples:\n"
     "  vurshell consult loan.rul --answers loan.answers --why-not 'выдать кредит'\n"
     "  vurshell consult car.rul --answers car.answers --sensitivity --json\n",
     "printf 'да\\nнет\\n' | vurshell consult car.rul --how", 1, 1,
     [](Args args, const Streams& io) {
       // Questions can come up in any consultation here, so echo is handed on: with piped input
       // the typed answers then still show after their questions.
       return run_consult(std::vector<std::string>(args.begin(), args.end()), io.in, io.out, io.err,
                          io.echo);
     },
     true},
    {"test", "FILE.rul CASE... [--json] [--update] [--coverage] [--threads N]",
     "consult case files and report results that differ from what they expect",
     "Consult the rule set once per case file, without asking anything: a question the case\n"
     "does not answer fails that case (вопрос без ответа: NODE). A case file is an answers\n"
     "file (KEY = VALUE lines, as for vurshell consult --answers) whose expectation lines say\n"
     "what each hypothesis should get:\n"
     "  # ожидается: HYPOTHESIS = 0.7             the value as the results show it (11 digits)\n"
     "  # ожидается: HYPOTHESIS = 0.6..0.8        a range, both ends included\n"
     "  # ожидается: HYPOTHESIS >= 0.5            also >, <= and <\n"
     "  # ожидается: HYPOTHESIS = нет заключения\n"
     "A hypothesis without an expectation is not checked. A CASE may be a folder: every *.case\n"
     "file below it, in name order. Cases run on all processors the process may use.\n"
     "For each failing case one line per differing hypothesis,\n"
     "CASE:LINE: HYPOTHESIS: ожидалось X, получено Y, then the line N passed, M failed.\n"
     "  --update     rewrite the failing expectations with the values obtained; every other\n"
     "               byte of the case file stays as it was\n"
     "  --coverage   then each rule that never gave a value, each terminal node never asked,\n"
     "               each hypothesis never concluded or given the same value by every case,\n"
     "               as FILE:LINE: предупреждение: TEXT, and the share of each covered\n"
     "  --json       one JSON document instead of lines\n"
     "  --threads N  run the cases on N threads (0, the default: all processors)\n"
     "vurshell consult --save-case FILE writes a case file from a consultation.\n"
     "Exit status: 0 all passed, 1 a case failed, 2 bad arguments, or a file that cannot be\n"
     "read or is malformed (file and line named), 4 the memory ran out.\n",
     "vurshell test car.rul cases/", 2, SIZE_MAX,
     [](Args args, const Streams& io) {
       // No echo is passed: a case is consulted without asking, so there are no typed answers to
       // repeat.
       return run_test(std::vector<std::string>(args.begin(), args.end()), io.in, io.out, io.err);
     },
     true},
    {"diff", "OLD.rul NEW.rul [CASE...] [--json]",
     "show what changed between two rule sets, and in the results of cases",
     "Show the rules added, removed and changed between two versions of a rule set (rules\n"
     "are matched by kind, conclusion and premises with their polarities; a changed\n"
     "certainty, reversibility or order of premises is shown as old → new with both lines),\n"
     "and the terminal nodes, hypotheses and definitions added and removed. With case files\n"
     "(or folders of *.case files, as for vurshell test), each case whose results differ,\n"
     "hypothesis by hypothesis old → new, the largest change first.\n"
     "  --json  one JSON document instead of lines\n"
     "Exit status: 0 nothing changed (with cases: no result of a case), 1 something did, 2\n"
     "bad arguments, or a file that cannot be read or is malformed, 4 the memory ran out.\n",
     "vurshell diff old.rul new.rul cases/", 2, SIZE_MAX,
     [](Args args, const Streams& io) {
       return run_diff(std::vector<std::string>(args.begin(), args.end()), io.in, io.out, io.err);
     },
     true},
};

// The pointer leads into the constant table, so it stays good for the whole run and nobody frees
// it. Null means that no form of this front end has the name; the names in kOtherCommands are not
// searched.
const Subcommand* find_subcommand(std::string_view name) {
  for (const Subcommand& s : kSubcommands)
    if (s.name == name) return &s;
  return nullptr;
}

// Each line is written with a newline of its own, whether or not the text ends in one: "a\nb" and
// "a\nb\n" both give two lines. An empty text writes nothing.
void write_lines(std::ostream& out, std::string_view text) {
  while (!text.empty()) {
    // Without a newline left, find gives npos, which the minimum turns into the length of the
    // rest: the last line is then everything that remains.
    const std::size_t end = std::min(text.find('\n'), text.size());
    out << text.substr(0, end) << '\n';
    // Skips the line and its newline. On a last line without one, end + 1 is one more than the
    // length, and remove_prefix must not be given more than there is.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

// Commands of other front ends, which the program's main hands to them before this one sees
// the command line: named here so that the help and a mistyped command list them too.
struct OtherCommand {
  std::string_view name;
  std::string_view summary;
};
// Names and summaries only, with nothing to run: an entry here changes the texts, not which
// commands are carried out.
constexpr OtherCommand kOtherCommands[] = {
    {"lsp", "a language server for editors of rule files"},
    {"serve", "serve rule sets to a web browser and a JSON API"},
};

// Gives the names joined by commas: "check, list, graph, consult, test, diff, lsp, serve".
std::string command_names() {
  std::string names;
  for (const Subcommand& s : kSubcommands)
    names += (names.empty() ? "" : ", ") + std::string(s.name);
  // The comma is put in front without a test, which is right as long as kSubcommands has at least
  // one entry.
  for (const OtherCommand& c : kOtherCommands) names += ", " + std::string(c.name);
  return names;
}

// A word that can only have been meant as a command: no file of that name, nor a name a rule
// file would have.
bool looks_like_a_command(const std::string& word) {
  // With an error code exists does not throw; a failed look at the disk gives false, and the word
  // then counts as a mistyped command.
  std::error_code ec;
  // The disk is asked last, only for words the cheap tests let through. "chek" with no such file
  // is a command; "car.rul" and "cases/x" are not, because of the dot and the slash, and so are
  // treated as file names even when nothing is there.
  return !word.empty() && word.front() != '-' && word.find_first_of("./") == std::string::npos &&
         !std::filesystem::exists(word, ec);
}

// One screen at most: the details of a form are in its own --help.
void print_usage(std::ostream& out) {
  out << "Usage: vurshell [FILE.rul | --help | --version]\n"
         "       vurshell COMMAND ARGUMENTS...\n"
         "\n"
         "An expert-system shell with rules and certainty factors on an 80x25 text screen.\n"
         "Started without arguments it opens the main menu; it needs a terminal of at least\n"
         "80 columns and 25 lines. Rule sets (*.rul) are picked from the current directory.\n"
         "\n"
         "Экспертная оболочка: запустите без параметров в терминале размером не меньше 80x25.\n"
         "\n";
  // Where the summaries begin, counted from 0 and including the indent of two.
  constexpr std::size_t kColumn = 21;
  // The padding is 19 less the length of left, with that length cut to 18, so at least one space
  // always remains: "check FILE.rul..." has 17 characters and gets 2. Without the cut a left part
  // of 20 would make the unsigned difference wrap to a huge count. A longer left part just pushes
  // its summary to the right.
  auto item = [&](std::string_view left, std::string_view right) {
    out << "  " << left << std::string(kColumn - 2 - std::min(left.size(), kColumn - 3), ' ')
        << right << '\n';
  };
  // One line a command, so that the text stays one screen: options and examples are in its
  // own --help.
  for (const Subcommand& s : kSubcommands) {
    // A synopsis without a space, such as list's "FILE.rul", makes find give npos, and substr then
    // takes it whole.
    const std::string_view files = s.synopsis.substr(0, s.synopsis.find(' '));
    item(std::string(s.name) + ' ' + std::string(files), s.summary);
  }
  for (const OtherCommand& c : kOtherCommands) item(c.name, c.summary);
  item("FILE.rul", "open the main menu with this rule set loaded");
  item("COMMAND --help", "tell more about one command, with its options and an example");
  item("--help", "show this text");
  item("--version", "show the version");
}

void print_subcommand_usage(std::ostream& out, const Subcommand& s) {
  out << "Usage: vurshell " << s.name << ' ' << s.synopsis << "\n\n";
  write_lines(out, s.description);
  out << "\nExample: " << s.example << '\n';
}

// s is the form the error belongs to, or null when the words belong to no form. With a form the
// text stays short: its synopsis and a pointer to its help; without one the whole usage follows.
// The status is returned so that a caller can report and leave in one statement.
int usage_error(std::ostream& err, std::string_view what, const Subcommand* s) {
  err << "vurshell" << (s ? " " : "") << (s ? s->name : "") << ": " << what << '\n';
  if (s)
    err << "Usage: vurshell " << s->name << ' ' << s->synopsis << "\nTry 'vurshell " << s->name
        << " --help'.\n";
  else
    print_usage(err);
  return kUsageError;
}

// The form run; memory that runs out anywhere in it ends it with its exit status for that, never
// with an abort.
int run_form(const Subcommand& s, Args args, const Streams& io) {
  // Only the two kinds of memory failure are caught. What the form wrote before the failure stays
  // written; the message goes to err after it.
  try {
    return s.run(args, io);
  } catch (const OutOfMemoryError& error) {
    io.err << "vurshell " << s.name << ": ";
    // The file is named only when the error carries one. Its name and cause are CP866 and are
    // converted, since the output is UTF-8.
    if (!error.file().empty()) io.err << cp866::to_utf8(error.file()) << ": ";
    io.err << cp866::to_utf8(error.cause()) << '\n';
  } catch (const std::bad_alloc&) {
    io.err << "vurshell " << s.name << ": " << cp866::to_utf8(out_of_memory_text()) << '\n';
  }
  // Reached only after one of the handlers: a form that finishes returns its own status above.
  return kExitOutOfMemory;
}

// Options of a form come before its files; "--" ends them, so a file may begin with a minus.
int run_subcommand(const Subcommand& s, Args args, const Streams& io) {
  std::ostream& out = io.out;
  std::ostream& err = io.err;
  // A pass of its own before anything is checked, so help wins over mistakes elsewhere: "list
  // --bad --help" prints the help and returns 0 rather than refusing --bad. It holds for forms
  // with own options too.
  for (const std::string& arg : args) {
    // Words after "--" are file names, even one spelled --help.
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") {
      print_subcommand_usage(out, s);
      return 0;
    }
    if (arg == "--version") {
      out << "vurshell " << VUR_VERSION << '\n';
      return 0;
    }
  }
  // Such a form gets the words untouched, "--" included, and has to interpret that itself.
  if (s.own_options) return run_form(s, args, io);
  std::vector<std::string> files;
  bool options = true;
  // A lone "-" is too short to be an option and is kept as a file name. Only the first "--" is
  // dropped; a second one is a file name like any other.
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg.front() == '-') {
      return usage_error(err, "unknown option '" + arg + "'", &s);
    } else {
      files.push_back(arg);
    }
  }
  // Counted after the options are sorted out, so that "--" does not count: "list --" still has no
  // file.
  if (files.size() < s.min_files) return usage_error(err, "no rule file given", &s);
  if (files.size() > s.max_files) return usage_error(err, "too many rule files", &s);
  // The form sees files through a view, which holds because the vector lives until run_form
  // returns.
  return run_form(s, files, io);
}

}  // namespace

// An empty result means that no command was run and nothing was printed: the caller is to open the
// screen program. A number is the exit status. The tests below depend on their order: names of
// commands come first, so a rule file called check can be opened only as "./check".
std::optional<int> run_command_line(const std::vector<std::string>& args, std::istream& in,
                                    std::ostream& out, std::ostream& err, bool echo) {
  if (args.empty()) return std::nullopt;
  const std::string& first = args.front();
  if (const Subcommand* s = find_subcommand(first))
    return run_subcommand(*s, Args(args).subspan(1), Streams{in, out, err, echo});
  // Must come before the single-file test below, which would otherwise take a mistyped command for
  // a rule file to load.
  if (looks_like_a_command(first)) {
    err << "vurshell: unknown command '" << first << "'; the commands are: " << command_names()
        << "\nTry 'vurshell --help'.\n";
    return kUsageError;
  }
  // A single rule file: the screen program starts with it loaded.
  if (args.size() == 1 && !first.empty() && first.front() != '-') return std::nullopt;
  // What gets this far has more than one word, or a first word that is empty or begins with a
  // minus.
  if (first == "--help" || first == "--version") {
    if (args.size() > 1) return usage_error(err, "too many arguments", nullptr);
    if (first == "--help")
      print_usage(out);
    else
      out << "vurshell " << VUR_VERSION << '\n';
    return 0;
  }
  // Several rule files: the screen program takes one.
  if (!first.empty() && first.front() != '-')
    return usage_error(
        err, args.size() > 1 ? "too many arguments" : "unknown argument '" + first + "'", nullptr);
  // Left over are an empty first word and unknown words with a minus; the quotes make even the
  // empty one visible in the message.
  return usage_error(err, "unknown argument '" + first + "'", nullptr);
}

std::optional<int> run_command_line(const std::vector<std::string>& args, std::ostream& out,
                                    std::ostream& err) {
  // Reading from it ends at once, so a form that needs an answer finds the end of input instead of
  // waiting at the terminal. It has to outlive the call, as Streams only refers to it.
  std::istringstream no_input;
  return run_command_line(args, no_input, out, err, false);
}

std::optional<int> run_command_line(int argc, char** argv) {
  // A command of this front end is the whole process (the screen program and the other front
  // ends keep the C library's settings).
  if (argc >= 2 && find_subcommand(argv[1]) != nullptr) set_up_allocator_for_large_loads();
  // Leaves out the program name. With argc 0 the minimum keeps the start at argv, giving an empty
  // list; argv + 1 would lie behind the end of the range.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  // Echo is on when standard input is a pipe or a file: a terminal already shows what is typed, a
  // pipe does not.
  auto status = run_command_line(args, std::cin, std::cout, std::cerr, !isatty(STDIN_FILENO));
  // Done before the status is handed back, so that the output is written out however the caller
  // goes on from there, be it the end of the process or the screen program.
  std::cout.flush();
  return status;
}

}  // namespace vur::cli
