// The consultation command (main menu item 9): every hypothesis is evaluated first, then the
// results are shown one by one, each with the menu ДАЛЬШЕ / КАК / СПРАВКА.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screen/context.h"

namespace vur {

void run_consultation(Context& ctx);

// The display phase: each danswer record in the results window, followed by its dialog.
void show_results(Context& ctx);
// The menu after one result, repeated until ДАЛЬШЕ.
void result_dialog(Context& ctx, const std::string& hypothesis);

// A choice from the result menu: the letter "д" (ДАЛЬШЕ) or "к" (КАК) with the chosen node.
struct ResultAction {
  std::string letter;
  std::string node;
};
// One pass of the result menu; none after СПРАВКА, ESC or an abandoned node picker.
std::optional<ResultAction> ask_result_action(Context& ctx);

// The conclusions of the rules, each once (first occurrence), in reverse order.
std::vector<std::string> how_node_list(const FactStore& store);

}  // namespace vur
