// The fixed screen layout: the windows created at start-up and their numbers.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "screen/console.h"

namespace vur {

// Every window has its own handle: select_window finds a window by it.
namespace win {
inline constexpr int screen = 3;
inline constexpr int certainty = 2;
inline constexpr int main = 1;
inline constexpr int status = 8;
inline constexpr int prompt_status = 26;
inline constexpr int title = 11;
inline constexpr int rule_entry = 23;
inline constexpr int definition_entry = 24;
inline constexpr int collection = 20;
inline constexpr int node_entry = 22;
inline constexpr int consultation = 10;
inline constexpr int results = 12;
inline constexpr int notice = 25;
// Transient windows, each created and removed by one operation.
inline constexpr int menu = 81;
inline constexpr int picker = 91;
inline constexpr int viewer = 33;
inline constexpr int help = 34;
inline constexpr int editor = 32;
inline constexpr int editor_prompt = 78;
inline constexpr int editor_message = 79;
inline constexpr int busy_line = 51;
inline constexpr int stop_question = 62;
inline constexpr int notice_message = 63;
inline constexpr int rule_set_picker = 44;
inline constexpr int file_name = 77;
inline constexpr int about = 4;
inline constexpr int about_prompt = 5;
inline constexpr int continue_prompt = 50;
inline constexpr int message = 60;
inline constexpr int unsaved_question = 61;

inline constexpr std::array all = {screen,
                                   certainty,
                                   main,
                                   status,
                                   prompt_status,
                                   title,
                                   rule_entry,
                                   definition_entry,
                                   collection,
                                   node_entry,
                                   consultation,
                                   results,
                                   notice,
                                   menu,
                                   picker,
                                   viewer,
                                   help,
                                   editor,
                                   editor_prompt,
                                   editor_message,
                                   busy_line,
                                   stop_question,
                                   notice_message,
                                   rule_set_picker,
                                   file_name,
                                   about,
                                   about_prompt,
                                   continue_prompt,
                                   message,
                                   unsaved_question};

constexpr bool all_distinct() {
  for (std::size_t i = 0; i < all.size(); ++i)
    for (std::size_t j = i + 1; j < all.size(); ++j)
      if (all[i] == all[j]) return false;
  return true;
}
static_assert(all_distinct(), "two windows share a handle");
}  // namespace win

// The 13 windows of the layout, in creation order.
std::vector<WindowSpec> layout_windows();
void create_layout(Console& console);

// Three TABs, five blanks, "ЭКСПЕРТНАЯ ОБОЛОЧКА VUR", four blanks.
std::string title_line();
// Selects the title window, clears it and writes the title line.
void write_title_line(Console& console);
// Remembers the current window, writes text on the cleared title line, selects the window again.
void report_on_title_line(Console& console, const std::string& text);

}  // namespace vur
