#include "cli/list_command.h"

#include <sstream>

#include "cli/input_files.h"
#include "engine/kb/fact_store.h"
#include "engine/kb/listing.h"
#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"

namespace vur::cli {

int run_list(const std::string& file, std::ostream& out, std::ostream& err) {
  std::istringstream none;
  return run_list(file, none, out, err);
}

int run_list(const std::string& file, std::istream& in, std::ostream& out, std::ostream& err) {
  FactStore store;
  try {
    // A regular file goes through the loader in pieces; "-" (in), a pipe or a FIFO is read to
    // its end first.
    load_rule_store(store, file, in);
  } catch (const OutOfMemoryError&) {
    throw;  // memory, not the file: ends the command (cli_main)
  } catch (const PlatformError& error) {
    // A refused line names its line; a file that cannot be read, none.
    if (error.line() <= 0) {
      err << "vurshell: " << file << ": " << cp866::to_utf8(error.cause()) << '\n';
      return 2;
    }
    err << "vurshell: " << file << ':' << error.line() << ": " << cp866::to_utf8(error.cause());
    if (error.number() != 0) err << " (ошибка " << error.number() << ")";
    err << '\n';
    return 2;
  }
  // Each piece of the listing goes out in UTF-8 as soon as it is made.
  std::string utf8;
  write_listing(store, [&](std::string_view piece) {
    utf8.clear();
    cp866::append_utf8_text(utf8, piece);
    out.write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
  });
  return 0;
}

}  // namespace vur::cli
