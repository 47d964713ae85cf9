/*
 * Runs the check subcommand: the arguments become options, each rule file is read into a
 * ReadRuleSet and checked, and its findings go to Report, which writes them as lines or JSON and
 * counts them. An answers file is then checked against the model of the one rule file, so that
 * model has to outlive the rule findings. A file that cannot be read is counted and the loop goes
 * on to the next. Report writes its JSON opening when constructed and its closing in finish(),
 * whose result is the exit status, so finish() comes last and once.
 */
#include "cli/check_command.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include "cli/check_answers.h"
#include "cli/check_rule_set.h"
#include "cli/input_files.h"
#include "cli/ordered_pieces.h"
#include "cli/store_at_exit.h"
#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/memory_use.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"

namespace vur::cli {

namespace {

constexpr int kJsonVersion = 1;
constexpr std::size_t kFormatBlock = 2048;  // findings formatted by one thread at a time

// The view_of and text_of overloads give FindingsByCheck and plain Findings one shape, so Report's
// templates can take either.
FindingView view_of(const FindingsByCheck& found, std::size_t i) {
  return found.view(i);
}
FindingView view_of(const Findings& found, std::size_t i) {
  return {found[i].line, found[i].severity};
}
// room is scratch the text may be built in: use the returned view before passing the same room
// again.
std::string_view text_of(const FindingsByCheck& found, std::size_t i, std::string& room) {
  return found.text(i, room);
}
std::string_view text_of(const Findings& found, std::size_t i, std::string&) {
  return found[i].text;
}

void append_finding_line(std::string& out, const std::string& file, const FindingView& finding,
                         std::string_view text) {
  out += file;
  out += ':';
  // Room for any 64-bit integer in decimal, 20 characters at most, so the result of to_chars needs
  // no error check.
  char number[24];
  const auto written = std::to_chars(number, number + sizeof number, finding.line);
  out.append(number, written.ptr);
  out += finding.severity == Severity::error ? ": ошибка: " : ": предупреждение: ";
  cp866::append_utf8_text(out, text);
}

struct CheckOptions {
  std::vector<std::string> files;
  std::optional<std::string> answers;
  bool json = false;
};

// Its result is the status for a bad command line; parse drops it and returns none, which
// run_check turns into the same status.
int usage_error(std::ostream& err, const std::string& what) {
  err << "vurshell check: " << what << "\nUsage: vurshell check " << kCheckSynopsis
      << "\nTry 'vurshell check --help'.\n";
  return kCheckUnreadable;
}

// Options come before or after the files; "--" ends them, so a file may begin with a minus.
std::optional<CheckOptions> parse(std::span<const std::string> args, std::ostream& err) {
  CheckOptions options;
  bool more_options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (more_options && arg == "--") {
      more_options = false;
    } else if (more_options && arg == "--json") {
      options.json = true;
    } else if (more_options && (arg == "--answers" || arg.starts_with("--answers="))) {
      if (arg == "--answers" && i + 1 == args.size()) {
        usage_error(err, "option '--answers' needs a file");
        return std::nullopt;
      }
      // The next argument is taken whatever it looks like: "--answers --json" names a file called
      // --json. A repeated option replaces the earlier file.
      options.answers =
          arg == "--answers" ? args[++i] : arg.substr(std::string("--answers=").size());
    } else if (more_options && arg.size() > 1 && arg.front() == '-') {
      // A lone "-" does not get here, since it is one character long: it falls through to the
      // files as standard input.
      usage_error(err, "unknown option '" + arg + "'");
      return std::nullopt;
    } else {
      options.files.push_back(arg);
    }
  }
  if (options.files.empty()) {
    usage_error(err, "no rule file given");
    return std::nullopt;
  }
  if (options.answers && options.files.size() != 1) {
    usage_error(err, "--answers goes with one rule file");
    return std::nullopt;
  }
  return options;
}

// What check says about one file, as lines or as one member of the JSON document.
class Report {
 public:
  Report(std::ostream& out, bool json) : out_(out), json_(json) {
    if (json_) out_ << "{\"version\":" << kJsonVersion << ",\"files\":[";
  }

  template <class Found>
  void findings(const std::string& file, const char* kind, const Found& findings) {
    if (json_) {
      open_file(file, kind, true);
      out_ << ",\"findings\":[";
      std::string room;
      for (std::size_t i = 0; i < findings.size(); ++i) {
        const FindingView f = view_of(findings, i);
        // The message is turned into UTF-8 first, as nlohmann::json takes strings as UTF-8; dump()
        // adds the quotes and escapes.
        out_ << (i ? "," : "") << "{\"line\":" << f.line << ",\"severity\":\""
             << (f.severity == Severity::error ? "error" : "warning") << "\",\"message\":"
             << nlohmann::json(cp866::to_utf8(text_of(findings, i, room))).dump() << '}';
      }
      out_ << "]}";
    } else {
      write_lines(file, findings);
    }
    for (std::size_t i = 0; i < findings.size(); ++i)
      ++(view_of(findings, i).severity == Severity::error ? errors_ : warnings_);
    ++checked_;
  }

  // Without --json nothing is written here: the caller has already put the cause on err. The file
  // adds to unreadable_ but not to checked_.
  void unreadable(const std::string& file, const char* kind, const std::string& cause) {
    if (json_) {
      open_file(file, kind, false);
      out_ << ",\"error\":" << nlohmann::json(cause).dump() << '}';
    }
    ++unreadable_;
  }

  int finish() {
    if (json_) {
      out_ << "],\"checked\":" << checked_ << ",\"errors\":" << errors_
           << ",\"warnings\":" << warnings_ << ",\"unreadable\":" << unreadable_ << "}\n";
    } else {
      out_ << "Проверено файлов: " << checked_ << ", ошибок: " << errors_
           << ", предупреждений: " << warnings_;
      if (unreadable_ != 0) out_ << ", не прочитано файлов: " << unreadable_;
      out_ << '\n';
    }
    // An unreadable file outweighs errors: three errors and one unreadable file give 2, not 1.
    // Warnings alone leave the status at 0.
    if (unreadable_ != 0) return kCheckUnreadable;
    return errors_ != 0 ? kCheckErrors : kCheckClean;
  }

 private:
  // Formatted in blocks of findings on several threads and written in order as they are made:
  // a file of many findings is never held a second time as its lines.
  template <class Found>
  void write_lines(const std::string& file, const Found& findings) {
    // clear() empties the lines but keeps room, and the capacity of both, for the next block.
    struct Lines {
      std::string lines, room;
      void clear() { lines.clear(); }
    };
    // Rounded up: 2049 findings make (2049 + 2047) / 2048 = 2 blocks, the second holding one
    // finding; no findings make 0 blocks.
    const std::size_t blocks = (findings.size() + kFormatBlock - 1) / kFormatBlock;
    write_in_ordered_pieces<Lines>(
        blocks, piece_threads(findings.size()),
        [&](std::size_t block, Lines& out) {
          // Several blocks may be formatted at once, so this writes to its own Lines alone and
          // just reads findings; out_ is left to the writer below.
          const std::size_t from = block * kFormatBlock;
          const std::size_t to = std::min(findings.size(), from + kFormatBlock);
          for (std::size_t i = from; i < to; ++i) {
            append_finding_line(out.lines, file, view_of(findings, i),
                                text_of(findings, i, out.room));
            out.lines += '\n';
          }
        },
        [&](const Lines& out) {
          out_.write(out.lines.data(), static_cast<std::streamsize>(out.lines.size()));
        });
  }

  // Leaves the object open: the caller adds its findings or error and the closing brace. files_ is
  // what puts a comma before each file but the first.
  void open_file(const std::string& file, const char* kind, bool read) {
    out_ << (files_++ ? "," : "") << "{\"file\":" << nlohmann::json(file).dump() << ",\"kind\":\""
         << kind << "\",\"read\":" << (read ? "true" : "false");
  }

  std::ostream& out_;
  bool json_;
  std::size_t files_ = 0, checked_ = 0, unreadable_ = 0, errors_ = 0, warnings_ = 0;
};

// Standard input ("-"), a pipe, a FIFO or a process substitution is read to its end and checked
// as its bytes; a file through the loader, in pieces on several threads.
void read_rule_set_at(const std::string& name, std::istream& in, ReadRuleSet& out) {
  const std::filesystem::path path(name);
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // A name whose status cannot be had goes to the loader as well, like a folder; besides "-", only
  // what exists and is neither file nor folder is read as a stream.
  if (name != kStandardInput &&
      (ec || std::filesystem::is_regular_file(status) || std::filesystem::is_directory(status))) {
    read_rule_file_into(from_fs_path(path), out);
    return;
  }
  read_rule_bytes_into(read_input_bytes(name, in), out);
}

}  // namespace

std::string finding_line(const std::string& file, const Finding& finding) {
  std::string line;
  append_finding_line(line, file, {finding.line, finding.severity}, finding.text);
  return line;
}

int run_check(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::istringstream nothing;
  return run_check(args, nothing, out, err);
}

int run_check(std::span<const std::string> args, std::istream& in, std::ostream& out,
              std::ostream& err) {
  const auto options = parse(args, err);
  if (!options) return kCheckUnreadable;
  Report report(out, options->json);
  for (const std::string& file : options->files) {
    auto read = std::make_unique<ReadRuleSet>();
    try {
      read_rule_set_at(file, in, *read);
    } catch (const OutOfMemoryError&) {
      throw;  // memory, not the file: ends the command (cli_main)
    } catch (const PlatformError& error) {
      err << "vurshell: " << file << ": " << cp866::to_utf8(error.cause()) << '\n';
      report.unreadable(file, "rules", cp866::to_utf8(error.cause()));
      continue;
    }
    // The findings' texts are made from the rule set as they are written.
    auto findings = std::make_unique<FindingsByCheck>(
        check_read_rule_set_apart(*read, CheckScope{.give_back_memory = true}));
    report.findings(file, "rules", *findings);
    // A rule set of a million facts takes a while to let go of: the last file's is left to the
    // end of the process, which frees it at once.
    const bool left_to_end =
        &file == &options->files.back() && read->model.rules.size() >= kRulesLeftToProcessEnd;
    // The address in left_to_end compares positions, not names: a large file named twice is held
    // back only the second time. The findings draw on read, so they are let go before it.
    if (left_to_end) leave_to_process_end(findings.release());
    findings.reset();
    if (!options->answers) {
      if (left_to_end) leave_to_process_end(read.release());
      continue;
    }
    const std::string& answers = *options->answers;
    std::string text;
    try {
      text = rule_file_text(read_input_bytes(answers, in), from_fs_path(answers));
    } catch (const OutOfMemoryError&) {
      throw;  // memory, not the file: ends the command (cli_main)
    } catch (const PlatformError& error) {
      err << "vurshell: " << answers << ": " << cp866::to_utf8(error.cause()) << '\n';
      report.unreadable(answers, "answers", cp866::to_utf8(error.cause()));
      continue;
    }
    // Uses read->model, which is why read is released only after this line.
    report.findings(answers, "answers", check_answers_text(text, read->model));
    if (left_to_end) leave_to_process_end(read.release());
  }
  return report.finish();
}

}  // namespace vur::cli
