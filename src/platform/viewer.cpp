#include "platform/viewer.h"

// Placeholder until the viewer lands.
namespace vur {
void view_text(Console&, const std::string&, std::size_t) {}
}  // namespace vur
