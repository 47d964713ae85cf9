// Files and external commands.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"

namespace vur {

// The whole file as one string of bytes. Throws PlatformError when it cannot be read.
std::string read_text_file(const std::string& cp866_name);
// Removes the file; a missing file is no error.
void delete_file(const std::string& cp866_name);
// Runs a program (no shell in between) with the terminal handed over to it, then redraws.
// Returns the exit status, or -1 when it could not be started.
int run_program(Console& console, const std::vector<std::string>& argv);
// An interactive command shell: the user's $SHELL, else /bin/sh.
void run_interactive_shell(Console& console);

}  // namespace vur
