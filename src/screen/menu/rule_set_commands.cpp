#include "screen/menu/rule_set_commands.h"

#include <optional>
#include <utility>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"
#include "screen/file_picker.h"
#include "screen/layout.h"
#include "screen/listing_file.h"
#include "screen/listing_file_guard.h"
#include "screen/viewer.h"

namespace vur {

namespace {

const std::string kRuleFileExtension = ".rul";

struct ChosenFile {
  std::string name;
  FactStore facts;
  TextEncoding encoding;
};

const std::string kLoadReport = " Загружены правила из файла: "_cp;

// Reads a rule file into a store of its own. A file that fails leaves the rules in memory as
// they were, and its error says so.
ChosenFile read_rule_file(Context& ctx, const std::string& name) {
  ChosenFile file{name, {}, TextEncoding::cp866};
  try {
    file.encoding = read_all(file.facts, file.name);
  } catch (PlatformError& error) {
    if (auto identity = file_identity(file.name)) ctx.unloaded_files.push_back(*identity);
    error.set_note("Правила в памяти остались прежними"_cp);
    throw;
  }
  return file;
}

// The same for a file chosen in the picker; none when the choice is cancelled.
std::optional<ChosenFile> read_chosen_file(Context& ctx) {
  auto name = choose_rule_set_file(ctx);
  if (!name) return std::nullopt;
  return read_rule_file(ctx, *name);
}

// A file that failed to load is not replaced by a save, as long as it is unchanged.
void refuse_replacing_unloaded(const Context& ctx, const std::string& name) {
  const auto identity = file_identity(name);
  if (!identity) return;
  for (const FileIdentity& unloaded : ctx.unloaded_files) {
    if (unloaded != *identity) continue;
    PlatformError error("Этот файл не удалось загрузить, он не будет заменен"_cp, 0, name);
    error.set_note("Запишите правила под другим именем"_cp);
    throw error;
  }
}

// The report on the title line; a file read as UTF-8 says so.
void report_read(Context& ctx, const std::string& report, const ChosenFile& file) {
  std::string text = "\t"_cp + report + file.name;
  if (file.encoding != TextEncoding::cp866) text += " (UTF-8)";
  report_on_title_line(ctx.console, text);
}

}  // namespace

std::optional<std::string> choose_rule_set_file(Context& ctx) {
  Console& console = ctx.console;
  console.make_window(WindowSpec{win::rule_set_picker, 0x70, 0x70, "ВЫБЕРИТЕ НАБОР ПРАВИЛ"_cp, 10,
                                 15, 10, 26, kDoubleFrame});
  auto name = pick_file(console, "", "*" + kRuleFileExtension);
  console.select_window(win::rule_set_picker);
  console.remove_window();
  return name;
}

std::optional<std::string> ask_rule_file_name(Context& ctx) {
  Console& console = ctx.console;
  console.make_window(
      WindowSpec{win::file_name, 0x1E, 0x1E, "ЗАДАЙТЕ ИМЯ ФАЙЛА"_cp, 7, 16, 8, 48, kDoubleFrame});
  console.new_line();
  console.write("  Введите имя файла для этого набора правил"_cp);
  console.new_line();
  console.new_line();
  console.write("\t  Не используйте расширение"_cp);
  console.new_line();
  console.write("  ");
  const std::optional<std::string> typed = console.read_line_or_esc();
  console.remove_window();
  // ESC, or ENTER on an empty line, leaves without a name: no file ".rul" is made by accident.
  if (!typed || typed->empty()) return std::nullopt;
  return *typed + kRuleFileExtension;
}

bool load_rule_set(Context& ctx) {
  auto file = read_chosen_file(ctx);
  // The knowledge base is emptied once the file has been read; a cancelled choice empties it too.
  ctx.store.clear_knowledge_base();
  if (!file) return false;
  ctx.store.append(std::move(file->facts));
  report_read(ctx, kLoadReport, *file);
  return true;
}

void load_named_rule_set(Context& ctx, const std::string& cp866_name) {
  ChosenFile file = read_rule_file(ctx, cp866_name);
  ctx.store.clear_knowledge_base();
  ctx.store.append(std::move(file.facts));
  report_read(ctx, kLoadReport, file);
}

void add_rule_set(Context& ctx) {
  auto file = read_chosen_file(ctx);
  if (!file) return;
  ctx.store.append(std::move(file->facts));
  report_read(ctx, " Добавлены правила из файла: "_cp, *file);
}

bool save_rule_set(Context& ctx) {
  const auto name = ask_rule_file_name(ctx);
  if (!name) return false;
  refuse_replacing_unloaded(ctx, *name);
  write_all(ctx.store, *name);
  return true;
}

void view_rule_set(Context& ctx) {
  Console& console = ctx.console;
  console.make_window(WindowSpec{win::viewer, 0x70, 0x74,
                                 "ПРОСМОТР ЗАГРУЖЕННОГО МНОЖЕСТВА ПРАВИЛ"_cp, 1, 2, 23, 76});
  {
    ListingFileGuard listing_file(console, ctx.store);
    view_text(console, read_text_file(kListingFile));
  }
  console.select_window(win::viewer);
  console.remove_window();
}

}  // namespace vur
