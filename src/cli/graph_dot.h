// The rule network as a Graphviz DOT graph: one graph node per node text, a junction per AND and
// OR rule, relational expressions and the definitions they use; after a consultation every node
// is filled by its certainty.
#pragma once

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/kb/fact_store.h"

namespace vur {

enum class ValueSource { asked, derived };

struct NodeValue {
  double certainty = 0;
  ValueSource source = ValueSource::derived;
};

// What a consultation found. A node text or an expression text that is absent got no value.
struct ConsultationValues {
  std::map<std::string, NodeValue, std::less<>> nodes;   // CP866 node text -> its certainty
  std::map<std::string, double, std::less<>> relations;  // CP866 expression -> 1 or -1
};

// The values a consultation leaves in the store: the user's answers (evidence, the first record of
// a node counts) and the hypotheses' results (danswer, which wins over an answer for the same
// text). Intermediate nodes and relational expressions are not recorded there.
ConsultationValues values_in_store(const FactStore& store);

// The DOT text (UTF-8) of the rules in the store, nodes unfilled.
std::string rule_network_dot(const FactStore& store);
// The same with every node and expression filled by its certainty and labelled with it; those
// that got no value are grey.
std::string rule_network_dot(const FactStore& store, const ConsultationValues& values);

// The same written on out as it is made, a piece of about 100 KiB at a time (on a large rule set
// the pieces are made on several threads, which only read the store and the values, and written
// in order on the calling thread); values: none for the nodes unfilled. A label of more than 200
// characters is wrapped in lines of 60 and cut after six with "...", the whole text in the
// node's tooltip.
void write_rule_network_dot(std::ostream& out, const FactStore& store,
                            const ConsultationValues* values);

// A DOT quoted string holding the CP866 text as UTF-8, shown by Graphviz exactly as written:
// quotes, backslashes and "&" escaped, a newline as a centred line break, other control bytes as
// their screen glyphs.
std::string dot_quoted(std::string_view cp866_text);

// "#rrggbb" on the scale -1 red, 0 white, +1 green, linear in between; values beyond the range
// take its ends; a value that is not a number gets the grey of "no value".
std::string certainty_colour(double certainty);
inline constexpr std::string_view kNoValueColour = "#c0c0c0";

}  // namespace vur
