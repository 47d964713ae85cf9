// The names of the 13 record kinds as they stand in rule files, in kind order.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vur::rul {

enum class Kind {
  adjustflag,
  convstack,
  danswer,
  dbvur,
  define,
  evidence,
  hypotesis_node,
  vur,
  infer_summary,
  stackvalue,
  tdbvur,
  terminal_node,
  varvalue,
};

inline constexpr std::array<std::string_view, 13> kKindNames = {
    "adjustflag", "convstack",      "danswer",  "dbvur",         "define",
    "evidence",   "hypotesis_node", "vur",      "infer_summary", "stackvalue",
    "tdbvur",     "terminal_node",  "varvalue",
};

constexpr std::string_view kind_name(Kind kind) {
  return kKindNames[static_cast<int>(kind)];
}

constexpr std::optional<Kind> find_kind(std::string_view name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i)
    if (kKindNames[i] == name) return static_cast<Kind>(i);
  return std::nullopt;
}

}  // namespace vur::rul
