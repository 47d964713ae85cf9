#include "screen/consult/consultation.h"

#include <new>

#include "platform/cp866.h"
#include "platform/memory_use.h"
#include "platform/platform_error.h"
#include "screen/consult/screen_io.h"
#include "screen/cursor_menu.h"
#include "screen/help_file.h"
#include "screen/layout.h"
#include "screen/message_box.h"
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

void forget_consultation(FactStore& store) {
  store.clear_consultation_state();
  store.clear_formula_stacks();
  release_free_memory();
}

// The run is ending and the rescue must find the rules as the consultation found them. The rule
// values recorded so far may be gigabytes, which would take seconds to free: they are taken out
// unfreed, and the end of the process gives the memory back.
void abandon_consultation(FactStore& store) {
  auto* records = new Table<InferSummary>(std::move(store.infer_summary));
  leave_to_process_end(records);
  store.clear_consultation_state();
  store.clear_formula_stacks();
}

enum class EvaluationEnd { complete, stopped, out_of_memory };

// Every question is asked here. An evaluation that does not complete leaves the consultation
// tables empty, as they were at its start.
EvaluationEnd evaluate_watched(Context& ctx, const WatchSettings& settings) {
  ConsultationWatch watch(ctx.console, settings);
  ScreenConsultationIo io(ctx, &watch);
  EvaluationEnd end = EvaluationEnd::complete;
  try {
    evaluate_hypotheses(ctx.store, io);
  } catch (const MemoryLimitReached&) {
    end = EvaluationEnd::out_of_memory;
  } catch (const ConsultationStopped&) {
    end = EvaluationEnd::stopped;
  } catch (const std::bad_alloc&) {
    end = EvaluationEnd::out_of_memory;
  } catch (const PlatformError&) {
    // Shown by the command runner; the command keeps what it did so far.
    watch.finish();
    throw;
  } catch (...) {
    // The run ends (the terminal is gone, a signal came).
    abandon_consultation(ctx.store);
    throw;
  }
  if (end != EvaluationEnd::complete) forget_consultation(ctx.store);
  watch.finish();
  return end;
}

}  // namespace

void run_consultation(Context& ctx) {
  run_consultation(ctx, WatchSettings::of_machine());
}

void run_consultation(Context& ctx, const WatchSettings& settings) {
  Console& console = ctx.console;
  console.select_window(win::consultation);
  console.clear_window();
  switch (evaluate_watched(ctx, settings)) {
    case EvaluationEnd::stopped:
      return;
    case EvaluationEnd::out_of_memory:
      show_message(console, {"Работа экспертной системы прервана:"_cp,
                             "для поиска решения не хватает памяти."_cp,
                             "Правила в памяти остались без изменений."_cp});
      return;
    case EvaluationEnd::complete:
      break;
  }
  console.select_window(win::results);
  console.clear_window();
  show_results(ctx);
  if (ctx.store.danswer.empty() && !ctx.store.hypotesis_node.empty())
    show_notice_over_window(console, {"Ни одна гипотеза не получила значения"_cp});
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
