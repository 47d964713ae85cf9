// The lines of a rule-file text as the loader takes them, walked without a call through a
// function object per line.
#pragma once

#include <cstring>
#include <string_view>

namespace vur {

// visit(line, number) for each line: LF ends a line, a CR before it is dropped, a DOS end-of-file
// mark (Ctrl-Z) at the very end is no line. number counts from 1.
template <class Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  // Old DOS editors end a text file with an end-of-file mark; it is no fact.
  if (text.ends_with('\x1A')) text.remove_suffix(1);
  long number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    const char* end =
        static_cast<const char*>(std::memchr(text.data() + start, '\n', text.size() - start));
    const std::size_t stop = end ? static_cast<std::size_t>(end - text.data()) : text.size();
    std::string_view line = text.substr(start, stop - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(line, ++number);
    start = stop + 1;
  }
}

}  // namespace vur
