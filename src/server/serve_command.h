// `vurshell serve FILE.rul... [--listen ADDRESS:PORT] [--db FILE.sqlite]`: the rule sets on a web
// page and behind a JSON API, every consultation kept in SQLite; `--export-cases DIR` writes the
// finished ones as answers files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vur::server {

// args: what follows "serve"; data_dirs: where the help file may be. Returns the exit status:
// 0, 1 when a rule file or the database cannot be used, 2 for bad arguments.
int run_serve(const std::vector<std::string>& args,
              const std::vector<std::filesystem::path>& data_dirs);

}  // namespace vur::server
