// The WHY explanation: the rule the shell is trying to use, written into the current window.
#pragma once

#include <optional>
#include <string>

#include "engine/kb/records.h"
#include "screen/console.h"

namespace vur {

// "AND" for "a", "OR" for "o"; none for the other kinds.
std::optional<std::string> rule_connective(const std::string& kind);
// How a premise is used, with its leading blank; none for a polarity other than "pos"/"neg".
std::optional<std::string> premise_use_text(const std::string& polarity);

// Clears the current window and explains the rule. False for a kind other than "a", "o", "s", "f"
// or a shown polarity other than "pos"/"neg"; part of the text may have been written by then.
bool show_why(Console& console, const Rule& rule);

}  // namespace vur
