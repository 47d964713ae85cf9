// Relational expressions: two formulas compared, with definitions substituted by name.
#pragma once

#include <optional>
#include <string>

#include "kb/fact_store.h"
#include "platform/console.h"

namespace vur {

// 1.0 when the relation holds, -1.0 when it does not, none when a side cannot be evaluated.
// Variable values are asked in the current window and remembered in varvalue.
std::optional<double> relation_value(Console& console, FactStore& store, const std::string& text);

}  // namespace vur
