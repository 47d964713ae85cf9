#include "large_rule_files.h"

#include <fstream>
#include <set>
#include <string>

#include "cli/formula_variables.h"
#include "engine/kb/rul_file.h"
#include "large_rule_set.h"
#include "platform/cp866.h"

namespace vur::bench {

namespace {

// Yes, no and a few certainties in turn; the variables of the formulas (mass / (height *
// height)) with values that make some relations true and some false. Only the variables some
// formula uses: consult refuses a key that is neither a terminal node nor such a variable.
void write_answers(const FactStore& store, const std::string& path) {
  static const char* const kAnswers[] = {"да", "нет", "0.6", "нет", "да", "-0.3"};
  std::ofstream out(path, std::ios::binary);
  std::size_t i = 0;
  for (const TerminalNode& t : store.terminal_node)
    out << cp866::to_utf8(t.text.view()) << " = " << kAnswers[i++ % std::size(kAnswers)] << '\n';
  const std::set<std::string> used = cli::formula_variables(store);
  out << "рост = 0.5\n";
  for (std::size_t d = 0; d < store.define.size(); ++d)
    if (used.contains("масса"_cp + std::to_string(d)))
      out << "масса" << d << " = " << 5 + d % 10 << '\n';
}

}  // namespace

LargeFiles::LargeFiles()
    : store(large_rule_set()),
      cp866(dir.file("large.rul")),
      utf8(dir.file("large-utf8.rul")),
      answers(dir.file("large.answers")) {
  const std::string text = format_facts(store);
  std::ofstream(cp866, std::ios::binary) << text;
  std::ofstream(utf8, std::ios::binary) << cp866::to_utf8(text);
  write_answers(store, answers);
}

LargeFiles& large_files() {
  static LargeFiles f;
  return f;
}

}  // namespace vur::bench
