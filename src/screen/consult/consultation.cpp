#include "screen/consult/consultation.h"

#include "platform/cp866.h"
#include "screen/consult/screen_io.h"
#include "screen/cursor_menu.h"
#include "screen/help_file.h"
#include "screen/layout.h"
#include "screen/widgets.h"

namespace vur {

namespace {
constexpr std::size_t kResultHelpPosition = 40;

void show_continue_hint(Console& console) {
  const int previous = console.current_window();
  console.select_window(win::prompt_status);
  console.clear_window();
  console.write("\t    нажмите ENTER для продолжения "_cp);
  console.select_window(previous);
}

std::optional<std::string> pick_how_node(Context& ctx) {
  const auto nodes = how_node_list(ctx.store);
  auto choice = pick_node(ctx.console, 2, 60, 19, 0x71, 0x71, nodes, " ВЫБЕРИТЕ УЗЕЛ "_cp, 0);
  if (!choice || *choice < 1 || *choice > static_cast<int>(nodes.size())) return std::nullopt;
  return nodes[*choice - 1];
}
}  // namespace

void run_consultation(Context& ctx) {
  ctx.console.select_window(win::consultation);
  ctx.console.clear_window();
  ScreenConsultationIo io(ctx);
  evaluate_hypotheses(ctx.store, io);
  ctx.console.select_window(win::results);
  ctx.console.clear_window();
  show_results(ctx);
}

void show_results(Context& ctx) {
  Console& console = ctx.console;
  for (std::size_t i = 0; i < ctx.store.danswer.size(); ++i) {
    const Danswer result = ctx.store.danswer[i];
    console.new_line();
    console.write("Для этой гипотезы:"_cp);
    console.new_line();
    console.write(" " + result.hypothesis);
    console.new_line();
    console.write("Коэффициент определенности равен: "_cp);
    console.write_real(result.certainty);
    console.new_line();
    result_dialog(ctx, result.hypothesis);
  }
}

void result_dialog(Context& ctx, const std::string& hypothesis) {
  const bool known = ctx.store.hypotesis_node.first_match(
                         [&](const HypotesisNode& h) { return h.text == hypothesis; }) != nullptr;
  if (!known) return;
  for (;;) {
    ctx.console.new_line();
    auto action = ask_result_action(ctx);
    if (!action) continue;
    show_continue_hint(ctx.console);
    if (how(ctx, *action)) return;
  }
}

std::optional<ResultAction> ask_result_action(Context& ctx) {
  static const std::vector<std::string> kItems = {"ДАЛЬШЕ"_cp, "КАК"_cp, "СПРАВКА"_cp};
  switch (menu_beside_cursor(ctx.console, 0, kItems)) {
    case 1:
      return ResultAction{ResultChoice::next, ""};
    case 2:
      if (auto node = pick_how_node(ctx)) return ResultAction{ResultChoice::how, *node};
      return std::nullopt;
    case 3:
      show_help_at(ctx, kResultHelpPosition);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace vur
