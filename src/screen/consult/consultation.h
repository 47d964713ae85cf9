// The consultation command (main menu item 9): every hypothesis is evaluated first, then the
// results are shown one by one, each with the menu ДАЛЬШЕ / КАК / СПРАВКА.
#pragma once

#include <optional>
#include <string>

#include "engine/infer/consultation.h"
#include "screen/consult/consultation_watch.h"
#include "screen/consult/how.h"
#include "screen/context.h"

namespace vur {

// A consultation that the user stops, or that would need more memory than the limit allows,
// returns to the menu with the rules as they were and the consultation tables empty (after a
// message, for the memory). So does one that a closed terminal or a signal ends, before the
// terminal's exception passes on. When no hypothesis got a value, a notice says so.
void run_consultation(Context& ctx);
// The same with the clock and the memory figures of the settings.
void run_consultation(Context& ctx, const WatchSettings& settings);

// The display phase: each danswer record in the results window, followed by its dialog.
void show_results(Context& ctx);
// The menu after one result, repeated until ДАЛЬШЕ.
void result_dialog(Context& ctx, const std::string& hypothesis);

// One pass of the result menu; none after СПРАВКА, ESC or an abandoned node picker.
std::optional<ResultAction> ask_result_action(Context& ctx);

}  // namespace vur
