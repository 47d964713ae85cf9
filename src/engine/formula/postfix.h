// Infix formula text to postfix text: the unary-minus rewrite, operator precedence and the
// conversion over the operator stack.
#pragma once

#include <string>
#include <string_view>

#include "engine/kb/rule_set.h"

namespace vur {

// Writes a unary minus (a "-" at the start or right after "(", "*" or "/") as "~" and drops
// every blank.
std::string mark_unary_minus(std::string_view text);

// True when the incoming operator binds tighter than the one on top of the operator stack:
// "~" over "/", "*", "+", "-", "("; "/" and "*" over "+", "-", "("; "+" and "-" over "(".
bool binds_tighter(std::string_view incoming, std::string_view top);

// A number as written in postfix text: eleven significant digits, trailing zeros dropped, in a
// form that front_token reads back as one token ("2", "0.1", "1.5e-07", "1e21"). The value
// read back is the number rounded to eleven digits. Pre: value is finite and not negative.
std::string postfix_number(double value);

// The postfix text of a rewritten formula, every token followed by one blank. Uses the operator
// stack store.convstack (expected empty) and leaves it empty; unmatched parentheses and unknown
// signs are carried into the text like operators.
std::string to_postfix(ConsultationTables& store, std::string_view text);

}  // namespace vur
