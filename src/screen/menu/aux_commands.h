// Main-menu commands: about (1), help (2), edit a rule file (7), print (11), DOS shell (12), and
// the help text opened at a position for the dialogs.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "screen/context.h"
#include "screen/help_file.h"

namespace vur {

void show_about(Context& ctx);
void show_help_text(Context& ctx);
void edit_rule_file(Context& ctx);
// Prints the listing with the system print spooler; its complaint, if any, is shown in a message.
void print_rule_set(Context& ctx);
void dos_shell(Context& ctx);

// The eight lines of the about screen, in order.
std::vector<std::string> about_lines();

}  // namespace vur
