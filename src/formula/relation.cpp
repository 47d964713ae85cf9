#include "formula/relation.h"

// Placeholder until the formula engine lands.
namespace vur {
std::optional<double> relation_value(Console&, FactStore&, const std::string&) {
  return std::nullopt;
}
}  // namespace vur
