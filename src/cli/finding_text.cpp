#include "cli/finding_text.h"

namespace vur::cli {

std::string shown(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '"' || c == '\\')
      out += {'\\', c};
    else
      out += c;
  }
  out += '"';
  return out;
}

}  // namespace vur::cli
