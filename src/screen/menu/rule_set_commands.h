// Main-menu commands on rule-set files: load (3), view the listing (5), save (6), add (8).
#pragma once

#include <optional>
#include <string>

#include "screen/context.h"

namespace vur {

std::optional<std::string> choose_rule_set_file(Context& ctx);
// The name typed in the file-name window with ".rul" added; none when the user leaves it with ESC
// or an empty line.
std::optional<std::string> ask_rule_file_name(Context& ctx);
// True when a file was loaded; false when the choice was cancelled (the store is empty then).
bool load_rule_set(Context& ctx);
// Loads the named rule file (CP866 name) as a load through the file picker does: the knowledge
// base emptied once the file has been read, the file reported on the title line.
void load_named_rule_set(Context& ctx, const std::string& cp866_name);
void add_rule_set(Context& ctx);
// True when the file was written; false when the name window was left.
bool save_rule_set(Context& ctx);
void view_rule_set(Context& ctx);

}  // namespace vur
