/*
 * Turns a text into the tagged pointer a FlagText holds: a shared table entry when the text is
 * known, otherwise a new heap string that the field owns. Choosing by length first leaves few
 * characters to compare.
 */
#include "engine/kb/flag_text.h"

#include <ostream>

namespace vur {

const std::string* FlagText::find_known(std::string_view text) noexcept {
  const auto& known = known_texts();
  switch (text.size()) {
    case 0:
      return &known[0];
    case 1:
      // Slots 1 to 8 hold the one-character texts, so "o" is found at 3. The fixed indexes in this
      // switch depend on the order of known_texts().
      for (std::size_t i = 1; i <= 8; ++i)
        if (known[i][0] == text[0]) return &known[i];
      return nullptr;
    // Compared a character at a time: a call of memcmp costs more than these few bytes.
    case 3:
      if (text[1] == 'o' && text[0] == 'p' && text[2] == 's') return &known[9];
      if (text[1] == 'e' && text[0] == 'n' && text[2] == 'g') return &known[10];
      return nullptr;
    case 5:
      return text[0] == 'e' && text[1] == 'm' && text[2] == 'p' && text[3] == 't' && text[4] == 'y'
                 ? &known[11]
                 : nullptr;
    default:
      return nullptr;
  }
}

std::uintptr_t FlagText::make(std::string_view text) {
  if (const std::string* known = find_known(text)) return known_bits(known);
  return owned_bits(new std::string(text));
}

FlagText::FlagText(std::string&& text) {
  // Looked up before the move, which may empty text.
  const std::string* known = find_known(text);
  bits_ = known ? known_bits(known) : owned_bits(new std::string(std::move(text)));
}

std::ostream& operator<<(std::ostream& out, const FlagText& flag) {
  return out << flag.str();
}

}  // namespace vur
