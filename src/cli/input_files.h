// Files named on the command line: "-" is standard input, and pipes, FIFOs and the /dev/fd/N of
// a process substitution are read like regular files.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/kb/fact_store.h"

namespace vur::cli {

inline constexpr std::string_view kStandardInput = "-";

// The bytes of the file of that name (UTF-8 as typed), or of in for "-". Throws PlatformError
// when it cannot be read.
std::string read_input_bytes(const std::string& name, std::istream& in);

// The line of each record of a rule file, table by table in record order.
struct RecordLines {
  std::vector<long> rules;  // vur
  std::vector<long> terminals;
  std::vector<long> hypotheses;
  std::vector<long> definitions;
};

// A rule file read whole, as the loader reads it, with the line of each record.
struct LoadedRuleSet {
  FactStore store;
  RecordLines lines;
};

// Throws PlatformError (naming the file as given, and the line of a malformed fact) when the file
// cannot be read, has a UTF-8 character without a CP866 form or holds a malformed line.
LoadedRuleSet load_rule_set(const std::string& name, std::istream& in);

// The store alone: a regular file goes through the loader of the screen program (in pieces on
// several threads), anything else is read whole first.
void load_rule_store(FactStore& store, const std::string& name, std::istream& in);

}  // namespace vur::cli
