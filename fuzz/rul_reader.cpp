// Rule-file reading over any bytes, CP866 or UTF-8. A file that loads must survive a save and a
// reload: the second save gives the same bytes as the first, and the reloaded tables are the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/kb/rul_file.h"
#include "fuzz_check.h"
#include "platform/platform_error.h"

namespace {

using vur::FactStore;
using vur::fuzz::require;

bool same_tables(const FactStore& a, const FactStore& b) {
  return a.adjustflag.snapshot() == b.adjustflag.snapshot() &&
         a.convstack.snapshot() == b.convstack.snapshot() &&
         a.danswer.snapshot() == b.danswer.snapshot() && a.dbvur.snapshot() == b.dbvur.snapshot() &&
         a.define.snapshot() == b.define.snapshot() &&
         a.evidence.snapshot() == b.evidence.snapshot() &&
         a.hypotesis_node.snapshot() == b.hypotesis_node.snapshot() &&
         a.vur.snapshot() == b.vur.snapshot() &&
         a.infer_summary.snapshot() == b.infer_summary.snapshot() &&
         a.stackvalue.snapshot() == b.stackvalue.snapshot() &&
         a.tdbvur.snapshot() == b.tdbvur.snapshot() &&
         a.terminal_node.snapshot() == b.terminal_node.snapshot() &&
         a.varvalue.snapshot() == b.varvalue.snapshot();
}

bool is_line_error(int number) {
  return number == 1402 || number == 1403 || number == 1407 || number == 1408 || number == 1409;
}

// Parses a saved text; a saved text that does not load is a finding.
FactStore reload(const std::string& saved) {
  FactStore store;
  try {
    vur::parse_facts(store, saved, "saved.rul");
  } catch (const vur::PlatformError&) {
    require(false, "a saved rule set loads again");
  }
  return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string text;
  try {
    text = vur::rule_file_text(bytes, "fuzz.rul");
  } catch (const vur::PlatformError& e) {
    // A UTF-8 file with a character CP866 lacks is refused, naming where the character stands.
    require(e.number() == 0, "a refused character has no line error number");
    require(e.line() >= 1, "a refused character gives its line number");
    return 0;
  }
  FactStore loaded;
  try {
    vur::parse_facts(loaded, text, "fuzz.rul");
  } catch (const vur::PlatformError& e) {
    require(is_line_error(e.number()), "a bad line gives one of the line error numbers");
    require(e.line() >= 1, "a bad line gives its line number");
    return 0;
  }
  const std::string first_save = vur::format_facts(loaded);
  const FactStore first_reload = reload(first_save);
  const std::string second_save = vur::format_facts(first_reload);
  require(second_save == first_save, "the second save gives the same bytes");
  require(same_tables(reload(second_save), first_reload), "a reload gives the same tables");
  return 0;
}
