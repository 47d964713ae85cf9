/*
 * Converts UTF-8 text to CP866 before queueing it as keys.
 */
#include "screen/scripted_terminal.h"

#include "platform/cp866.h"

namespace vur {

void ScriptedTerminal::type(std::string_view utf8) {
  push(cp866::from_utf8(utf8));
}

}  // namespace vur
