// Today the consultation asks on the screen: it runs over a scripted terminal, the answers typed
// as key presses, the chaining, the questions and the result dialog all measured.
#include "screen_consultation.h"

#include <string>

#include "infer/consultation.h"
#include "platform/console.h"
#include "platform/cp866.h"
#include "platform/scripted_terminal.h"
#include "shell/layout.h"

namespace vur::bench {

struct ConsultationRun::Screen {
  explicit Screen(FactStore& store) : ctx{console, store, {}} {}
  ScriptedTerminal terminal;
  Console console{terminal};
  Context ctx;
};

ConsultationRun::ConsultationRun(FactStore& store, int questions)
    : screen_(std::make_unique<Screen>(store)), questions_(questions) {
  create_layout(screen_->console);
  store.rules_for("s", "");  // the rule index is built once per rule set, not per run
}

ConsultationRun::~ConsultationRun() = default;

void ConsultationRun::prepare() {
  const std::string yes = "Д"_cp;  // ДА in the answer menu, ДАЛЬШЕ in the result menu
  for (int i = 0; i <= questions_; ++i) screen_->terminal.push(yes);
}

void ConsultationRun::run() {
  run_consultation(screen_->ctx);
}

}  // namespace vur::bench
