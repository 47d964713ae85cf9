// The program's whole run: the screen layout, the title line and the main menu loop.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screen/context.h"

namespace vur {

std::vector<std::string> main_menu_items();
// " Выбор опции ↑ ↓         выполнить:ENTER                 выход:ESC" in CP866.
std::string main_menu_hint();

// Runs one command. A PlatformError it throws ends it there: an output file it left open is
// closed, the windows it opened are removed and the error is shown in a message window.
void run_guarded(Context& ctx, const std::function<void()>& command);
// Performs the command of one menu choice. A platform error is shown in a message window and
// the command ends there; the program goes on.
void run_menu_command(Context& ctx, int choice);
// 0 (ESC) and 13 end the program.
bool is_exit_choice(int choice);
// Returns when the user leaves. A rule file (CP866 name) given is loaded first, as the load
// command loads it; when that fails the error is shown and the shell starts empty.
void run_main_menu(Context& ctx, const std::optional<std::string>& rule_file = std::nullopt);

}  // namespace vur
