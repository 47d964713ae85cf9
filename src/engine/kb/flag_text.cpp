#include "engine/kb/flag_text.h"

#include <ostream>

namespace vur {

const std::string* FlagText::find_known(std::string_view text) noexcept {
  const auto& known = known_texts();
  switch (text.size()) {
    case 0:
      return &known[0];
    case 1:
      for (std::size_t i = 1; i <= 8; ++i)
        if (known[i][0] == text[0]) return &known[i];
      return nullptr;
    case 3:
      if (text == known[9]) return &known[9];
      if (text == known[10]) return &known[10];
      return nullptr;
    case 5:
      return text == known[11] ? &known[11] : nullptr;
    default:
      return nullptr;
  }
}

const std::string* FlagText::make(std::string_view text) {
  if (const std::string* known = find_known(text)) return known;
  return new std::string(text);
}

FlagText::FlagText(std::string&& text) {
  const std::string* known = find_known(text);
  text_ = known ? known : new std::string(std::move(text));
}

std::ostream& operator<<(std::ostream& out, const FlagText& flag) {
  return out << flag.str();
}

}  // namespace vur
