/*
 * Reads a rule set from a named file or from standard input into a fact store. Bytes become rule
 * text, which is parsed line by line into a fresh store while each new record's line number is
 * noted. Callers that need only the store bypass this for regular files.
 */
#include "cli/input_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <iterator>

#include "engine/kb/fact_lines.h"
#include "engine/kb/rul_file.h"
#include "engine/kb/text.h"
#include "platform/any_file_read.h"
#include "platform/cp866.h"
#include "platform/file_names.h"

namespace vur::cli {

namespace {

std::string shown_name(const std::string& name) {
  return name == kStandardInput ? "стандартный ввод"_cp : cp866::from_utf8(name);
}

}  // namespace

std::string read_input_bytes(const std::string& name, std::istream& in) {
  if (name != kStandardInput) return read_any_file(std::filesystem::path(name), shown_name(name));
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  if (in.bad())
    throw PlatformError("Не удается прочитать стандартный ввод"_cp, 0, shown_name(name));
  return bytes;
}

LoadedRuleSet load_rule_set(const std::string& name, std::istream& in) {
  const std::string shown = shown_name(name);
  const std::string text = rule_file_text(read_input_bytes(name, in), shown);
  LoadedRuleSet loaded;
  FactStore& store = loaded.store;
  RecordLines& lines = loaded.lines;
  TextWriter texts;
  for_each_line(text, [&](std::string_view line, long number) {
    const std::size_t rules = store.vur.size(), terminals = store.terminal_node.size(),
                      hypotheses = store.hypotesis_node.size(), definitions = store.define.size();
    parse_fact_line(store, line, number, shown, &texts);
    if (store.vur.size() > rules) lines.rules.push_back(number);
    if (store.terminal_node.size() > terminals) lines.terminals.push_back(number);
    if (store.hypotesis_node.size() > hypotheses) lines.hypotheses.push_back(number);
    if (store.define.size() > definitions) lines.definitions.push_back(number);
  });
  return loaded;
}

void load_rule_store(FactStore& store, const std::string& name, std::istream& in) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file also qualifies; pipes and names it
  // fails on go through load_rule_set.
  if (name != kStandardInput && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    read_all(store, from_fs_path(name));
    return;
  }
  // Parsed apart first, so an exception here leaves the caller's store untouched.
  FactStore loaded = std::move(load_rule_set(name, in).store);
  store.append(std::move(loaded));
}

}  // namespace vur::cli
