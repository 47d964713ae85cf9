// The case files named on the command line of `vurshell test` and `vurshell diff`: files, and
// folders holding them.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/case_file.h"
#include "cli/consult_answers.h"
#include "engine/kb/fact_store.h"

namespace vur::cli {

// The suffix of the case files a folder holds.
inline constexpr const char* kCaseSuffix = ".case";

// The files named: a folder stands for every *.case file below it, in name order; "-" for
// standard input. Throws PlatformError for a name that is neither.
std::vector<std::string> case_file_names(const std::vector<std::string>& named);

// Every case file read and parsed; none, with each problem on err as "PROGRAM: FILE:LINE: TEXT",
// when any cannot be read or is malformed.
std::optional<std::vector<CaseFile>> read_case_files(const std::vector<std::string>& names,
                                                     std::istream& in, std::ostream& err,
                                                     const char* program);

// The answers of each case against a rule set, with unknown keys as said; when refused, an
// expectation for a node that is no hypothesis is an error too. None, with the problems on err,
// when any case does not fit the rule set.
std::optional<std::vector<AnswersFile>> case_answers(const std::vector<CaseFile>& cases,
                                                     const FactStore& store, UnknownKeys unknown,
                                                     std::ostream& err, const char* program);

// The index of the first hypothesis record with that text; none when there is none.
std::optional<std::size_t> hypothesis_index(const FactStore& store, const std::string& text);

}  // namespace vur::cli
