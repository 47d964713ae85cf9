#include "shell/aux_commands.h"

// Placeholder until the auxiliary commands land.
namespace vur {
void show_about(Context&) {}
void show_help_text(Context&) {}
void show_help_at(Context&, std::size_t) {}
void edit_rule_file(Context&) {}
void print_rule_set(Context&) {}
void dos_shell(Context&) {}
}  // namespace vur
