// `vurshell graph FILE.rul [--answers FILE]`: with --answers the consultation runs first, as
// `vurshell consult` runs it, and the graph shows the value every node got.
#pragma once

#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/consult_trace.h"
#include "cli/graph_dot.h"
#include "engine/kb/fact_store.h"

namespace vur::cli {

// args: what follows the word "graph". Exit status 0; 1 when the rule file cannot be read; 2 for
// bad arguments or a bad answers file; 3 when the input ends with a question open. Questions go
// to err, answers come from in (repeated on err when echo is set).
int run_graph_command(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                      std::ostream& err, bool echo = false);

// What the graph shows after a consultation: every node by the last value it got (a hypothesis
// by its result, the last one for a text listed twice), the answered nodes marked as asked, and
// every relational expression by its last outcome. results: of each hypothesis record.
ConsultationValues traced_values(const FactStore& store, const TracingIo& tracing,
                                 const std::vector<std::optional<double>>& results);

}  // namespace vur::cli
