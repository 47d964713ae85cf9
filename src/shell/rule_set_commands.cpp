#include "shell/rule_set_commands.h"

// Placeholder until the file commands land.
namespace vur {
std::optional<std::string> choose_rule_set_file(Context&) { return std::nullopt; }
std::string ask_rule_file_name(Context&) { return {}; }
void load_rule_set(Context& ctx) { ctx.store.clear_knowledge_base(); }
void add_rule_set(Context&) {}
void save_rule_set(Context&) {}
void view_rule_set(Context&) {}
}  // namespace vur
