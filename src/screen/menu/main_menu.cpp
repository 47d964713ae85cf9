#include "screen/menu/main_menu.h"

#include <new>

#include "platform/cp866.h"
#include "platform/platform_error.h"
#include "platform/system_services.h"
#include "screen/acquire/rule_entry.h"
#include "screen/consult/consultation.h"
#include "screen/layout.h"
#include "screen/menu/aux_commands.h"
#include "screen/menu/rule_set_commands.h"
#include "screen/menu/unsaved_rules.h"
#include "screen/message_box.h"
#include "screen/widgets.h"

namespace vur {

std::vector<std::string> main_menu_items() {
  return {
      "О программе"_cp,
      "Справочная информация"_cp,
      "Загрузка набора правил из файла"_cp,
      "Ввод правил"_cp,
      "Просмотр загруженного множества правил"_cp,
      "Сохранение загруженного множества правил"_cp,
      "Редактирование набора правил в файле"_cp,
      "Добавление правил к выбранному набору"_cp,
      "Работа с загруженной экспертной системы"_cp,
      "Удаление правил из памяти"_cp,
      "Печать текущего набора правил"_cp,
      "Выход в DOS"_cp,
      "Окончание работы с программой."_cp,
  };
}

std::string main_menu_hint() {
  return " Выбор опции \x18 \x19         выполнить:ENTER                 выход:ESC"_cp;
}

namespace {

void perform(Context& ctx, int choice) {
  switch (choice) {
    case 1:
      show_about(ctx);
      break;
    case 2:
      show_help_text(ctx);
      break;
    case 3:
      if (may_drop_rules(ctx) && load_rule_set(ctx)) note_rules_kept(ctx);
      break;
    case 4:
      enter_rules(ctx);
      break;
    case 5:
      view_rule_set(ctx);
      break;
    case 6:
      if (save_rule_set(ctx)) note_rules_kept(ctx);
      break;
    case 7:
      edit_rule_file(ctx);
      break;
    case 8:
      add_rule_set(ctx);
      break;
    case 9:
      run_consultation(ctx);
      break;
    case 10:
      if (!may_drop_rules(ctx)) break;
      ctx.store.clear_knowledge_base();
      write_title_line(ctx.console);
      break;
    case 11:
      print_rule_set(ctx);
      break;
    case 12:
      dos_shell(ctx);
      break;
    default:
      break;
  }
}

}  // namespace

void run_menu_command(Context& ctx, int choice) {
  run_guarded(ctx, [&] { perform(ctx, choice); });
}

void run_guarded(Context& ctx, const std::function<void()>& command) {
  const auto layout = ctx.console.window_ids();
  auto show = [&](const PlatformError& error) {
    if (ctx.console.output_redirected()) {
      try {
        ctx.console.close_output_file();
      } catch (const PlatformError&) {
      }
    }
    // Windows the command left open are removed, so the layout is as the menu needs it.
    ctx.console.remove_windows_except(layout);
    show_message(ctx.console, describe_error(error));
  };
  try {
    command();
  } catch (const PlatformError& error) {
    show(error);
  } catch (const std::bad_alloc&) {
    // What the command had taken is given back by now, so the message can be shown.
    show(PlatformError(out_of_memory_text()));
  }
}

bool is_exit_choice(int choice) {
  return choice == 0 || choice == 13;
}

namespace {

// The screen the menu pops up on: the hint on the status line and the empty main window in front
// of the rest of the layout.
void show_menu_background(Console& console) {
  console.select_window(win::status);
  console.clear_window();
  console.write(main_menu_hint());
  console.select_window(win::main);
  console.clear_window();
}

}  // namespace

void run_main_menu(Context& ctx, const std::optional<std::string>& rule_file) {
  Console& console = ctx.console;
  // ESC at a notice of the terminal ends the run as ESC in the menu does.
  console.terminal().set_unsaved_rules_check([&ctx] { return has_unsaved_rules(ctx); });
  struct CheckReset {
    Terminal& terminal;
    ~CheckReset() { terminal.set_unsaved_rules_check(nullptr); }
  } check_reset{console.terminal()};
  create_layout(console);
  write_title_line(console);
  if (rule_file) {
    // The same screen as behind the load command, so that an error shows as it does there.
    show_menu_background(console);
    run_guarded(ctx, [&] {
      // A file that fails to load adds nothing: the shell starts empty.
      load_named_rule_set(ctx, *rule_file);
      note_rules_kept(ctx);
    });
  }
  const auto items = main_menu_items();
  for (;;) {
    show_menu_background(console);
    int choice = popup_menu(console, 3, 5, 0x71, 0x71, items, "", 1).value_or(0);
    run_menu_command(ctx, choice);
    if (is_exit_choice(choice) && may_drop_rules(ctx)) break;
  }
  console.select_window(win::screen);
  console.clear_window();
  console.refresh();
}

}  // namespace vur
