#include "cli/consult_command.h"

#include <CLI/CLI.hpp>
#include <filesystem>

#include "cli/consult_answers.h"
#include "cli/consult_line_io.h"
#include "cli/consult_report.h"
#include "engine/infer/consultation.h"
#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"

namespace vur::cli {

namespace {

constexpr const char* kName = "vurshell consult";

struct ConsultOptions {
  std::string rule_file;
  std::string answers_file;
  bool how = false;
  bool json = false;
};

void describe_options(CLI::App& app, ConsultOptions& options) {
  app.description(
      "Run the whole consultation of a rule set without the screen. Every question that the\n"
      "answers file does not answer is put on standard error and read as one line from standard\n"
      "input: да or нет (also yes, no), почему or ? for the WHY explanation, or a certainty in\n"
      "[-1.0...1.0]; a formula variable is answered by a number. The results, one line per\n"
      "hypothesis (TEXT: CERTAINTY, or TEXT: нет заключения), go to standard output.\n"
      "\n"
      "Answers file: one answer a line, KEY = VALUE (split at the last =), # starts a comment;\n"
      "KEY is a terminal node's text or a variable's name, UTF-8 or CP866.\n"
      "\n"
      "Exit status: 0 after the consultation, 1 when the rule file cannot be loaded, 2 for bad\n"
      "arguments or a bad answers file, 3 when the input ends with a question open.\n"
      "\n"
      "Example: printf 'да\\nнет\\n' | vurshell consult car.rul --how");
  app.add_option("FILE.rul", options.rule_file, "the rule set to consult")->required();
  app.add_option("--answers", options.answers_file, "answers file: KEY = VALUE lines");
  app.add_flag("--how", options.how, "explain HOW each result came about");
  app.add_flag("--json", options.json, "print one JSON document instead of lines");
}

// "FILE:LINE: cause (ошибка N)", as much of it as the error knows; name: the file as given.
std::string describe(const PlatformError& error, const std::string& name) {
  std::string text = name;
  if (error.line() > 0) text += ":" + std::to_string(error.line());
  text += ": " + cp866::to_utf8(error.cause());
  if (error.number() != 0) text += " (ошибка " + std::to_string(error.number()) + ")";
  return text;
}

// The file's CP866 text; the shown name is the name as given.
std::string read_answers_text(const std::string& name) {
  return rule_file_text(read_file_at(std::filesystem::path(name), from_fs_path(name)));
}

}  // namespace

int run_consult(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, bool echo) {
  ConsultOptions options;
  CLI::App app("", kName);
  describe_options(app, options);
  try {
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kConsultDone;
  } catch (const CLI::ParseError& error) {
    err << kName << ": " << error.what() << "\n"
        << "Try '" << kName << " --help'.\n";
    return kConsultUsageError;
  }

  FactStore store;
  try {
    read_all(store, from_fs_path(options.rule_file));
  } catch (const PlatformError& error) {
    err << kName << ": " << describe(error, options.rule_file) << '\n';
    return kConsultRuleFileError;
  }

  AnswersFile answers;
  if (!options.answers_file.empty()) {
    try {
      answers = AnswersFile(read_answers_text(options.answers_file), store);
    } catch (const PlatformError& error) {
      err << kName << ": " << describe(error, options.answers_file) << '\n';
      return kConsultUsageError;
    } catch (const AnswersFileError& error) {
      err << kName << ": " << options.answers_file << ':' << error.line() << ": " << error.what()
          << '\n';
      return kConsultUsageError;
    }
  }

  LineConsultationIo io(answers, in, err, echo);
  std::vector<std::optional<double>> values;
  try {
    values = evaluate_hypotheses(store, io);
  } catch (const InputEnded& ended) {
    err << "\n"
        << kName << ": ввод кончился, а вопрос остался без ответа: " << ended.question() << '\n';
    return kConsultInputEnded;
  }
  for (const AnswersFile::Entry& entry : answers.unused())
    err << kName << ": предупреждение: " << options.answers_file << ':' << entry.line << ": «"
        << cp866::to_utf8(entry.key) << "» не спрашивался\n";

  const ConsultReport report{options.rule_file, store, values, io.questions(), io.variables()};
  if (options.json)
    write_json_report(out, report, options.how);
  else
    write_text_report(out, report, options.how);
  return kConsultDone;
}

}  // namespace vur::cli
