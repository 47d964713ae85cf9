/*
 * Carries out one consultation from the argument list to the written results. run_consult parses
 * the options, loads the rule set into a FactStore, gathers the answers of the file and of
 * --answer, and then takes one of two ways: run_protocol for a host program, or LineConsultationIo
 * for lines of text. In the second way the recorded questions and variables of that object,
 * together with the hypothesis values, feed the case file, the sensitivity reruns and the report.
 * The steps depend on their order, since answers and node names are checked against the loaded
 * store, and unused answers are known only after the evaluation.
 */
#include "cli/consult_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <iostream>
#include <new>
#include <optional>
#include <set>

#include "cli/case_file.h"
#include "cli/consult_answers.h"
#include "cli/consult_answers_ahead.h"
#include "cli/consult_line_io.h"
#include "cli/consult_protocol.h"
#include "cli/consult_report.h"
#include "cli/consult_trace.h"
#include "cli/input_files.h"
#include "cli/node_names.h"
#include "cli/piece_output.h"
#include "cli/sensitivity.h"
#include "cli/store_at_exit.h"
#include "cli/why_not.h"
#include "engine/infer/consultation.h"
#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"
#include "platform/real_text.h"
#include "platform/text_file_save.h"

namespace vur::cli {

namespace {

constexpr const char* kName = "vurshell consult";

// Filled in by the parser through references, so one object has to live from describe_options to
// the end of app.parse. The defaults here are what remains when an option is not given.
struct ConsultOptions {
  std::string rule_file;
  std::string answers_file;
  std::vector<std::string> answers;  // --answer KEY=VALUE, in order
  std::string save_case;
  std::string why_not;  // UTF-8, as typed
  bool how = false;
  bool sensitivity = false;
  std::size_t sensitivity_limit = 0;
  bool json = false;
  std::string protocol;
  // In MiB; 0 stands for no limit given, which run_protocol replaces with the machine's resident
  // limit.
  std::size_t memory_limit_mib = 0;
  std::size_t step_limit = 0;
};

// Binds each option to a field of options without reading anything yet; the fields change only
// when the caller parses.
void describe_options(CLI::App& app, ConsultOptions& options) {
  app.description(
      "Run the whole consultation of a rule set without the screen. Every question that the\n"
      "answers file does not answer is put on standard error and read as one line from standard\n"
      "input: да or нет (also yes, no), почему or ? for the WHY explanation, or a certainty in\n"
      "[-1.0...1.0]; a formula variable is answered by a number. The results, one line per\n"
      "hypothesis (TEXT: CERTAINTY, or TEXT: нет заключения), go to standard output.\n"
      "\n"
      "Answers file: one answer a line, KEY = VALUE (split at the last =), # starts a comment;\n"
      "KEY is a terminal node's text or the name of a variable the formulas use (any other key\n"
      "is refused), in double quotes when it has blanks at its ends; UTF-8 or CP866; LF, CR LF\n"
      "or CR line ends. --answer KEY=VALUE gives one more answer, before the file's one for the\n"
      "same key. \"-\" as FILE.rul or as the answers file reads standard input.\n"
      "\n"
      "--save-case FILE writes the answers of the consultation (typed ones too) and its results\n"
      "as a case file for vurshell test: the answers as KEY = VALUE lines and every result as\n"
      "an expectation line, # ожидается: HYPOTHESIS = CERTAINTY (or = нет заключения).\n"
      "\n"
      "--why-not NODE explains after the results why the node (a hypothesis, or any node of the\n"
      "rule set) got no value or the value it got: for each rule that concludes it, what the\n"
      "rule gave and why, going on into the premises that got no value (or 0).\n"
      "\n"
      "--sensitivity runs the consultation again once for each question asked, with only that\n"
      "answer turned round (да and нет swapped, a certainty c made -c) and the rest as given,\n"
      "and shows how every hypothesis changes, the largest changes first. A question that only\n"
      "the turned answer makes necessary takes its answer from the answers file, else 0;\n"
      "variables keep the values given.\n"
      "\n"
      "Exit status: 0 after the consultation, 2 for bad arguments or a rule or answers file that\n"
      "cannot be read or is malformed, 3 when the input ends with a question open, 4 when the\n"
      "memory ran out or it was stopped before it would use more than the process may.\n"
      "\n"
      "Example: printf 'да\\nнет\\n' | vurshell consult car.rul --how\n"
      "         vurshell consult loan.rul --answers loan.answers --why-not 'выдать кредит'\n"
      "         vurshell consult car.rul --answers car.answers --sensitivity --json");
  app.add_option("FILE.rul", options.rule_file, "the rule set to consult")->required();
  app.add_option("--answers", options.answers_file, "answers file: KEY = VALUE lines");
  app.add_option("--answer", options.answers, "one answer, KEY=VALUE (repeatable)");
  app.add_option("--save-case", options.save_case,
                 "write the answers and results as a case file for vurshell test");
  app.add_flag("--how", options.how, "explain HOW each result came about");
  // An empty argument leaves the same empty string as no option at all, so run_consult asks
  // app.count whether this one was given.
  app.add_option("--why-not", options.why_not,
                 "explain why the node got no value or the value it got");
  app.add_flag("--sensitivity", options.sensitivity,
               "rerun with each answer turned round and show what changes");
  app.add_option("--sensitivity-limit", options.sensitivity_limit,
                 "rerun for the first N questions asked only");
  app.add_flag("--json", options.json, "print one JSON document instead of lines");
  // The membership check makes the parse fail for any other word, so a non-empty protocol can
  // later be taken as json without comparing it.
  app.add_option("--protocol", options.protocol,
                 "json: a host program drives the consultation, one JSON object a line each way")
      ->check(CLI::IsMember({"json"}));
  app.add_option("--memory-limit", options.memory_limit_mib,
                 "with --protocol: MiB the consultation's records may hold (else a quarter of the "
                 "memory)");
  app.add_option("--step-limit", options.step_limit,
                 "with --protocol: rule evaluations between two questions before it is stopped");
}

// "FILE:LINE: cause (ошибка N)", as much of it as the error knows; name: the file as given.
std::string describe(const PlatformError& error, const std::string& name) {
  std::string text = name;
  if (error.line() > 0) text += ":" + std::to_string(error.line());
  text += ": " + cp866::to_utf8(error.cause());
  if (error.number() != 0) text += " (ошибка " + std::to_string(error.number()) + ")";
  return text;
}

// The answers taken (typed ones too) and the results as a case file (UTF-8).
std::string case_text(const std::string& rule_file, const FactStore& store,
                      const std::vector<std::optional<double>>& values,
                      const std::vector<AskedQuestion>& questions,
                      const std::vector<AskedVariable>& variables) {
  std::string text = "# vurshell consult " + rule_file + "\n";
  for (const AskedQuestion& q : questions) {
    // Answer::why needs no case of its own, because LineConsultationIo returns it without
    // recording a question. Whatever is neither yes nor no is therefore a certainty, written as a
    // number.
    const std::string answer = q.answer == Answer::yes  ? "да"
                               : q.answer == Answer::no ? "нет"
                                                        : real_to_text(q.certainty);
    text += cp866::to_utf8(written_key(q.node)) + " = " + answer + "\n";
  }
  // A variable can be recorded more than once; its first value is written and later entries of the
  // same name are passed over. The value is tested before the name is inserted, so an entry
  // without a value does not use up the name.
  std::set<std::string> named;
  for (const AskedVariable& v : variables)
    if (v.value && named.insert(v.name).second)
      text += cp866::to_utf8(written_key(v.name)) + " = " + real_to_text(*v.value) + "\n";
  std::vector<std::string> written;
  // The values run parallel to the hypothesis nodes by index; the second bound keeps the loop
  // inside values should it be the shorter one.
  for (std::size_t i = 0; i < store.hypotesis_node.size() && i < values.size(); ++i) {
    const std::string hypothesis(store.hypotesis_node[i].text);
    // Hypotheses with the same text get one expectation line, with the value of the first of them.
    if (std::find(written.begin(), written.end(), hypothesis) != written.end()) continue;
    written.push_back(hypothesis);
    text += cp866::to_utf8(expectation_line(hypothesis, values[i])) + "\n";
  }
  return text;
}

// A warning for each answer never asked, made in pieces of some kilobytes each written at once:
// standard error is unbuffered, and a large answers file may leave many answers unused.
void write_unused_warnings(std::ostream& err, const AnswersFile& answers,
                           const std::string& answers_file) {
  // Each warning is appended to one shared buffer, and item_done is called only after a whole
  // warning, so that no line is handed over half made. The finish call after the loop deals with
  // what is still in the buffer.
  PieceOutput pieces(err);
  std::string& piece = pieces.text();
  answers.for_each_unused([&](std::string_view key, long line) {
    piece += kName;
    piece += ": предупреждение: ";
    // A positive line number marks an answer from the file; the others were given by --answer and
    // have no place to point to.
    if (line > 0) {
      piece += answers_file;
      piece += ':';
      // A 64-bit long needs at most 20 characters with its sign, so to_chars cannot run out of
      // room and its error code is not looked at. It writes no terminating zero, hence the append
      // by pointer range.
      char digits[24];
      piece.append(digits, std::to_chars(digits, digits + sizeof digits, line).ptr);
      piece += ": ";
    } else {
      piece += "--answer: ";
    }
    piece += "«";
    cp866::append_utf8_text(piece, key);
    piece += "» не спрашивался\n";
    pieces.item_done();
  });
  pieces.finish();
}

}  // namespace

// Returns one of the kConsult codes for the failures it reports itself; an OutOfMemoryError from
// loading the rules or the answers passes through to the caller.
int run_consult(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, bool echo) {
  ConsultOptions options;
  CLI::App app("", kName);
  describe_options(app, options);
  try {
    // CLI11 takes a vector of arguments last one first: car.rul --how has to arrive as --how,
    // car.rul.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // CallForHelp is derived from ParseError, so its handler has to come first, or a request for
    // help would end as a usage error.
    out << app.help();
    return kConsultDone;
  } catch (const CLI::ParseError& error) {
    err << kName << ": " << error.what() << "\n"
        << "Try '" << kName << " --help'.\n";
    return kConsultUsageError;
  }

  // The two files cannot share one stream, since the first reader would take the other's text.
  // This is settled before anything is read from in.
  if (standard_input_twice({options.rule_file, options.answers_file})) {
    err << kName << ": standard input (-) can be only one of the files\n"
        << "Try '" << kName << " --help'.\n";
    return kConsultUsageError;
  }
  // Made before the rules are loaded but emptied by take only afterwards, because the keys have to
  // be matched with the nodes and variables of the loaded store. Without --answers it stays empty,
  // and each later use tests for that.
  std::optional<AnswersAhead> answers_ahead;
  if (!options.answers_file.empty()) answers_ahead.emplace(options.answers_file, in);
  FactStore store;
  try {
    load_rule_store(store, options.rule_file, in);
  } catch (const OutOfMemoryError&) {
    throw;  // memory, not the file: ends the command (cli_main)
  } catch (const PlatformError& error) {
    err << kName << ": " << describe(error, options.rule_file) << '\n';
    return kConsultRuleFileError;
  }

  AnswersFile answers;
  try {
    if (answers_ahead) answers = answers_ahead->take(store);
  } catch (const OutOfMemoryError&) {
    throw;  // memory, not the file: ends the command (cli_main)
  } catch (const PlatformError& error) {
    err << kName << ": " << describe(error, options.answers_file) << '\n';
    return kConsultUsageError;
  } catch (const AnswersFileError& error) {
    err << kName << ": " << options.answers_file << ':' << error.line() << ": " << error.what()
        << '\n';
    return kConsultUsageError;
  }
  for (const std::string& answer : options.answers) {
    try {
      bool ok = true;
      const std::string line = cp866::from_utf8(answer, &ok);
      if (!ok) throw AnswersFileError(0, "в ответе есть знак, которого нет в CP866");
      answers.add_answer(line, store);
    } catch (const AnswersFileError& error) {
      err << kName << ": --answer " << answer << ": " << error.what() << '\n';
      return kConsultUsageError;
    }
  }

  if (!options.protocol.empty()) {
    // The host gets its results as JSON in any case and asks for HOW and WHY NOT by requests after
    // them, so these options are refused rather than ignored.
    if (options.json || options.how || options.sensitivity || app.count("--why-not") > 0) {
      err << kName << ": --protocol json goes with --answers only\n";
      return kConsultUsageError;
    }
    // The shift turns MiB into bytes: 512 becomes 536870912. A limit of 0 stays 0 and so still
    // counts as not given.
    return run_protocol(options.rule_file, store, answers, in, out,
                        SessionLimits{options.memory_limit_mib << 20, options.step_limit});
  }

  std::string why_not_node;
  const bool trace = app.count("--why-not") > 0;
  if (trace) {
    bool ok = true;
    why_not_node = cp866::from_utf8(options.why_not, &ok);
    // Checked before the first question, so that a mistyped node does not cost the user a whole
    // dialogue.
    if (!ok || !names_a_node(store, why_not_node)) {
      err << kName << ": --why-not: '" << options.why_not << "' is no node of the rule set\n"
          << "Try '" << kName << " --help'.\n";
      return kConsultUsageError;
    }
  }

  // Keeps references to answers, in and err, and owns the lists of questions and variables that
  // the case file, the report and the sensitivity runs read later; it has to outlive them all.
  LineConsultationIo io(answers, in, err, echo);
  io.explain_variables_from(store);
  // Stands between the evaluation and io, but is passed to the evaluation only when --why-not was
  // given; otherwise the evaluation talks to io directly.
  TracingIo tracing(io, store);
  if (trace) tracing.trace_node(why_not_node, is_hypothesis(store, why_not_node));
  std::vector<std::optional<double>> values;
  try {
    if (trace) {
      values = evaluate_hypotheses(store, tracing);
    } else {
      // The untraced way can look answers up by node id. The lambda captures index and io by
      // reference, which holds because both live until evaluate_hypotheses returns. It ends in the
      // same recording step as the lookup by text, so the list of questions comes out alike.
      ConsultationAids aids;
      if (answers_ahead) aids = answers_ahead->aids();
      const RuleIndex& index = store.rule_index();
      aids.answer_by_node = [&](NodeId node, std::string_view text) {
        return io.answer_for(node, text, index);
      };
      values = evaluate_hypotheses(store, io, std::move(aids));
    }
  } catch (const InputEnded& ended) {
    // The question prompt ends without a line break, so one is written before the message. No case
    // file and no results follow on this way out.
    err << "\n"
        << kName << ": ввод кончился, а вопрос остался без ответа: " << ended.question() << '\n';
    return kConsultInputEnded;
  } catch (const MemoryExhausted&) {
    err << kName << ": " << kMemoryExhaustedText << '\n';
    return kConsultOutOfMemory;
  } catch (const std::bad_alloc&) {
    // Past the measured limit: an allocation failed first.
    err << kName << ": " << kMemoryExhaustedText << '\n';
    return kConsultOutOfMemory;
  }
  // Only now is it settled which answers were never asked for.
  write_unused_warnings(err, answers, options.answers_file);
  if (!options.save_case.empty()) {
    try {
      // Saved before the report is written: when the file cannot be written, the command ends with
      // status 2 and nothing on out.
      save_text_file(cp866::from_utf8(options.save_case),
                     case_text(options.rule_file, store, values, io.questions(), io.variables()));
    } catch (const PlatformError& error) {
      err << kName << ": " << describe(error, options.save_case) << '\n';
      return kConsultUsageError;
    }
  }

  ConsultReport report{options.rule_file, store, values, io.questions(), io.variables()};
  // Declared outside the condition because the report keeps a pointer to it, which must stay valid
  // until the report is written. The same holds for runs below.
  Json why_not;
  if (trace) {
    why_not = why_not_json(store, why_not_node, tracing.traced());
    report.why_not = &why_not;
  }
  std::vector<SensitivityRun> runs;
  if (options.sensitivity) {
    SensitivitySettings settings;
    settings.limit = options.sensitivity_limit;
    // Compares the stream objects themselves: a caller that passes some other stream as err, a
    // string stream for example, gets no progress display.
    if (&err == &std::cerr) settings.progress = terminal_progress(err, 2);
    // Works from the questions and variables recorded above, so it can run only after a complete
    // consultation.
    runs = sensitivity_runs(store, io.questions(), io.variables(), answers, settings);
    report.sensitivity = &runs;
  }
  if (options.json)
    write_json_report(out, report, options.how);
  else
    write_text_report(out, report, options.how);
  out.flush();
  // Comes last because the report and the sensitivity runs still read the store.
  leave_large_store_to_process_end(store);
  return kConsultDone;
}

}  // namespace vur::cli
