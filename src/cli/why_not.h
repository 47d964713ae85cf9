// WHY NOT: after a consultation, why a node got no value or the value it got. For each rule that
// concludes it, what the rule gave and why: a premise without a value (explained in turn), AND
// and OR premises that round to 0, a non-reversible rule cut to 0, a relational expression that
// could not be evaluated, an unknown polarity or flag, a node already under evaluation further
// up the chain.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "cli/consult_trace.h"
#include "cli/report_values.h"
#include "engine/kb/fact_store.h"

namespace vur::cli {

// The explanation as a nested JSON object (texts in UTF-8). node: CP866; traced: its evaluation
// in the consultation just run (store holds that consultation's state), none when the chaining
// never reached it.
Json why_not_json(const FactStore& store, const std::string& node,
                  const std::optional<TracedNode>& traced);

// The same object as plain lines, each level indented by two more blanks.
void write_why_not_text(std::ostream& out, const Json& explanation);

}  // namespace vur::cli
