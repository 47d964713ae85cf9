#include "platform/file_picker.h"

// Placeholder until the picker lands.
namespace vur {
std::optional<std::string> pick_file(Console&, const std::string&, const std::string&) {
  return std::nullopt;
}
}  // namespace vur
