// The consultation command (main menu item 9): every hypothesis is evaluated first, then the
// results are shown one by one, each with the menu ДАЛЬШЕ / КАК / СПРАВКА.
#pragma once

#include <optional>
#include <string>

#include "engine/infer/consultation.h"
#include "screen/consult/how.h"
#include "screen/context.h"

namespace vur {

void run_consultation(Context& ctx);

// The display phase: each danswer record in the results window, followed by its dialog.
void show_results(Context& ctx);
// The menu after one result, repeated until ДАЛЬШЕ.
void result_dialog(Context& ctx, const std::string& hypothesis);

// One pass of the result menu; none after СПРАВКА, ESC or an abandoned node picker.
std::optional<ResultAction> ask_result_action(Context& ctx);

}  // namespace vur
