#pragma once

#include <string>

#include "screen/console.h"

namespace vur {

// Makes the collection window current, writes a new line and the question, and asks it with the
// yes/no pop-up. True for Да.
bool ask_section_question(Console& console, const std::string& question);

}  // namespace vur
