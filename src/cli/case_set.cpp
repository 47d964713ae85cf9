/*
 * Finds the case files named on the command line, reads them and builds their answers for a given
 * rule set. The reading and answer steps carry on after a bad file so that one run reports the
 * problems of all of them, then return nothing if there was one. Messages go out in UTF-8, while
 * rule texts and platform errors are held in CP866.
 */
#include "cli/case_set.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cli/input_files.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"

namespace vur::cli {

std::vector<std::string> case_file_names(const std::vector<std::string>& named) {
  std::vector<std::string> names;
  for (const std::string& name : named) {
    std::error_code ec;
    // A name that does not exist also lands here, so the failure is reported when the file is
    // read.
    if (name == kStandardInput || !std::filesystem::is_directory(name, ec)) {
      names.push_back(name);
      continue;
    }
    std::vector<std::string> found;
    for (auto it = std::filesystem::recursive_directory_iterator(name, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec) && it->path().extension() == kCaseSuffix)
        found.push_back(it->path().string());
    }
    // An error in opening or walking the folder ends the loop, and is raised here so that a
    // partial list is not used.
    if (ec)
      throw PlatformError("Не удается прочитать папку: "_cp + cp866::from_utf8(ec.message()), 0,
                          cp866::from_utf8(name));
    // Directory iteration has no specified order, so sorting makes runs repeatable. It is done per
    // folder, which keeps the order of the names given; a file named twice stays twice.
    std::sort(found.begin(), found.end());
    names.insert(names.end(), found.begin(), found.end());
  }
  return names;
}

std::optional<std::vector<CaseFile>> read_case_files(const std::vector<std::string>& names,
                                                     std::istream& in, std::ostream& err,
                                                     const char* program) {
  std::vector<CaseFile> cases;
  bool ok = true;
  for (const std::string& name : names) {
    try {
      cases.push_back(parse_case_file(name, read_input_bytes(name, in)));
    } catch (const OutOfMemoryError&) {
      throw;  // memory, not the file: ends the command (cli_main)
    } catch (const PlatformError& error) {
      err << program << ": " << name;
      // The line number is printed only when the error carries one above zero.
      if (error.line() > 0) err << ':' << error.line();
      err << ": " << cp866::to_utf8(error.cause()) << '\n';
      ok = false;
    } catch (const CaseFileError& error) {
      err << program << ": " << name << ':' << error.line() << ": " << error.what() << '\n';
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  return cases;
}

// Compares CP866 bytes exactly and returns the first record when a hypothesis is repeated. The
// index also fits CaseOutcome::values, which follow the same table order.
std::optional<std::size_t> hypothesis_index(const FactStore& store, const std::string& text) {
  for (std::size_t i = 0; i < store.hypotesis_node.size(); ++i)
    if (store.hypotesis_node[i].text == text) return i;
  return std::nullopt;
}

std::optional<std::vector<AnswersFile>> case_answers(const std::vector<CaseFile>& cases,
                                                     const FactStore& store, UnknownKeys unknown,
                                                     std::ostream& err, const char* program) {
  std::vector<AnswersFile> answers;
  bool ok = true;
  for (const CaseFile& c : cases) {
    try {
      answers.emplace_back(c.text, store, unknown);
    } catch (const AnswersFileError& error) {
      err << program << ": " << c.name << ':' << error.line() << ": " << error.what() << '\n';
      ok = false;
      // Skipping a case leaves answers shorter than cases, which is harmless only because ok is
      // now false and the list is not returned. A returned list matches cases index by index.
      continue;
    }
    // Under the other settings, expectations for hypotheses that this rule set lacks are let
    // through without a message.
    if (unknown != UnknownKeys::refused) continue;
    for (const Expectation& e : c.expectations) {
      if (hypothesis_index(store, e.hypothesis)) continue;
      err << program << ": " << c.name << ':' << e.line << ": «" << cp866::to_utf8(e.hypothesis)
          << "» не гипотеза этого набора правил\n";
      ok = false;
    }
  }
  if (!ok) return std::nullopt;
  return answers;
}

}  // namespace vur::cli
