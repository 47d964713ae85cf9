// Main-menu commands: about (1), help (2), edit a rule file (7), print (11), DOS shell (12), and
// the help text opened at a position for the dialogs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "shell/context.h"

namespace vur {

inline const std::string kHelpFileName = "vurshell.hlp";

void show_about(Context& ctx);
void show_help_text(Context& ctx);
// Opens the help text with the cursor at a character position; the current window is current
// again afterwards.
void show_help_at(Context& ctx, std::size_t position);
void edit_rule_file(Context& ctx);
void print_rule_set(Context& ctx);
void dos_shell(Context& ctx);

}  // namespace vur
