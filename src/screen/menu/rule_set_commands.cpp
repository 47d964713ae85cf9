#include "screen/menu/rule_set_commands.h"

#include <functional>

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

const std::string kLoadReport = " Загружены правила из файла: "_cp;

// Reads a rule file into the store and says so on the title line.
void read_named_file(Context& ctx, const std::string& report, const std::string& name) {
  read_all(ctx.store, name);
  report_on_title_line(ctx.console, "\t"_cp + report + name);
}

// Reads a chosen rule file into the store and says so on the title line.
void read_chosen_file(Context& ctx, const std::string& report) {
  auto name = choose_rule_set_file(ctx);
  if (!name) return;
  read_named_file(ctx, report, *name);
}

// Empties the knowledge base, then reads the file the choice gives (none: nothing is read).
void load_after_clearing(Context& ctx, const std::function<std::optional<std::string>()>& choose) {
  ctx.store.clear_knowledge_base();
  try {
    if (auto name = choose()) read_named_file(ctx, kLoadReport, *name);
  } catch (const PlatformError&) {
    // The store now holds part of another file: an earlier load's report would be false.
    report_on_title_line(ctx.console, title_line());
    throw;
  }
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

std::string ask_rule_file_name(Context& ctx) {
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
  std::string typed = console.read_line();
  console.remove_window();
  return typed + kRuleFileExtension;
}

void load_rule_set(Context& ctx) {
  // Emptied before the choice: a cancelled load leaves an empty knowledge base.
  load_after_clearing(ctx, [&] { return choose_rule_set_file(ctx); });
}

void load_named_rule_set(Context& ctx, const std::string& cp866_name) {
  load_after_clearing(ctx, [&] { return std::optional<std::string>(cp866_name); });
}

void add_rule_set(Context& ctx) {
  read_chosen_file(ctx, " Добавлены правила из файла: "_cp);
}

void save_rule_set(Context& ctx) {
  // An empty typed name gives ".rul", a file of that name like any other.
  write_all(ctx.store, ask_rule_file_name(ctx));
}

void view_rule_set(Context& ctx) {
  Console& console = ctx.console;
  console.make_window(WindowSpec{win::viewer, 0x70, 0x74,
                                 "ПРОСМОТР ЗАГРУЖЕННОГО МНОЖЕСТВА ПРАВИЛ"_cp, 1, 2, 23, 76});
  {
    ListingFileGuard listing_file;
    write_listing_file(console, ctx.store);
    view_text(console, read_text_file(kListingFile));
  }
  console.select_window(win::viewer);
  console.remove_window();
}

}  // namespace vur
