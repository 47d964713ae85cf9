#include "screen/consult/consultation.h"

#include <algorithm>
#include <unordered_set>

#include "engine/infer/node_evaluation.h"
#include "platform/cp866.h"
#include "screen/consult/how.h"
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
  ctx.store.clear_consultation_state();
  ctx.store.clear_formula_stacks();
  ctx.console.select_window(win::consultation);
  ctx.console.clear_window();
  // The hypothesis table is not changed by the evaluation; indexing keeps the loop independent of
  // that anyway.
  for (std::size_t i = 0; i < ctx.store.hypotesis_node.size(); ++i) {
    const std::string hypothesis = ctx.store.hypotesis_node[i].text;
    if (auto certainty = evaluate_node(ctx, hypothesis))
      ctx.store.danswer.add_last(Danswer{hypothesis, *certainty});
  }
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
    if (how(ctx, action->letter, action->node)) return;
  }
}

std::optional<ResultAction> ask_result_action(Context& ctx) {
  static const std::vector<std::string> kItems = {"ДАЛЬШЕ"_cp, "КАК"_cp, "СПРАВКА"_cp};
  switch (menu_beside_cursor(ctx.console, 0, kItems)) {
    case 1:
      return ResultAction{"д"_cp, ""};
    case 2:
      if (auto node = pick_how_node(ctx)) return ResultAction{"к"_cp, *node};
      return std::nullopt;
    case 3:
      show_help_at(ctx, kResultHelpPosition);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

std::vector<std::string> how_node_list(const FactStore& store) {
  std::vector<std::string> nodes;
  std::unordered_set<std::string> seen;
  for (const Rule& rule : store.vur)
    if (seen.insert(rule.conclusion).second) nodes.push_back(rule.conclusion);
  std::reverse(nodes.begin(), nodes.end());
  return nodes;
}

}  // namespace vur
