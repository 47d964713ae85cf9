// The small windows the editor opens over its text. Each one removes its window before it
// returns, also when it is left by an exception.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screen/console.h"

namespace vur {

// Asks for the name to save under, offering `offered` for editing: typed characters are added,
// Backspace takes the last one off, ENTER accepts a name that is not empty, ESC cancels (none).
std::optional<std::string> ask_file_name(Console& console, const std::string& offered);

enum class SaveChoice { save, discard, keep_editing };
// "Сохранить изменения? (Д/Н)": Д/д/Y/y save, Н/н/N/n discard, ESC keeps editing.
SaveChoice ask_save_changes(Console& console);

// The lines (CP866) in a message window until the user presses a key.
void show_editor_message(Console& console, const std::vector<std::string>& lines);

}  // namespace vur
