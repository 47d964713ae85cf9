// A whole consultation on the engine alone, every question answered yes. The benchmarks reach the
// consultation only through this class, so another way of driving it changes this file alone.
#pragma once

#include <memory>

#include "engine/kb/fact_store.h"

namespace vur::bench {

class ConsultationRun {
 public:
  // The rule set stays in store; questions is how many terminal nodes one run asks.
  ConsultationRun(FactStore& store, int questions);
  ~ConsultationRun();
  // Untimed: what the next run needs (nothing for the engine's own answer source).
  void prepare();
  // One consultation from start to the value of the last hypothesis.
  void run();

 private:
  struct Answers;
  FactStore& store_;
  std::unique_ptr<Answers> answers_;
};

}  // namespace vur::bench
