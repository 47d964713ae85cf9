// `vurshell consult FILE.rul --protocol json`: a host program drives the consultation over
// standard input and output, one JSON object a line each way.
//
// Out (each with "version"): {"type": "question", "node", "why": [[lines], ...],
// "why_exhausted"}, {"type": "variable", "name", "notices"}, {"type": "formula_done", "node",
// "value", "text", "why"}, {"type": "results", ...the members of `consult --json`},
// {"type": "how", "node", "lines"}, {"type": "why_not", "node", "why_not"},
// {"type": "error", "message"}.
// In: {"answer": "да"|"нет"|"yes"|"no"|number}, {"why": true}, {"value": number},
// {"next": true} after a formula, {"how": NODE} or {"why_not": NODE} after the results.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "cli/consult_answers.h"
#include "engine/kb/fact_store.h"
#include "seam/consultation_session.h"

namespace vur::cli {

inline constexpr int kProtocolVersion = 1;

// Answers from the answers file are taken first. Returns the exit status: 0 after the results
// (once the input ends), 3 when the input ends with a need open, 4 when the consultation was
// stopped for memory.
// limits: 0 members take the defaults (the memory limit of the machine, no step limit).
int run_protocol(const std::string& file_name, FactStore& store, AnswersFile& answers,
                 std::istream& in, std::ostream& out, SessionLimits limits = {});

}  // namespace vur::cli
