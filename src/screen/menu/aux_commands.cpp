#include "screen/menu/aux_commands.h"

#include <algorithm>

#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/system_services.h"
#include "platform/text_file_save.h"
#include "screen/editor.h"
#include "screen/layout.h"
#include "screen/listing_file.h"
#include "screen/listing_file_guard.h"
#include "screen/menu/rule_set_commands.h"
#include "screen/message_box.h"
#include "screen/programs.h"
#include "screen/viewer.h"

namespace vur {

namespace {

constexpr int kAboutTextWidth = 58;

std::string centred(const std::string& text, int width) {
  const int blanks = std::max(0, (width - static_cast<int>(text.size())) / 2);
  return std::string(static_cast<std::size_t>(blanks), ' ') + text;
}

// The program's own words, cut into lines that fit a message window.
std::vector<std::string> output_lines(const std::string& utf8_output) {
  constexpr std::size_t kWidth = 70;
  constexpr std::size_t kMostLines = 12;
  std::vector<std::string> lines;
  const std::string text = cp866::from_utf8(utf8_output);
  std::size_t start = 0;
  while (start < text.size() && lines.size() < kMostLines) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    std::erase(line, '\r');
    if (!line.empty()) lines.push_back(line.substr(0, kWidth));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> about_lines() {
  return {
      "Вольный институт прикладной логики"_cp,
      "Кафедра систем, основанных на знаниях"_cp,
      "Дипломная работа"_cp,
      "Программа построена на экспертной оболочке VUR"_cp,
      "По книге: Т.К. Залесский, \"Правила и уверенность\", 1989"_cp,
      "Разработчик: студент О.В. Ветров"_cp,
      "Руководитель: доцент Л.Н. Калинова"_cp,
      "г. Верескогорск, 1991"_cp,
  };
}

void show_about(Context& ctx) {
  Console& console = ctx.console;
  console.clear_window();
  console.make_window(WindowSpec{win::about, 0x1E, 0x1E, "", 3, 10, 18, 60, kDoubleFrame});
  // The lines land on rows 0, 1, 4, 7, 8, 11, 12 and 15 of the 16 text rows.
  constexpr int kNewLinesAfter[] = {1, 3, 3, 1, 3, 1, 3, 0};
  const auto lines = about_lines();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    console.write(centred(lines[i], kAboutTextWidth));
    for (int k = 0; k < kNewLinesAfter[i]; ++k) console.new_line();
  }
  console.make_window(WindowSpec{win::about_prompt, 0x1E, 0, "", 24, 0, 1, 80});
  console.write("\t\t\t Для продолжения нажмите ENTER"_cp);
  console.read_line();
  console.remove_window();
  console.select_window(win::about);
  console.remove_window();
}

void show_help_text(Context& ctx) {
  const auto text = load_help_text(ctx);
  if (!text) return;
  Console& console = ctx.console;
  console.make_window(
      WindowSpec{win::viewer, 0x70, 0x74, "ПРОСМОТР СПРАВОЧНОЙ ИНФОРМАЦИИ"_cp, 1, 2, 23, 76});
  view_text(console, *text);
  console.remove_window();
}

void edit_rule_file(Context& ctx) {
  Console& console = ctx.console;
  console.make_window(
      WindowSpec{win::editor, 0x70, 0x74, "Редактирование правил"_cp, 1, 2, 23, 76, kDoubleFrame});
  if (const auto name = choose_rule_set_file(ctx)) {
    // The edited text is not kept: the editor's own save is the way to a file.
    // A rule file saved by a modern editor is edited as CP866 and saved back as UTF-8; one with
    // a character CP866 lacks is not opened, so that a save cannot lose that character.
    edit_text(console, rule_file_text(read_text_file(*name), *name), *name);
  }
  console.remove_window();
}

void print_rule_set(Context& ctx) {
  ListingFileGuard listing_file(ctx.console, ctx.store);
  // The print system of today reads UTF-8, as the terminal does; CP866 would print as garbage.
  save_text_file(kListingFile, cp866::to_utf8(read_text_file(kListingFile)));
  const ProgramRun run = run_program_captured({"lp", kListingFile});
  if (run.started && run.status == 0) return;

  std::vector<std::string> lines;
  if (!run.started) {
    lines = {"Не удается запустить программу печати lp:"_cp, run.start_error};
  } else {
    lines = {"Печать не выполнена: программа lp вернула код "_cp + std::to_string(run.status)};
    for (auto& line : output_lines(run.output)) lines.push_back(std::move(line));
  }
  show_message(ctx.console, lines);
}

void dos_shell(Context& ctx) {
  run_interactive_shell(ctx.console);
}

}  // namespace vur
