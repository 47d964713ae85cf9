// Small helpers of the command line's reports: texts and numbers as they are written out.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/seam/consultation_io.h"
#include "platform/cp866.h"

namespace vur::cli {

// JSON members in the order they are written.
using Json = nlohmann::ordered_json;

inline std::string utf8(std::string_view cp866) {
  return cp866::to_utf8(cp866);
}
inline std::string utf8(const std::string& cp866) {
  return cp866::to_utf8(cp866);
}

// The version of the JSON document of `vurshell consult --json`, its first member; a new version
// whenever a member changes its meaning or type or goes away (doc/consult.schema.json).
inline constexpr int kConsultJsonVersion = 1;

// The form of an answer wherever a JSON document names one: answer_name (consultation_io.h),
// the number then in the member "certainty" beside it.

// A zero is written as 0, never as -0.
inline double json_number(double value) {
  return value == 0 ? 0.0 : value;
}
inline Json json_number(const std::optional<double>& value) {
  return value ? Json(json_number(*value)) : Json();
}

}  // namespace vur::cli
