// The WHY explanation written into the current window.
#pragma once

#include "engine/infer/explanations.h"
#include "engine/kb/records.h"
#include "screen/console.h"

namespace vur {

// Clears the current window and explains the rule. False for a kind other than "a", "o", "s", "f"
// (nothing is written then) or a shown polarity other than "pos"/"neg" (part of the text may
// have been written by then).
bool show_why(Console& console, const Rule& rule);

}  // namespace vur
