#include "acquire/rule_entry.h"

// Placeholder until rule entry lands.
namespace vur {
void enter_rules(Context&) {}
}  // namespace vur
