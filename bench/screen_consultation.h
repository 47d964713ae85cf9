// A whole consultation as a user runs it, every question answered yes. The benchmarks reach the
// consultation only through this class, so another way of driving it changes this file alone.
#pragma once

#include <memory>

#include "kb/fact_store.h"

namespace vur::bench {

class ConsultationRun {
 public:
  // The rule set stays in store; questions is how many terminal nodes one run asks.
  ConsultationRun(FactStore& store, int questions);
  ~ConsultationRun();
  // Untimed: what the next run needs (its answers).
  void prepare();
  // One consultation from start to the last result.
  void run();

 private:
  struct Screen;
  std::unique_ptr<Screen> screen_;
  int questions_;
};

}  // namespace vur::bench
