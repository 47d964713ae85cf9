#include "infer/consultation.h"

// Placeholder until the consultation lands.
namespace vur {
void run_consultation(Context& ctx) {
  ctx.store.clear_consultation_state();
  ctx.store.clear_formula_stacks();
}
}  // namespace vur
