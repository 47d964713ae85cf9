/*
 * Writes a rule's explanation, leaving the window as it was when there is no text at all.
 */
#include "screen/consult/why.h"

namespace vur {

bool show_why(Console& console, const Rule& rule) {
  const ExplanationText text = why_text(rule);
  if (text.lines.empty()) return false;
  console.clear_window();
  console.new_line();
  for (const std::string& line : text.lines) console.write_line(line);
  return text.complete;
}

}  // namespace vur
