/*
 * Puts a section's question in the collection window and passes the pop-up's answer straight back.
 */
#include "screen/acquire/section_question.h"

#include "screen/acquire/yes_no.h"
#include "screen/layout.h"

namespace vur {

bool ask_section_question(Console& console, const std::string& question) {
  console.select_window(win::collection);
  console.new_line();
  console.write(question);
  return ask_yes_no(console);
}

}  // namespace vur
