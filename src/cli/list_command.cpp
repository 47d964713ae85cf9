#include "cli/list_command.h"

#include "cli/rule_file_input.h"
#include "engine/kb/fact_store.h"
#include "engine/kb/listing.h"
#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"

namespace vur::cli {

int run_list(const std::string& file, std::ostream& out, std::ostream& err) {
  auto read = read_rule_file(file, err);
  if (!read) return 2;
  FactStore store;
  try {
    if (read->refused) throw *read->refused;
    parse_facts(store, read->text, cp866::from_utf8(file));
  } catch (const PlatformError& error) {
    err << "vurshell: " << file << ':' << error.line() << ": " << cp866::to_utf8(error.cause());
    if (error.number() != 0) err << " (ошибка " << error.number() << ")";
    err << '\n';
    return 2;
  }
  out << cp866::to_utf8(listing_text(store));
  return 0;
}

}  // namespace vur::cli
