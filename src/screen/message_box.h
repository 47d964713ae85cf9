// Message windows: for errors that end a command (the cause), and for notices; each waits for
// ENTER.
#pragma once

#include <string>
#include <vector>

#include "platform/platform_error.h"
#include "screen/console.h"

namespace vur {

// Shows the CP866 lines in a framed window in the middle of the screen and waits for ENTER.
// The window is removed afterwards and the previous window is current again.
void show_message(Console& console, const std::vector<std::string>& lines);
// The same for a message that is no error: yellow on blue, without a title.
void show_notice(Console& console, const std::vector<std::string>& lines);
// show_notice in the middle of the current window, which it belongs to.
void show_notice_over_window(Console& console, const std::vector<std::string>& lines);
// The lines that describe a platform error: its number, file, line and cause.
std::vector<std::string> describe_error(const PlatformError& error);

}  // namespace vur
