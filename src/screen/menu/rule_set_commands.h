// Main-menu commands on rule-set files: load (3), view the listing (5), save (6), add (8).
#pragma once

#include <optional>
#include <string>

#include "screen/context.h"

namespace vur {

std::optional<std::string> choose_rule_set_file(Context& ctx);
std::string ask_rule_file_name(Context& ctx);
void load_rule_set(Context& ctx);
// Loads the named rule file (CP866 name) as a load through the file picker does: the knowledge
// base emptied first, the file reported on the title line.
void load_named_rule_set(Context& ctx, const std::string& cp866_name);
void add_rule_set(Context& ctx);
void save_rule_set(Context& ctx);
void view_rule_set(Context& ctx);

}  // namespace vur
