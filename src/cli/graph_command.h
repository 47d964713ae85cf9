// `vurshell graph FILE.rul [--answers FILE]`: the rule network of a file as Graphviz DOT.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>

#include "cli/graph_dot.h"
#include "engine/kb/fact_store.h"

namespace vur {

// The facts of a rule file read as a load reads them, into a store of their own. Throws
// PlatformError when the file cannot be read or holds a malformed line.
FactStore read_rule_file(const std::filesystem::path& file);

// Writes the DOT text of the file's rules on out and returns 0; when the file cannot be read,
// writes the reason on err, nothing on out, and returns 1.
int run_graph(const std::filesystem::path& file, std::ostream& out, std::ostream& err);

// The same after a consultation: consult runs it on the rules just read and returns what it found;
// every node is then filled by its value. A PlatformError from consult is reported like a file
// error.
using Consult = std::function<ConsultationValues(FactStore&)>;
int run_graph(const std::filesystem::path& file, const Consult& consult, std::ostream& out,
              std::ostream& err);

}  // namespace vur
