// The implication-rule sections: a section question, then one rule dialog after another until
// no more rules of the kind follow. Each completed dialog appends one vur record.
#pragma once

#include "screen/context.h"

namespace vur {

// Each returns whether its section question was answered Да.
bool enter_simple_rules(Context& ctx);
bool enter_and_rules(Context& ctx);
bool enter_or_rules(Context& ctx);
bool enter_relational_rules(Context& ctx);

}  // namespace vur
