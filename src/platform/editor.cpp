#include "platform/editor.h"

// Placeholder until the editor lands.
namespace vur {
std::string edit_text(Console&, const std::string& text, const std::string&) { return text; }
}  // namespace vur
