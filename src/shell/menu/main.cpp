/*
 * Given --version first, prints the version and leaves before the terminal is set up; otherwise
 * runs the shell on a new fact store.
 */
#include <cstdio>
#include <cstring>

#include "kb/fact_store.h"
#include "platform/console.h"
#include "platform/curses_terminal.h"
#include "shell/context.h"
#include "shell/menu/main_menu.h"

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("vurshell %s\n", VUR_VERSION);
    return 0;
  }
  vur::CursesTerminal terminal;
  vur::Console console(terminal);
  vur::FactStore store;
  vur::Context ctx{console, store, {}};
  vur::run_shell(ctx);
  return 0;
}
