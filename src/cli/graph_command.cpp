#include "cli/graph_command.h"

#include <optional>
#include <string>

#include "cli/store_at_exit.h"
#include "engine/kb/rul_file.h"
#include "platform/any_file_read.h"
#include "platform/cp866.h"
#include "platform/file_names.h"
#include "platform/platform_error.h"

namespace vur {

namespace {

// One line on stderr: where, the error number, the cause.
void report(const PlatformError& error, std::ostream& err) {
  std::string line = "vurshell: ";
  if (!error.file().empty()) {
    line += cp866::to_utf8(error.file());
    if (error.line() > 0) line += ", строка " + std::to_string(error.line());
    line += ": ";
  }
  if (error.number() != 0) line += "ошибка " + std::to_string(error.number()) + ": ";
  line += cp866::to_utf8(error.cause());
  err << line << '\n';
}

int run(const std::filesystem::path& file, const Consult* consult, std::ostream& out,
        std::ostream& err) {
  FactStore store;
  std::optional<ConsultationValues> values;
  try {
    store = read_rule_file(file);
    if (consult) values = (*consult)(store);
  } catch (const OutOfMemoryError&) {
    throw;  // memory, not the file: ends the command (cli_main)
  } catch (const PlatformError& error) {
    report(error, err);
    return 2;
  }
  write_rule_network_dot(out, store, values ? &*values : nullptr);
  out.flush();
  if (!values) cli::leave_large_store_to_process_end(store);
  return out ? 0 : 1;
}

}  // namespace

FactStore read_rule_file(const std::filesystem::path& named) {
  // "-" is standard input, read to its end as a pipe is.
  const std::filesystem::path file = named == "-" ? std::filesystem::path("/dev/stdin") : named;
  const std::string shown = from_fs_path(named);
  FactStore store;
  // A regular file goes through the loader in pieces; a pipe or FIFO is read to its end first.
  std::error_code error;
  if (std::filesystem::is_regular_file(file, error))
    read_all(store, from_fs_path(file));
  else
    parse_facts(store, rule_file_text(read_any_file(file, shown), shown), shown);
  return store;
}

int run_graph(const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  return run(file, nullptr, out, err);
}

int run_graph(const std::filesystem::path& file, const Consult& consult, std::ostream& out,
              std::ostream& err) {
  return run(file, &consult, out, err);
}

}  // namespace vur
