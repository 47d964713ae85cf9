#include "platform/system_services.h"

// Placeholder until the services land.
namespace vur {
std::string read_text_file(const std::string&) { return {}; }
void delete_file(const std::string&) {}
int run_program(Console&, const std::vector<std::string>&) { return -1; }
void run_interactive_shell(Console&) {}
}  // namespace vur
